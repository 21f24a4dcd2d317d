// Button and Checkbox.
#include "text.hpp"
#include "widgets.hpp"

namespace konsel {

// Sizes and draws one-row controls; the 4 columns added to the text are the checkbox's mark and
// blank, or the button's brackets and their blanks, so both functions must change together.
Size measureButtons(const Widget& w) {
    if (w.kind == gui::WidgetType::Checkbox) {
        return {4 + textWidth(w.text), 1};
    }
    return {4 + textWidth(w.text), 1};
}

void drawButtons(Canvas& c, const Widget& w, int x, int y, Look look) {
    if (w.kind == gui::WidgetType::Checkbox) {
        c.text(x, y, w.B ? "[x]" : "[ ]", look.attr());
        c.text(x + 3, y, " ", look.enabled ? Plain : Dim);
        c.text(x + 4, y, w.text, look.enabled ? Plain : Dim);
        return;
    }
    c.text(x, y, "[ " + w.text + " ]", look.attr() | (look.enabled ? Bold : Plain));
}

}  // namespace konsel
