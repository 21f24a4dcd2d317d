/*
 * Checks the order rule for the two GUI locks: the dispatch lock comes before the tree lock, and
 * its holder may take it again, while the tree lock may be taken once only. Breaking the rule ends
 * the process, so those cases run as death tests.
 */
#include "gui/locks.hpp"

#include <gtest/gtest.h>

namespace gui::detail {
namespace {

// The order is checked where NDEBUG is not set (the sanitizer builds).
#ifdef NDEBUG
#define SKIP_WITHOUT_ORDER_CHECK() GTEST_SKIP() << "the lock order is checked in builds without NDEBUG"
#else
#define SKIP_WITHOUT_ORDER_CHECK() (void)0
#endif

TEST(LockOrder, TheDispatchLockAgainAndTheTreeLockInsideItAreInOrder) {
    DispatchGuard outer(dispatchLock());
    DispatchGuard again(dispatchLock());
    TreeGuard tree(treeLock());
}

TEST(LockOrderDeathTest, OutOfOrderOrTakenTwiceEndsTheProgram) {
    SKIP_WITHOUT_ORDER_CHECK();
    EXPECT_DEATH(
        {
            TreeGuard tree(treeLock());
            DispatchGuard dispatch(dispatchLock());
        },
        "lock order: a lock was taken while a later one");
    EXPECT_DEATH(
        {
            TreeGuard tree(treeLock());
            TreeGuard again(treeLock());
        },
        "lock order: the tree lock was taken again");
}

TEST(LockOrder, GivenBackTheTreeLockLetsTheDispatchLockBeTaken) {
    SKIP_WITHOUT_ORDER_CHECK();
    { TreeGuard tree(treeLock()); }
    // The scope above has given the tree lock back; were it still held, this line would end the
    // program.
    DispatchGuard dispatch(dispatchLock());
    TreeGuard tree(treeLock());
}

}  // namespace
}  // namespace gui::detail
