// The same read with the tree lock held: it compiles, so the failure of its
// twin (unlocked_read.cpp) is the missing lock and nothing else.
#include <string>

#include "gui/locks.hpp"
#include "gui/node.hpp"

std::string lockedRead(gui::Node* n) {
    gui::detail::TreeGuard tree(gui::detail::treeLock());
    return n->S;
}
