/*
 * Has newWidget build a spinner, setting its position and a Custom callback that just logs.
 */
#include <string>

#include "gui/log/log.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewSpinner(std::string_view name, std::int64_t x, std::int64_t y) {
    return detail::newWidget(this, name, WidgetType::Spinner, [&](Node& n) BREL_TREE_LOCKED {
        n.X = x;
        n.Y = y;
        // A string copy, so the callback does not depend on the caller's buffer.
        n.Custom = [name = std::string(name)] { log(debugChange, "default NewSpinner() change", name); };
    });
}

}  // namespace gui
