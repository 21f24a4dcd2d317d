/*
 * Calls the node operations and checks both sides of each: the fields left in the node, and the
 * record that reaches a recording plugin. The fixture creates a window, registers the recorder and
 * waits for the startup records; tests then take later records in order through next(). Since
 * next() counts by position, a test must take the record of a widget it creates before it compares
 * the records of an operation. Tests of log output capture the lines with linesOf() instead. The
 * last test does without the fixture, so it registers no recorder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using ::testing::ElementsAre;
using testing::RecordingPlugin;

using testing::linesOf;

// Both pointers are borrowed: the fixture deletes neither the window nor the recorder.
class Operations : public ::testing::Test {
protected:
    void SetUp() override {
        window = me.rootNode->NewWindow("w");
        rec = &RecordingPlugin::add("rec");
        // A fatal failure in SetUp keeps the test body from running, so next() never starts from
        // an incomplete set of startup records.
        ASSERT_TRUE(rec->waitFor(5));  // init, root, flag, stdout, window
    }
    // The next k records (a send returns before the recorder has stored the
    // record, so the count is kept here rather than read back).
    std::vector<Action> next(std::size_t k) {
        // EXPECT, not ASSERT: the ASSERT macros return void and cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(rec->waitFor(seen + k));
        const auto all = rec->records();
        // The end is clamped to what has arrived. With seen 5, k 2 and only 6 records stored, the
        // result is the one record at index 5, and the caller's check of the size fails.
        std::vector<Action> out(all.begin() + static_cast<std::ptrdiff_t>(seen),
                                all.begin() + static_cast<std::ptrdiff_t>(std::min(seen + k, all.size())));
        // Advances by k even when fewer records came, so later calls keep to the expected
        // positions.
        seen += k;
        return out;
    }
    // Must equal the count SetUp waits for; a new startup record changes both.
    std::size_t seen = 5;

    Node* window = nullptr;
    RecordingPlugin* rec = nullptr;
};

TEST_F(Operations, StateActionsSendOneSnapshotAndChangeNothing) {
    Node* l = window->NewLabel("l");
    // Drops the record of the label's creation.
    next(1);
    struct Row {
        Node* (Node::*op)();
        ActionType kind;
        bool expand;
    };
    // Expand has no kind of its own here: it is sent as Pad with the Expand flag set, and that
    // flag alone tells the two rows apart.
    const Row rows[] = {
        {&Node::Show, ActionType::Show, false},     {&Node::Hide, ActionType::Hide, false},
        {&Node::Enable, ActionType::Enable, false}, {&Node::Disable, ActionType::Disable, false},
        {&Node::Margin, ActionType::Margin, false}, {&Node::Unmargin, ActionType::Unmargin, false},
        {&Node::Pad, ActionType::Pad, false},       {&Node::Unpad, ActionType::Unpad, false},
        {&Node::Expand, ActionType::Pad, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(String(r.kind));
        // Each operation returns its own node, so calls can be chained.
        EXPECT_EQ((l->*r.op)(), l);
        const auto got = next(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ActionType, r.kind);
        EXPECT_EQ(got[0].Expand, r.expand);
        EXPECT_EQ(got[0].WidgetId, l->id());
        EXPECT_EQ(got[0].Name, "l");
    }
    EXPECT_EQ(l->Text, "l");
    EXPECT_EQ(l->S, "");
}

// AppendText is sent as a SetText record with the joined text, not with the added piece.
TEST_F(Operations, SetTextThenAppendTextSendsTheWholeText) {
    Node* t = window->NewTextbox("t");
    next(1);
    EXPECT_EQ(t->SetText("abc"), t);
    t->AppendText("def");
    EXPECT_EQ(t->Text, "abcdef");
    EXPECT_EQ(t->S, "abcdef");
    // Read after both calls, yet the first record still holds "abc": a record keeps the values of
    // the moment it was sent.
    const auto got = next(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ActionType, ActionType::SetText);
    EXPECT_EQ(got[0].S, "abc");
    EXPECT_EQ(got[1].ActionType, ActionType::SetText);
    EXPECT_EQ(got[1].S, "abcdef");
    EXPECT_EQ(got[1].Text, "abcdef");
}

// Text starts as the widget's name and S starts empty. Appending to S gives "x"; appending to Text
// would give "titlex".
TEST_F(Operations, AppendTextBuildsOnTheValueNotTheTitle) {
    Node* t = window->NewTextbox("title");
    t->AppendText("x");
    EXPECT_EQ(t->S, "x");
    EXPECT_EQ(t->Text, "x");
}

TEST_F(Operations, SetByTypeOfValue) {
    Node* c = window->NewCheckbox("c");
    next(1);
    struct Row {
        const char* what;
        std::function<void()> set;
        bool b;
        std::int64_t i;
        std::string s;
        std::vector<std::string> errors;
    };
    // The rows share one checkbox and build on each other, so their order matters. Set writes the
    // field that fits the value's type and leaves the others: after Set(7), B is still true from
    // the first row.
    const Row rows[] = {
        {"bool", [&] { c->Set(true); }, true, 0, "", {}},
        {"int", [&] { c->Set(7); }, true, 7, "", {}},
        {"int64", [&] { c->Set(std::int64_t{-9}); }, true, -9, "", {}},
        {"text", [&] { c->Set("x"); }, true, -9, "x", {}},
        {"string", [&] { c->Set(std::string("y")); }, true, -9, "y", {}},
        {"double is unknown", [&] { c->Set(2.5); }, true, -9, "y", {"brel/gui Set() unknown type = 2.5"}},
        {"empty is unknown", [&] { c->Set(nullptr); }, true, -9, "y", {"brel/gui Set() unknown type = nil"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The setter runs inside linesOf(), so this line must come before the checks of the
        // fields.
        EXPECT_EQ(linesOf(r.set), r.errors);
        EXPECT_EQ(c->B, r.b);
        EXPECT_EQ(c->I, r.i);
        EXPECT_EQ(c->S, r.s);
        const auto got = next(1);
        ASSERT_EQ(got.size(), 1u);  // sent in every case
        EXPECT_EQ(got[0].ActionType, ActionType::Set);
        EXPECT_EQ(got[0].B, r.b);
        EXPECT_EQ(got[0].I, r.i);
        EXPECT_EQ(got[0].S, r.s);
    }
    // A string value goes to Text as well as S; the two unknown values after it left both alone.
    EXPECT_EQ(c->Text, "y");
}

TEST_F(Operations, ValueLines) {
    Node* d = window->NewDropdown("d");
    debugChange = true;
    debugGui = true;
    // One line per call, in call order; the one for Add() is spelled "gui.Add()".
    EXPECT_THAT(linesOf([&] {
                    d->AddText("one");
                    d->SetText("two");
                    d->Add("three");
                    d->Set(true);
                }),
                ElementsAre("brel/gui AddText() value = one", "brel/gui SetText() value = two",
                            "brel/gui gui.Add() value = three", "brel/gui Set() value = true"));
}

TEST_F(Operations, ValuesFromOutsideCannotDriveTheTerminalOrForgeLines) {
    Node* d = window->NewDropdown("d");
    debugChange = true;
    EXPECT_THAT(
        linesOf([&] {
            d->AddText(
                "evil \x1b[2J\x1b]0;t\x07 \xC2\x9B"
                "1m");
            // Line breaks and tabs are logged as escapes, so one value stays on one line; a
            // backslash already in the value and the printable é pass unchanged.
            d->SetText("a\n2026/01/01 00:00:00 forged\r\tb \\n caf\xC3\xA9");
        }),
        ElementsAre("brel/gui AddText() value = evil \\x1b[2J\\x1b]0;t\\x07 \\u009b1m",
                    "brel/gui SetText() value = a\\n2026/01/01 00:00:00 forged\\r\\tb \\n caf\xC3\xA9"));
    EXPECT_EQ(d->Text, "a\n2026/01/01 00:00:00 forged\r\tb \\n caf\xC3\xA9");  // the value itself is kept
}

TEST_F(Operations, PasswordValuesAreMaskedInTheLibrarysLines) {
    Node* key = window->NewPasswordEntry("CF_API_KEY");
    debugChange = true;
    const auto lines = linesOf([&] {
        key->SetText("sécret");
        key->Set("sécret");
        key->Set(3.25);  // values of other kinds too
        key->Set(true);
        key->Set(42);
    });
    // One asterisk per character, not per byte: "sécret" is seven bytes and gives six. Five calls
    // give six lines, because 3.25 logs its value and then the unknown type, both masked.
    EXPECT_THAT(lines, ElementsAre("brel/gui SetText() value = ******", "brel/gui Set() value = ******",
                                   "brel/gui Set() value = ****", "brel/gui Set() unknown type = ****",
                                   "brel/gui Set() value = ****", "brel/gui Set() value = **"));
    EXPECT_EQ(key->GetText(), "sécret");  // the program still has it in clear
}

// Unlike SetText, Add leaves Text as the name and changes S alone.
TEST_F(Operations, AddChangesTheValueNotTheTextAndReannounces) {
    Node* d = window->NewDropdown("d");
    next(1);
    d->Add("x");
    EXPECT_EQ(d->S, "x");
    EXPECT_EQ(d->Text, "d");
    const auto got = next(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ActionType, ActionType::Add);
    EXPECT_EQ(got[0].WidgetId, d->id());
    EXPECT_EQ(got[0].S, "x");
}

// The two dropdown names send the same kinds as AddText and SetText, so a plugin sees no separate
// action for them.
TEST_F(Operations, AddTextAndItsDropdownNames) {
    Node* d = window->NewDropdown("d");
    next(1);
    d->AddText("a.example");
    d->AddDropdownName("b.example");
    d->SetDropdownName("c.example");
    const auto got = next(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].ActionType, ActionType::AddText);
    EXPECT_EQ(got[0].Text, "a.example");
    EXPECT_EQ(got[1].ActionType, ActionType::AddText);
    EXPECT_EQ(got[1].S, "b.example");
    EXPECT_EQ(got[2].ActionType, ActionType::SetText);
    EXPECT_EQ(d->Text, "c.example");
}

TEST_F(Operations, AccessorsReadTheValue) {
    Node* t = window->NewEntryLine("t");
    EXPECT_EQ(t->GetText(), "");  // S starts empty although Text is the name
    t->SetText("v");
    EXPECT_EQ(t->GetText(), "v");
    Node* c = window->NewCheckbox("c");
    EXPECT_FALSE(c->Checked());
    c->Set(true);
    EXPECT_TRUE(c->Checked());
}

TEST_F(Operations, WindowMakesAChildWindowOfTheNode) {
    Node* box = window->NewBox("b", true);
    Node* inner = nullptr;
    // The logged node is the box on which Window() was called, not the new window.
    EXPECT_THAT(linesOf([&] { inner = box->Window("inner"); }),
                ElementsAre("brel/gui Window() node(" + std::to_string(box->id()) + " Box b)"));
    EXPECT_EQ(inner->Parent(), box);
    EXPECT_EQ(inner->WidgetType(), WidgetType::Window);
}

TEST(OperationsWithoutPlugIn, StillChangeTheNode) {
    Node* t = me.rootNode->NewWindow("w")->NewTextbox("t");
    t->SetText("a");
    t->Hide();
    t->Set(3);
    EXPECT_EQ(t->S, "a");
    EXPECT_EQ(t->I, 3);
}

}  // namespace
}  // namespace gui
