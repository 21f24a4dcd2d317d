/*
 * Checks the debug and log switches from two sides: the global atomics that the library reads, and
 * the records forwarded to a plug-in. A recording plug-in already holds four records when a test
 * starts to act, so expected positions count on from there. Sending does not wait for the
 * recorder, so each test waits for the record count before it reads a record.
 */
#include "gui/flags.hpp"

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

// LOGOFF is not in this list, so tests that go through it neither watch nor clear that one.
std::vector<std::atomic<bool>*> everySwitch() {
    return {&debugNow,    &debugGui,    &debugError, &debugDump, &debugNode, &debugTabs, &debugFlags,
            &debugChange, &debugPlugin, &logNow,     &logError,  &logWarn,   &logInfo,   &logVerbose};
}

// The flag's name travels in S and its value in B. The record belongs to no widget, so both ids
// are 0 and the name and text fields stay empty.
void expectFlagRecord(const Action& a, std::string_view name, bool value) {
    EXPECT_EQ(a.ActionType, ActionType::Set);
    EXPECT_EQ(a.WidgetType, WidgetType::Flag);
    EXPECT_EQ(a.S, name);
    EXPECT_EQ(a.B, value);
    EXPECT_EQ(a.WidgetId, 0);
    EXPECT_EQ(a.ParentId, 0);
    EXPECT_TRUE(a.Name.empty() && a.Text.empty());
}

TEST(SetFlag, EachNameSetsItsSwitchAndIsForwarded) {
    auto& r = RecordingPlugin::add("rec");
    struct Row {
        const char* name;
        std::atomic<bool>* flag;  // nullptr: no switch of the library
    };
    const Row rows[] = {
        {"Tabs", &debugTabs},     {"Node", &debugNode},   {"Dump", &debugDump},     {"Error", &debugError},
        {"Change", &debugChange}, {"Flags", &debugFlags}, {"Plugin", &debugPlugin}, {"Toolkit", nullptr},
        {"Show", nullptr},        {"plugin", nullptr},  // names are compared exactly
    };
    std::size_t expected = 4;
    // On comes before off, so each switch really changes in the second round, whatever it held at
    // the start.
    for (bool value : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (value ? " on" : " off"));
            std::vector<bool> before;
            for (auto* s : everySwitch()) {
                before.push_back(s->load());
            }
            SetFlag(row.name, value);
            const auto all = everySwitch();
            for (std::size_t i = 0; i < all.size(); ++i) {
                // Only the switch of this row may change. For a row with nullptr no entry matches,
                // so all switches must keep their earlier values, even though the name is still
                // forwarded.
                const bool want = all[i] == row.flag ? value : before[i];
                EXPECT_EQ(all[i]->load(), want) << "switch " << i;
            }
            ASSERT_TRUE(r.waitFor(++expected));
            expectFlagRecord(r.records().back(), row.name, value);
        }
    }
}

TEST(SetFlag, UnknownNameIsLoggedUnderDebugGui) {
    EXPECT_TRUE(linesOf([] { SetFlag("plugin", true); }).empty());
    debugGui = true;
    EXPECT_THAT(linesOf([] { SetFlag("plugin", true); }),
                ElementsAre("brel/gui Can't set unknown flag plugin"));
    // Toolkit has no switch here but is a known name, so it logs nothing even with debugGui on.
    EXPECT_TRUE(linesOf([] { SetFlag("Toolkit", false); }).empty());
}

TEST(SetDebug, SetsTheGroupAndForwardsEightNames) {
    auto& r = RecordingPlugin::add("rec");
    // Counted here: a send returns before the recorder has stored the record.
    std::size_t before = 4;
    for (bool value : {true, false}) {
        SCOPED_TRACE(value);
        SetDebug(value);
        // Thirteen switches change but eight names are sent: debugGui and the five log switches
        // are not forwarded, while Toolkit is sent without having a switch in this list.
        for (auto* s : {&debugGui, &debugTabs, &logNow, &logInfo, &logWarn, &logError, &logVerbose,
                        &debugNode, &debugDump, &debugFlags, &debugPlugin, &debugChange, &debugError}) {
            EXPECT_EQ(s->load(), value);
        }
        EXPECT_TRUE(debugNow.load());  // not in the group
        EXPECT_FALSE(LOGOFF.load());
        ASSERT_TRUE(r.waitFor(before + 8));
        const auto got = r.records();
        const char* names[] = {"Node", "Tabs", "Dump", "Flags", "Plugin", "Change", "Error", "Toolkit"};
        for (std::size_t i = 0; i < 8; ++i) {
            // The order of the names is part of the check. The first round reads records 4 to 11,
            // counted from 0, and the second reads 12 to 19.
            expectFlagRecord(got[before + i], names[i], value);
        }
        before += 8;
    }
}

TEST(SetDebug, OffSilencesTheErrorLines) {
    Node* grid = me.rootNode->NewWindow("w")->NewGrid("g", 2, 2);
    // Takes cell (1,1), so that the At call below collides and has something to report.
    grid->NewLabel("taken");
    SetDebug(false);
    EXPECT_TRUE(linesOf([&] {
                    grid->NewLabel("l")->Set(2.5);  // debugError
                    grid->At(1, 1);                 // logError
                    grid->Delete(nullptr);          // debugError
                }).empty());
}

TEST(ShowDebugValues, PrintsWithEverySwitchOffAndForwardsShow) {
    auto& r = RecordingPlugin::add("rec");
    // Clears the switches that normally let lines through, then turns on two that are listed, so
    // the output must show real values and not just false everywhere.
    for (auto* s : everySwitch()) {
        s->store(false);
    }
    debugChange = true;
    debugNode = true;
    const auto lines = linesOf([] { ShowDebugValues(); });
    EXPECT_THAT(lines, ElementsAre("brel/gui Debug        = false", "brel/gui DebugError   = false",
                                   "brel/gui DebugChange  = true", "brel/gui DebugDump    = false",
                                   "brel/gui DebugTabs    = false", "brel/gui DebugPlugin  = false",
                                   "brel/gui DebugNode    = true"));
    // One call sends one record, the fifth, however many values it prints.
    ASSERT_TRUE(r.waitFor(5));
    expectFlagRecord(r.records().back(), "Show", true);
}

TEST(SetFlag, WithoutPlugInNothingIsSentOrWaitedFor) {
    // A pause is configured so that a send which waited would be recorded. With no plug-in added,
    // the list of pauses must stay empty.
    testing::setSendPause(0.02);
    SetDebug(true);
    EXPECT_TRUE(testing::pauses().empty());
}

}  // namespace
}  // namespace gui
