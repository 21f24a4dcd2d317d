// Text boxes: X 0 is multi-line, X 1 a single-line entry.
#include <string>

#include "gui/log/log.hpp"
#include "gui/widget_internal.hpp"

namespace gui {
namespace {

Node* newText(Node* parent, std::string_view name, std::int64_t lines, bool password) {
    return detail::newWidget(parent, name, WidgetType::Textbox, [&](Node& n) BREL_TREE_LOCKED {
        n.X = lines;
        n.Password = password;
        // Stored on the node and so able to outlive this call, the callback owns a copy of name;
        // the view's characters may be gone when it runs.
        n.Custom = [name = std::string(name)] { log(debugGui, "NewTextbox changed =", name); };
    });
}

}  // namespace

Node* Node::NewTextbox(std::string_view name) { return newText(this, name, 0, false); }

Node* Node::NewEntryLine(std::string_view name) { return newText(this, name, 1, false); }

// Same single-line form as NewEntryLine, X 1; only the Password flag differs.
Node* Node::NewPasswordEntry(std::string_view name) { return newText(this, name, 1, true); }

}  // namespace gui
