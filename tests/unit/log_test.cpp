/*
 * Pins what the log shows: the text form of values, which first argument switches a line on or
 * off, the prefix, the indentation, and what Sleep and Exit write. Most tests run a call through
 * linesOf and compare the lines it logged. Switches and prefix are process-wide state, so a test
 * sets the prefix it expects before it logs.
 */
#include "gui/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "gui/node.hpp"
#include "gui/sync/heap_counters.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::stderrLines;

using testing::linesOf;

TEST(LogLine, StartsWithLocalDateAndTime) {
    // The clock is read on both sides of the call because a second may tick over in between; a
    // stamp from before up to and including after is accepted.
    const std::time_t before = std::time(nullptr);
    ::testing::internal::CaptureStderr();
    Log("hello", 1);
    const std::string out = ::testing::internal::GetCapturedStderr();
    const std::time_t after = std::time(nullptr);
    // stderrLines hands back the line without its date and time, so the raw text in out is what
    // the stamp check below has to compare.
    EXPECT_THAT(stderrLines(out), ElementsAre("hello 1"));
    // The stamp is the local time of the call, to the second.
    bool matches = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S hello 1\n", &local);
        matches = matches || out == stamp;
    }
    EXPECT_TRUE(matches) << out;
}

TEST(LogLine, ValuesInTheirDefaultForms) {
    Node* w = me.rootNode->NewWindow("main");
    struct Row {
        std::string got;
        std::string want;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an integer converted on the way
    // would print a different number. Floating values stay plain at 1e6 and 0.0001 but take an
    // exponent at 1e21 and 1e-5. An ActionType without a name gives an error text, and null
    // pointers and an empty std::function give nil.
    const Row rows[] = {
        {logfmt::join("text", std::string("str"), std::string_view("view")), "text str view"},
        {logfmt::join(0, -7, std::int64_t{9007199254740993}), "0 -7 9007199254740993"},
        {logfmt::join(true, false), "true false"},
        {logfmt::join(2.5, 0.02, 1.0, 123456.0, 1e6), "2.5 0.02 1 123456 1000000"},
        {logfmt::join(1e21, 1e-5, 0.0001, -3.25e-9), "1e+21 1e-05 0.0001 -3.25e-09"},
        {logfmt::join(0.1 + 0.2), "0.30000000000000004"},
        {logfmt::join(std::nan(""), INFINITY), "NaN +Inf"},
        {logfmt::join(WidgetType::Stdout, ActionType::Dump), "Stdout Dump"},
        {logfmt::join(static_cast<ActionType>(19)), "ActionType.String() Error"},
        {logfmt::join(std::vector<int>{1, 2, 3}, std::vector<std::string>{}), "[1 2 3] []"},
        {logfmt::join(static_cast<Node*>(nullptr), nullptr), "nil nil"},
        {logfmt::join(w), "node(" + std::to_string(w->id()) + " Window main)"},
        {logfmt::join(std::function<void()>{}), "nil"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.got, r.want);
    }
}

TEST(LogLine, NodeNeverShowsItsValues) {
    // The entry's name may show in a log line, but the text typed into it must not, or logging a
    // node would reveal a password.
    Node* key = me.rootNode->NewWindow("w")->NewPasswordEntry("CF_API_KEY");
    key->SetText("secret-value");
    EXPECT_EQ(logfmt::join(key), "node(" + std::to_string(key->id()) + " Textbox CF_API_KEY)");
}

TEST(Log, FirstValueDecides) {
    // A bool or a switch in first place is the condition: it is not printed, and the line gets the
    // prefix. Other first values belong to the text and the line has no prefix, so Log(5, ...)
    // prints the 5 instead of reading it as true.
    SetWhere("brel/gui");
    EXPECT_THAT(linesOf([] { Log(true, "on"); }), ElementsAre("brel/gui on"));
    EXPECT_THAT(linesOf([] { Log(false, "off"); }), IsEmpty());
    EXPECT_THAT(linesOf([] { Log(debugGui, "switch off"); }), IsEmpty());
    EXPECT_THAT(linesOf([] { Log(debugNow, "switch on"); }), ElementsAre("brel/gui switch on"));
    EXPECT_THAT(linesOf([] { Log("text first"); }), ElementsAre("text first"));
    EXPECT_THAT(linesOf([] { Log(5, "int first"); }), ElementsAre("5 int first"));
    EXPECT_THAT(linesOf([] { Log(); }), IsEmpty());
}

TEST(Log, LogoffSilencesEverything) {
    // LOGOFF outranks a true condition as well as text that would otherwise print unconditionally,
    // and it holds for the lower-case log too.
    LOGOFF = true;
    EXPECT_THAT(linesOf([] {
                    Log("text");
                    Log(true, "on");
                    log(debugNow, "library");
                }),
                IsEmpty());
}

TEST(Log, LibraryLogSetsThePrefix) {
    // The event loop's start line, written by its own thread, may land between
    // SetWhere and Log and take the prefix back; a few tries see it hold.
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 5; ++attempt) {
        SetWhere("gui/log");
        lines = linesOf([] { Log(true, "before"); });
        if (lines == std::vector<std::string>{"gui/log before"}) {
            break;
        }
    }
    EXPECT_THAT(lines, ElementsAre("gui/log before"));
    // Lower-case log replaces the caller's prefix with the library's own before writing, and the
    // change outlasts the call, as Where() shows.
    EXPECT_THAT(linesOf([] { log(true, "after"); }), ElementsAre("brel/gui after"));
    EXPECT_EQ(Where(), "brel/gui");
}

TEST(Log, SwitchingBetweenKnownPrefixesAllocatesNothing) {
    // An application's own prefix alternating with the library's: each text
    // is stored once, so switching back and forth keeps no new memory.
    SetWhere("app");
    SetWhere("brel/gui");
    // The library's own allocation counters (its replaced operator new).
    const std::uint64_t before = heapCounters().mallocs;
    // Both prefixes were set once before the count was read, so their first storing is not
    // measured, only the 20,000 switches back and forth.
    for (int i = 0; i < 10'000; ++i) {
        SetWhere("app");
        SetWhere("brel/gui");
    }
    EXPECT_EQ(heapCounters().mallocs - before, 0U);
    SetWhere("app");
    EXPECT_EQ(Where(), "app");
}

TEST(Log, DeepDumpGoesToStandardOutputOnlyWhenAsked) {
    ::testing::internal::CaptureStdout();
    // debugToolkit is still off here, so this dump must leave no trace; the expected output holds
    // just the second one, with the prefix but no date.
    Log(DEEPDUMP, "a", 1);
    debugToolkit = true;
    Log(DEEPDUMP, "b", 2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Where() + " b 2\n");
}

TEST(Switches, InitialValues) {
    struct Row {
        const char* name;
        // A reference, since std::atomic cannot be copied. The test needs the switches in their
        // starting state, so changes made by earlier tests in the same process must have been
        // undone.
        const std::atomic<bool>& flag;
        bool initial;
    };
    const Row rows[] = {
        {"LOGOFF", LOGOFF, false},           {"LogError", LogError, true},
        {"LogSleep", LogSleep, false},       {"debugToolkit", debugToolkit, false},
        {"debugNow", debugNow, true},        {"debugGui", debugGui, false},
        {"debugError", debugError, true},    {"debugDump", debugDump, false},
        {"debugNode", debugNode, false},     {"debugTabs", debugTabs, false},
        {"debugFlags", debugFlags, false},   {"debugChange", debugChange, false},
        {"debugPlugin", debugPlugin, false}, {"logNow", logNow, true},
        {"logError", logError, true},        {"logWarn", logWarn, false},
        {"logInfo", logInfo, false},         {"logVerbose", logVerbose, false},
        {"makeTabs", makeTabs, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.flag.load(), r.initial) << r.name;
    }
    EXPECT_EQ(std::string(defaultPadding), "  ");
    EXPECT_EQ(listChildrenDepth.load(), 0);
}

TEST(Indent, DepthAndUnit) {
    SetWhere("brel/gui");
    // With a two-space unit the gap between prefix and text is four spaces plus two per level:
    // four at depth 0, eight at depth 2.
    EXPECT_THAT(linesOf([] { logindent(true, 0, "  ", "x"); }), ElementsAre("brel/gui    x"));
    EXPECT_THAT(linesOf([] { logindent(true, 2, "  ", "x", 1); }), ElementsAre("brel/gui        x 1"));
    EXPECT_THAT(linesOf([] { logindent(false, 2, "  ", "x"); }), IsEmpty());
    // Indent is given no depth and takes it from listChildrenDepth, so 1 yields a gap of six
    // spaces.
    listChildrenDepth = 1;
    EXPECT_THAT(linesOf([] { Indent(true, "y"); }), ElementsAre("brel/gui      y"));
}

TEST(Sleep, PausesByTheTypeOfItsFirstValue) {
    struct Row {
        const char* what;
        std::function<void()> call;
        std::vector<std::chrono::milliseconds> pauses;
    };
    // Numbers are seconds, cut down to whole milliseconds: 1.9999 becomes 1999 and is not rounded
    // to 2000. No value at all means one second, while a negative number or a text causes no
    // pause, hence the empty lists.
    const Row rows[] = {
        {"0.02 seconds", [] { Sleep(0.02); }, {20ms}},
        {"2 seconds", [] { Sleep(2); }, {2000ms}},
        {"1.9999 truncated", [] { Sleep(1.9999); }, {1999ms}},
        {"float", [] { Sleep(0.5f); }, {500ms}},
        {"no value", [] { Sleep(); }, {1000ms}},
        {"negative integer", [] { Sleep(-3); }, {}},
        {"negative float", [] { Sleep(-0.5); }, {}},
        {"only the first counts", [] { Sleep(1, 5.0); }, {1000ms}},
        {"text", [] { Sleep("abc"); }, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The record of pauses keeps growing from row to row, so its size is noted first and only
        // the entries added by this call are compared.
        const auto before = testing::pauses().size();
        r.call();
        const auto all = testing::pauses();
        EXPECT_EQ(std::vector(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), r.pauses);
    }
}

TEST(Sleep, LogsUnderLogSleepAndNamesAnUnusableType) {
    EXPECT_THAT(linesOf([] { Sleep(0.02); }), IsEmpty());
    // The complaint about an unusable type appears although LogSleep is still off; the ordinary
    // sleep line needs that switch.
    EXPECT_THAT(linesOf([] { Sleep("abc"); }), ElementsAre("sleep a[0], type =  abc string"));
    LogSleep = true;
    SetWhere("brel/gui");
    EXPECT_THAT(linesOf([] { Sleep(0.02); }), ElementsAre("brel/gui sleep 0.02"));
}

// The pattern is searched for within the child's standard error, so the date in front need not be
// matched, while the closing newline and $ demand that nothing follows. In the second case the 1
// is a logged value and not the exit status, which stays 0.
TEST(ExitDeathTest, LogsTheValuesAsOneListAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            SetWhere("brel/gui");
            Exit("brel/gui toolkit.UserQuit");
        },
        ::testing::ExitedWithCode(0), "brel/gui exit \\[brel/gui toolkit.UserQuit\\]\n$");
    EXPECT_EXIT(
        {
            SetWhere("brel/gui");
            Exit(1, "two", false);
        },
        ::testing::ExitedWithCode(0), "brel/gui exit \\[1 two false\\]\n$");
}

TEST(ExitDeathTest, FlushesStandardOutputFirst) {
    // The text has no newline and stays in a buffer, so the death test sees it only if it is
    // flushed before the process ends.
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);  // so the death test sees stdout
            std::cout << "buffered, no newline";
            Exit();
        },
        ::testing::ExitedWithCode(0), "buffered, no newline");
}

}  // namespace
}  // namespace gui
