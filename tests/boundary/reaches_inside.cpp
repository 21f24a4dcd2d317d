// A toolkit that reaches past the boundary into the library. It must not
// compile: toolkits see gui/toolkit/ and nothing else of gui/.
#include "gui/toolkit/entry.hpp"
#include "gui/node.hpp"

gui::Node* reachedInside = nullptr;
