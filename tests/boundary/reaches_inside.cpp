// A toolkit that reaches past the boundary into the library. It must not
// compile: toolkits see gui/toolkit/ and nothing else of gui/.
#include "gui/node.hpp"
#include "gui/toolkit/entry.hpp"

gui::Node* reachedInside = nullptr;
