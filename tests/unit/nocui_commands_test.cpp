/*
 * Drives the control commands as plain text, without a socket: a line goes to Commands::handle,
 * and the tests look at the reply, the Action left in the event queue and the state of the mirror.
 * The fixture first fills the mirror with a small widget tree by applying add records. An accepted
 * event or set command queues one action, and set also updates the mirror, while a rejected line
 * must change neither. Queries read the mirror alone, so they go on working after the toolkit is
 * closed or when there is no queue.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/records.hpp"
#include "toolkits/nocui/commands.hpp"

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;
using nlohmann::json;
using test_records::add;
using test_records::with;

// GoogleTest builds a new fixture for each test, so values set in one do not reach the next. The
// tests depend on the ids running from 0 to 9 without a gap, on 2 and 9 sharing a name, and on 7
// being the password entry.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& rec : {
                 add(WidgetType::Root, 0, 0, ""),
                 add(WidgetType::Window, 1, 0, "main window"),
                 add(WidgetType::Button, 2, 1, "ok button"),
                 add(WidgetType::Checkbox, 3, 1, "dnssec"),
                 add(WidgetType::Slider, 4, 1, "ttl"),
                 add(WidgetType::Spinner, 5, 1, "retries"),
                 add(WidgetType::Textbox, 6, 1, "zone", "example.org"),
                 add(WidgetType::Textbox, 7, 1, "secret", "hunter2", true),
                 add(WidgetType::Dropdown, 8, 1, "type", "A"),
                 add(WidgetType::Label, 9, 1, "ok button"),
             }) {
            shared.mirror.apply(rec);
        }
    }

    // The reply, and the event it sent if any. The event queue never fills
    // here: each event is taken right away.
    std::pair<std::string, std::optional<Action>> run(std::string_view line) {
        // handle has to finish before the queue is read, since it is what puts the action there; a
        // command that sent none leaves the optional empty.
        std::string reply = commands.handle(line);
        return {reply, events.tryReceive()};
    }

    std::string dump() { return commands.handle("dump"); }

    nocui::SharedMirror shared;
    gui::ActionQueue events{1};
    // Declared after the mirror and the queue it is given, so both are built before it and
    // destroyed after it.
    nocui::Commands commands{shared, &events};
};

TEST_F(Commands, EventCommandsSendTheirRecord) {
    struct Case {
        std::string line;
        ActionType type;
        std::int64_t id;
        WidgetType kind;
        std::string name;
    };
    // Kind and name are looked up in the mirror, and an id it does not hold goes out with Unknown
    // and an empty name. quit and debug concern no widget and carry id 0. A single trailing space
    // after quit counts as no argument.
    const std::vector<Case> cases = {
        {"event 2", ActionType::User, 2, WidgetType::Button, "ok button"},
        {"event 1", ActionType::User, 1, WidgetType::Window, "main window"},
        // Unknown ids go out too: the library reports them itself.
        {"event 999", ActionType::User, 999, WidgetType::Unknown, ""},
        {"event -5", ActionType::User, -5, WidgetType::Unknown, ""},
        {"quit", ActionType::UserQuit, 0, WidgetType::Unknown, ""},
        {"quit ", ActionType::UserQuit, 0, WidgetType::Unknown, ""},
        {"debug", ActionType::EnableDebug, 0, WidgetType::Unknown, ""},
    };
    for (const auto& c : cases) {
        const auto [reply, ev] = run(c.line);
        EXPECT_EQ(reply, "ok") << c.line;
        ASSERT_TRUE(ev) << c.line;
        EXPECT_EQ(ev->ActionType, c.type) << c.line;
        EXPECT_EQ(ev->WidgetId, c.id) << c.line;
        EXPECT_EQ(ev->WidgetType, c.kind) << c.line;
        EXPECT_EQ(ev->Name, c.name) << c.line;
    }
}

// A plain event (a click, a return) carries the value the widget shows, so
// the library, which stores what an event brings, keeps it.
TEST_F(Commands, EventCarriesTheWidgetsCurrentValue) {
    // Going through run also takes the Set action out of the queue, so what is received later
    // comes from the event command and not from these.
    for (const char* line : {"set 6 hello", "set 3 true", "set 4 42"}) {
        ASSERT_EQ(run(line).first, "ok") << line;
    }
    struct Case {
        std::string line;
        bool B;
        std::int64_t I;
        std::string S;
    };
    const std::vector<Case> cases = {
        {"event 6", false, 0, "hello"},
        {"event 3", true, 0, ""},
        {"event 4", false, 42, ""},
        {"event 8", false, 0, "A"},  // as the library last set it
    };
    for (const auto& c : cases) {
        const auto [reply, ev] = run(c.line);
        EXPECT_EQ(reply, "ok") << c.line;
        ASSERT_TRUE(ev) << c.line;
        EXPECT_EQ(ev->B, c.B) << c.line;
        EXPECT_EQ(ev->I, c.I) << c.line;
        EXPECT_EQ(ev->S, c.S) << c.line;
    }
}

TEST_F(Commands, SetSendsTheValueInTheFieldItsKindTakes) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string line;
        std::int64_t id;
        bool B;
        std::int64_t I;
        std::string S;
    };
    const std::vector<Case> cases = {
        {"set 3 true", 3, true, 0, ""},
        {"set 3 false", 3, false, 0, ""},
        {"set 4 -9223372036854775808", 4, false, min, ""},
        {"set 5 9223372036854775807", 5, false, max, ""},
        {"set 5 0", 5, false, 0, ""},
        {"set 6 example.net", 6, false, 0, "example.net"},
        {"set 6  two  spaces ", 6, false, 0, " two  spaces "},
        {"set 6", 6, false, 0, ""},
        {R"(set 6 a\nb\\n\\)", 6, false, 0, "a\nb\\n\\"},
        {"set 8 MX", 8, false, 0, "MX"},
        {"set 2 true", 2, false, 0, "true"},  // a button takes text like any other kind
    };
    for (const auto& c : cases) {
        const auto [reply, ev] = run(c.line);
        EXPECT_EQ(reply, "ok") << c.line;
        ASSERT_TRUE(ev) << c.line;
        EXPECT_EQ(ev->ActionType, ActionType::Set) << c.line;
        EXPECT_EQ(ev->WidgetId, c.id) << c.line;
        EXPECT_EQ(ev->WidgetType, shared.mirror.find(c.id)->kind) << c.line;
        EXPECT_EQ(ev->B, c.B) << c.line;
        EXPECT_EQ(ev->I, c.I) << c.line;
        EXPECT_EQ(ev->S, c.S) << c.line;
        // The mirror took the value too.
        const nocui::Node& node = *shared.mirror.find(c.id);
        // The mirror stores the value in the field chosen by kind, so only that one is compared.
        // Were it not updated, a later plain event would send the old value back to the library.
        switch (node.kind) {
            case WidgetType::Checkbox:
                EXPECT_EQ(node.B, c.B) << c.line;
                break;
            case WidgetType::Slider:
            case WidgetType::Spinner:
                EXPECT_EQ(node.I, c.I) << c.line;
                break;
            default:
                EXPECT_EQ(node.S, c.S) << c.line;
        }
    }
}

TEST_F(Commands, BadCommandsAnswerAnErrorAndChangeNothing) {
    // Command words are case-sensitive and start at the first character, so a leading space makes
    // the command unknown. Unlike event, set insists on a known id, because the widget's kind
    // decides how the value is read. Numbers one past either end of the 64-bit range get their own
    // message, apart from malformed ones such as 12a or +5; an id that is too large is simply
    // invalid.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "error empty command"},
        {"bogus", "error unknown command"},
        {"EVENT 2", "error unknown command"},
        {" event 2", "error unknown command"},
        {"event", "error usage: event ID"},
        {"event ", "error invalid id"},
        {"event x", "error invalid id"},
        {"event 2 3", "error invalid id"},
        {"event 0x10", "error invalid id"},
        {"event 99999999999999999999", "error invalid id"},
        {"set", "error usage: set ID VALUE"},
        {"set x 1", "error invalid id"},
        {"set 999 x", "error unknown id 999"},
        {"set 3 yes", "error invalid value: want true or false"},
        {"set 3 1", "error invalid value: want true or false"},
        {"set 3", "error invalid value: want true or false"},
        {"set 4 12a", "error invalid value: want an integer"},
        {"set 4 +5", "error invalid value: want an integer"},
        {"set 4 ", "error invalid value: want an integer"},
        {"set 4 1.5", "error invalid value: want an integer"},
        {"set 4 9223372036854775808", "error invalid value: integer out of range"},
        {"set 5 -9223372036854775809", "error invalid value: integer out of range"},
        {R"(set 6 tab\there)", R"(error invalid value: only \n and \\ are escapes)"},
        {R"(set 6 trailing\)", R"(error invalid value: only \n and \\ are escapes)"},
        {"quit now", "error usage: quit"},
        {"debug on", "error usage: debug"},
        {"dump all", "error usage: dump"},
        {"find", "error usage: find NAME"},
    };
    // Taken once before all the cases and compared once after them, so a change to the mirror by
    // any one of them shows up at the end.
    const std::string before = dump();
    for (const auto& [line, error] : cases) {
        const auto [reply, ev] = run(line);
        EXPECT_EQ(reply, error) << line;
        EXPECT_FALSE(ev) << line;
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(Commands, FindMatchesTheWholeRestOfTheLine) {
    // Two widgets carry this name, and the answer is a JSON array with both ids. The name must
    // match in full: "ok" finds nothing, and neither does the same name with a space behind it.
    EXPECT_EQ(commands.handle("find ok button"), "[2,9]");
    EXPECT_EQ(commands.handle("find main window"), "[1]");
    EXPECT_EQ(commands.handle("find ok"), "[]");
    EXPECT_EQ(commands.handle("find ok button "), "[]");
}

TEST_F(Commands, DumpListsTheTreeWithPasswordsMasked) {
    const std::string out = dump();
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    const auto nodes = json::parse(out);
    ASSERT_EQ(nodes.size(), 10u);
    // The nodes come in id order, which is what lets the checks below use an id as an index.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]["id"], i);
    }
    // One asterisk for each character: "hunter2" has seven. The length therefore shows, but not
    // the text.
    EXPECT_EQ(nodes[7]["S"], "*******");
    EXPECT_EQ(nodes[8]["choices"], json::array({"A"}));
}

TEST_F(Commands, SetOnAPasswordEntrySendsTheClearValueButKeepsItOutOfTheDump) {
    const auto [reply, ev] = run("set 7 s3cret");
    EXPECT_EQ(reply, "ok");
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->S, "s3cret");  // the library needs what the user typed
    EXPECT_TRUE(ev->Password);
    const std::string out = dump();
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
    // The mask follows the new value, six asterisks for the six characters of "s3cret", which
    // shows that the mirror took it.
    EXPECT_EQ(json::parse(out)[7]["S"], "******");
}

TEST_F(Commands, AfterCloseOnlyQueriesWork) {
    shared.mirror.apply({.ActionType = ActionType::CloseToolkit});
    const std::string before = dump();
    // Each of these lines is accepted while the toolkit is open, even event 999 with its unknown
    // id, so the error here stems from the close alone.
    for (const char* line : {"event 2", "event 999", "set 6 x", "set 3 true", "quit", "debug"}) {
        const auto [reply, ev] = run(line);
        EXPECT_EQ(reply, "error toolkit closed") << line;
        EXPECT_FALSE(ev) << line;
    }
    EXPECT_EQ(commands.handle("find zone"), "[6]");
    EXPECT_EQ(dump(), before);
}

TEST_F(Commands, ClosedEventQueueIsAnError) {
    // Closing the queue makes the send fail, and the command must report that instead of answering
    // ok for an action nobody will receive.
    events.close();
    EXPECT_EQ(commands.handle("event 2"), "error event queue closed");
    EXPECT_EQ(commands.handle("quit"), "error event queue closed");
}

TEST(CommandsWithoutEventQueue, EventsFailAndQueriesWork) {
    nocui::SharedMirror shared;
    // The mirror is empty here, hence the "[]". An unknown id is no error for event, so the reply
    // to event 1 comes from the null queue and not from the missing widget.
    nocui::Commands commands(shared, nullptr);
    EXPECT_EQ(commands.handle("event 1"), "error no event queue");
    EXPECT_EQ(commands.handle("dump"), "[]");
}

}  // namespace
