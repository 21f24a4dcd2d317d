// Image (a placeholder box with its name), Separator, and the kinds konsel
// has no look for, shown by kind and name so nothing the program made is
// silently missing.
#include <algorithm>

#include "text.hpp"
#include "widgets.hpp"

namespace konsel {

// Sizes and draws the leaf kinds outside the other families, and routes each leaf to its family.
// measureLeaf and drawLeaf must send a kind to the same family, or the space reserved would not
// match what is drawn. Their default leads here, so a kind without a case still appears, as its
// kind and name. An image's 11 extra columns are "image: " plus a border and a blank on each side.
Size measureOther(const Widget& w) {
    switch (w.kind) {
        case gui::WidgetType::Image:
            return {textWidth(w.name) + 11, 3};
        case gui::WidgetType::Separator:
            return {1, 1};
        default:
            // The 3 are the angle brackets and the blank between kind and name.
            return {textWidth(gui::String(w.kind)) + textWidth(w.name) + 3, 1};
    }
}

void drawOther(Canvas& c, const Widget& w, int x, int y, int width, Look look) {
    const std::uint8_t attr = look.enabled ? Plain : Dim;
    switch (w.kind) {
        case gui::WidgetType::Image:
            c.frame(x, y, width, 3, attr);
            c.text(x + 2, y + 1, fitWidth("image: " + w.name, std::max(0, width - 4)), attr);
            return;
        case gui::WidgetType::Separator:
            // measureOther asks for just 1 column; the line is as long as the width handed in.
            c.fill(x, y, width, 1, "─", attr);
            return;
        default:
            c.text(x, y, "<" + std::string(gui::String(w.kind)) + " " + w.name + ">", attr);
            return;
    }
}

// A kind not listed cannot take the focus. Tab is the one listed kind without a case of its own in
// measureLeaf.
bool focusable(gui::WidgetType kind) {
    switch (kind) {
        case gui::WidgetType::Button:
        case gui::WidgetType::Checkbox:
        case gui::WidgetType::Dropdown:
        case gui::WidgetType::Combobox:
        case gui::WidgetType::Textbox:
        case gui::WidgetType::Slider:
        case gui::WidgetType::Spinner:
        case gui::WidgetType::Tab:
            return true;
        default:
            return false;
    }
}

Size measureLeaf(const Widget& w) {
    switch (w.kind) {
        case gui::WidgetType::Button:
        case gui::WidgetType::Checkbox:
            return measureButtons(w);
        case gui::WidgetType::Dropdown:
        case gui::WidgetType::Combobox:
            return measureChoices(w);
        case gui::WidgetType::Label:
        case gui::WidgetType::Textbox:
            return measureText(w);
        case gui::WidgetType::Slider:
        case gui::WidgetType::Spinner:
            return measureNumbers(w);
        default:
            return measureOther(w);
    }
}

// Buttons and numbers get no width and draw at their natural size. The height in at is not passed
// on: a multi-line text box reads its own from w.box.
void drawLeaf(Canvas& c, const Widget& w, Rect at, Look look) {
    switch (w.kind) {
        case gui::WidgetType::Button:
        case gui::WidgetType::Checkbox:
            drawButtons(c, w, at.x, at.y, look);
            return;
        case gui::WidgetType::Dropdown:
        case gui::WidgetType::Combobox:
            drawChoices(c, w, at.x, at.y, at.w, look);
            return;
        case gui::WidgetType::Label:
        case gui::WidgetType::Textbox:
            drawText(c, w, at.x, at.y, at.w, look);
            return;
        case gui::WidgetType::Slider:
        case gui::WidgetType::Spinner:
            drawNumbers(c, w, at.x, at.y, look);
            return;
        default:
            drawOther(c, w, at.x, at.y, at.w, look);
            return;
    }
}

}  // namespace konsel
