/*
 * Checks how a Fatal error travels: it carries its message and the stack of the place that raised
 * it, passes handlers for std::exception, and is caught by catchFatal. Left uncaught on any of the
 * threads tried here, it ends the process with status 2, which the death tests observe in a child
 * process.
 */
#include "gui/sync/fatal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <type_traits>

#include "gui/node.hpp"
#include "gui/sync/task.hpp"

namespace gui {
namespace {

// Kept out of line so that the function has a frame of its own, whose name the test can find in
// the stack text.
[[gnu::noinline]] Fatal raiseHere() { return Fatal("broken on purpose"); }

TEST(Fatal, KeepsMessageAndTheStackWhereItWasRaised) {
    const Fatal f = raiseHere();
    EXPECT_EQ(f.message(), "broken on purpose");
    const std::string stack = f.stack();
    EXPECT_NE(stack.find("raiseHere"), std::string::npos) << stack;
    EXPECT_NE(stack.find("fatal_test.cpp"), std::string::npos) << stack;
}

[[gnu::noinline]] void failDeepInside() { throw Fatal("deep failure"); }
[[gnu::noinline]] void throwPlain() { throw std::runtime_error("plain"); }

// What an application callback does around its own HTTP or JSON work.
void callbackGuardingItsOwnWork(const std::function<void()>& work, bool& swallowed) {
    try {
        work();
    } catch (const std::exception&) {
        // Reached for std::exception and types derived from it. A Fatal is neither, so it leaves
        // the function with the flag still false.
        swallowed = true;
    }
}

TEST(Fatal, PassesThroughAStdExceptionHandlerToTheCatcher) {
    static_assert(!std::is_base_of_v<std::exception, Fatal>);
    bool swallowed = false;
    const auto fault = catchFatal([&] { callbackGuardingItsOwnWork(failDeepInside, swallowed); });
    EXPECT_FALSE(swallowed);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->message(), "deep failure");
    EXPECT_NE(fault->stack().find("failDeepInside"), std::string::npos) << fault->stack();
}

TEST(Fatal, CatcherLetsOtherExceptionsAndNormalReturnsBe) {
    EXPECT_FALSE(catchFatal([] {}).has_value());
    // catchFatal handles Fatal alone, so a runtime_error comes out of it unchanged.
    EXPECT_THROW(catchFatal(throwPlain), std::runtime_error);
}

TEST(FatalDeathTest, UncaughtEndsWithStatusTwoAndTheStack) {
    // noexcept: as in a program, nothing above catches the error.
    EXPECT_EXIT([]() noexcept { failDeepInside(); }(), ::testing::ExitedWithCode(2),
                "fatal error: deep failure\n\nraised at:\n.*failDeepInside.*fatal_test.cpp");
}

TEST(FatalDeathTest, UncaughtOnAnotherThreadToo) {
    EXPECT_EXIT(
        {
            startTask([] { failDeepInside(); });
            for (;;) {
                // The statement must not finish: EXPECT_EXIT fails if it returns before the other
                // thread has ended the process.
                pause();
            }
        },
        ::testing::ExitedWithCode(2), "fatal error: deep failure.*failDeepInside");
}

TEST(FatalDeathTest, OtherExceptionsAreReportedWithTheirText) {
    EXPECT_EXIT([]() noexcept { throwPlain(); }(), ::testing::ExitedWithCode(2),
                "fatal error: uncaught exception: plain\n\nterminated at:\n");
}

}  // namespace
}  // namespace gui
