// The library's two locks, the order they are taken in, and the guards that
// take them. The order is checked at run time in builds without NDEBUG (the
// sanitizer runs), and what each lock guards is checked by clang at compile
// time (-Wthread-safety: the fields say BREL_GUARDED_BY).
//
// Order: the dispatch lock, then the tree lock. A thread that holds the tree
// lock takes no other of these: it is short, never held while logging,
// sending or sleeping, and not recursive.
#pragma once

#include <mutex>

#include "gui/sync/thread_annotations.hpp"

namespace gui::detail {

// Where a lock stands in the order; a thread holding a lock of one level
// takes locks of later levels only (the dispatch lock may be taken again).
enum class LockLevel : unsigned char { Dispatch = 0, Tree = 1 };

// Builds without NDEBUG: records that this thread takes (or gives back) a
// lock of level l, and ends the program with an unrecoverable error when
// taking it breaks the order. Elsewhere they do nothing.
#ifdef NDEBUG
inline void lockTaking(LockLevel) {}
inline void lockGiven(LockLevel) {}
#else
void lockTaking(LockLevel l);
void lockGiven(LockLevel l);
#endif

// Held from the start of a change until its record has gone to every plug-in,
// pauses included, and across a replay. Recursive because constructors call
// constructors. The only lock that may be held across a send or a pause.
class BREL_CAPABILITY("mutex") DispatchLock {
public:
    void lock() BREL_ACQUIRE() {
        lockTaking(LockLevel::Dispatch);
        m_.lock();
    }
    void unlock() BREL_RELEASE() {
        m_.unlock();
        lockGiven(LockLevel::Dispatch);
    }

private:
    std::recursive_mutex m_;
};

// Short: node fields, children lists, the id counter and the arena's growth.
// Never held while logging, sending or sleeping.
class BREL_CAPABILITY("mutex") TreeLock {
public:
    void lock() BREL_ACQUIRE() {
        lockTaking(LockLevel::Tree);
        m_.lock();
    }
    void unlock() BREL_RELEASE() {
        m_.unlock();
        lockGiven(LockLevel::Tree);
    }

private:
    std::mutex m_;
};

// The one instance of each, on the heap and never destroyed: threads may
// hold them at exit.
DispatchLock& dispatchLock();
TreeLock& treeLock();

// On a function or lambda that runs with the tree lock held.
#define BREL_TREE_LOCKED BREL_REQUIRES(::gui::detail::treeLock())
// On a field read and written only with the tree lock held.
#define BREL_TREE_GUARDED BREL_GUARDED_BY(::gui::detail::treeLock())

class BREL_SCOPED_CAPABILITY DispatchGuard {
public:
    explicit DispatchGuard(DispatchLock& l) BREL_ACQUIRE(l) : l_(l) { l_.lock(); }
    ~DispatchGuard() BREL_RELEASE() { l_.unlock(); }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    DispatchLock& l_;
};

class BREL_SCOPED_CAPABILITY TreeGuard {
public:
    explicit TreeGuard(TreeLock& l) BREL_ACQUIRE(l) : l_(l) { l_.lock(); }
    ~TreeGuard() BREL_RELEASE() { l_.unlock(); }
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;

private:
    TreeLock& l_;
};

}  // namespace gui::detail
