/*
 * Has newWidget build a slider, handing it the position and a default Custom callback that just
 * logs.
 */
#include <string>

#include "gui/log/log.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewSlider(std::string_view name, std::int64_t x, std::int64_t y) {
    return detail::newWidget(this, name, WidgetType::Slider, [&](Node& n) BREL_TREE_LOCKED {
        n.X = x;
        n.Y = y;
        // Keeps its own copy, since the caller's view may end before Custom runs.
        n.Custom = [name = std::string(name)] {
            log(debugGui, "even newer clicker() name in NewSlider name =", name);
        };
    });
}

}  // namespace gui
