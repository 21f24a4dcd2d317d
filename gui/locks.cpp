#include "gui/locks.hpp"

#include <cstdint>

#include "gui/sync/fatal.hpp"

namespace gui::detail {

DispatchLock& dispatchLock() {
    static auto* l = new DispatchLock;  // never destroyed: held by threads at exit
    return *l;
}

TreeLock& treeLock() {
    static auto* l = new TreeLock;
    return *l;
}

#ifndef NDEBUG
namespace {

// How many times this thread holds each lock (the dispatch lock recurses).
thread_local std::uint32_t held[2] = {0, 0};

// A broken order is a programming error that could deadlock any later run:
// it ends the program here, with its stack, whoever would catch a Fatal.
[[noreturn]] void orderBroken(const char* what) {
    try {
        throw Fatal(what);
    } catch (...) {
        terminateWithStack();
    }
}

}  // namespace

void lockTaking(LockLevel l) {
    const auto level = static_cast<unsigned>(l);
    for (unsigned later = level + 1; later < 2; ++later) {
        if (held[later] != 0) {
            orderBroken(
                "lock order: a lock was taken while a later one in the order (gui/locks.hpp) is held");
        }
    }
    if (l == LockLevel::Tree && held[level] != 0) {
        orderBroken("lock order: the tree lock was taken again by the thread that holds it");
    }
    ++held[level];
}

void lockGiven(LockLevel l) { --held[static_cast<unsigned>(l)]; }
#endif

}  // namespace gui::detail
