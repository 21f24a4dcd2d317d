#pragma once

#include "gui/node.hpp"

namespace gallery {

// Builds the gallery window under root: a tab per widget family, and the
// actions tab whose buttons change other widgets, open a second window and
// load a second toolkit.
void build(gui::Node* root);

}  // namespace gallery
