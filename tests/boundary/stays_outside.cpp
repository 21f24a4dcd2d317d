// The same toolkit keeping to the boundary: every boundary header compiles on
// its own include path.
#include "gui/toolkit/abi.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui/toolkit/mask.hpp"
#include "gui/toolkit/queue.hpp"
#include "gui/toolkit/widget.hpp"
#include "gui/toolkit/write_all.hpp"

gui::ActionQueue* keptOutside = nullptr;
