/*
 * Covers the two ways a window can react to being closed: StandardExit, which ends the process
 * with status 0, and StandardClose, which only logs. The exiting cases run as death tests, so the
 * process that ends is a child and its standard error is matched against a pattern.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

TEST(StandardExitDeathTest, LogsEachPlugInAndEndsWithStatusZero) {
    // Both plug-ins are registered inside the statement, so they belong to the child; they are
    // listed from 0 in the order added.
    EXPECT_EXIT(
        {
            testing::RecordingPlugin::add("first");
            testing::RecordingPlugin::add("second");
            StandardExit();
        },
        ::testing::ExitedWithCode(0),
        "StandardExit\\(\\) the standard window close is ending the process\n"
        ".*StandardExit\\(\\) attempt to exit each toolkit plugin\n"
        ".* 0 aplug\\{name=first filename=in-process:first queue=0x[0-9a-f]+\\}\n"
        ".* 1 aplug\\{name=second filename=in-process:second queue=0x[0-9a-f]+\\}\n"
        ".* brel/gui exit \\[0\\]\n$");
}

TEST(StandardExitDeathTest, IsTheDefaultCallbackOfAWindow) {
    EXPECT_EXIT(me.rootNode->NewWindow("main")->Custom(), ::testing::ExitedWithCode(0),
                "brel/gui exit \\[0\\]\n$");
}

TEST(StandardClose, OnlyLogsUnderDebugGui) {
    Node* w = me.rootNode->NewWindow("debug");
    // Replaces the default callback, which would end the test process.
    w->SetCustom([w] { w->StandardClose(); });
    ::testing::internal::CaptureStderr();
    // With debugGui not yet set this call must print nothing; the two lines expected below both
    // come from the second call.
    w->Custom();
    debugGui = true;
    w->Custom();
    const auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "brel/gui brel/gui Standard Window Close. name = debug");
    EXPECT_THAT(lines[1],
                ::testing::StartsWith("brel/gui brel/gui Standard Window Close. n.Custom exit = 0x"));
    EXPECT_EQ(w->WidgetType(), WidgetType::Window);  // and the program is still here
}

}  // namespace
}  // namespace gui
