// A read of a node's value without the tree lock. It must not compile under
// clang with -Wthread-safety -Werror: the field says which lock guards it.
#include <string>

#include "gui/node.hpp"

std::string unlockedRead(gui::Node* n) { return n->S; }
