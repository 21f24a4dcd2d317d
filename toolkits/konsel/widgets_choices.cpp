// Dropdown (pick one of its choices) and Combobox (type, or pick).
#include <algorithm>

#include "text.hpp"
#include "widgets.hpp"

namespace konsel {
namespace {

// Sizes the closed field, draws it, and places and draws the list that pops up from it. The
// field's size and the list's both come from fieldWidth, so the two line up unless the screen is
// too narrow. Each adds 4 columns, for the brackets, a blank and the arrow.
constexpr int minimumField = 8;
constexpr int listRows = 10;

int fieldWidth(const Widget& w) {
    int width = std::max(minimumField, textWidth(w.S));
    for (const auto& choice : w.choices) {
        width = std::max(width, textWidth(choice));
    }
    if (w.kind == gui::WidgetType::Combobox) {
        // measureChoices adds the 4 back, so a combo box takes at least entryWidth, 24 columns, in
        // all.
        width = std::max(width, entryWidth - 4);
    }
    return width;
}

}  // namespace

Size measureChoices(const Widget& w) { return {fieldWidth(w) + 4, 1}; }

void drawChoices(Canvas& c, const Widget& w, int x, int y, int width, Look look) {
    const int field = std::max(1, width - 4);
    const std::uint8_t attr = look.attr();
    c.fill(x, y, width, 1, " ", attr);
    c.text(x, y, "[", attr);
    std::string value = w.S;
    if (w.kind == gui::WidgetType::Combobox && look.focused) {
        // Keep the cursor in view while typing.
        const int before = textWidth(std::string_view(w.S).substr(0, std::min(w.cursor, w.S.size())));
        int skipped = 0;
        // Drops whole characters from the left until the cursor fits. With a field of 20 and 25
        // one-column characters before the cursor, 6 go and the cursor lands in the last cell.
        while (before - skipped >= field && !value.empty()) {
            const std::size_t n = nextChar(value, 0);
            skipped += textWidth(std::string_view(value).substr(0, n));
            value.erase(0, n);
        }
        c.cursorX = x + 1 + before - skipped;
        c.cursorY = y;
    }
    c.text(x + 1, y, fitWidth(value, field), attr | (w.kind == gui::WidgetType::Combobox ? Underline : 0));
    c.text(x + 1 + field, y, " ▾]", attr);
}

Rect choiceListRect(const Widget& w, int x, int y, int screenW, int screenH) {
    // At least one row, which drawChoiceList needs for its "(no choices)" line.
    const int rows = std::min<int>(listRows, std::max<int>(1, static_cast<int>(w.choices.size())));
    Rect r{x, y + 1, fieldWidth(w) + 4, rows + 2};
    // With 10 choices at y 20 on a 24-row screen, the 12 rows would end at 33, so the list moves
    // up to rows 8 to 19. If neither side has room it stays below.
    if (r.y + r.h > screenH && y - r.h >= 0) {
        r.y = y - r.h;  // no room below: open upwards
    }
    r.w = std::min(r.w, screenW);
    r.x = std::max(0, std::min(r.x, screenW - r.w));
    return r;
}

void drawChoiceList(Canvas& c, const Widget& w, Rect r, int selected, int first) {
    c.fill(r.x, r.y, r.w, r.h);
    c.frame(r.x, r.y, r.w, r.h, Bold);
    if (w.choices.empty()) {
        c.text(r.x + 1, r.y + 1, fitWidth("(no choices)", r.w - 2), Dim);
        return;
    }
    for (int row = 0; row < r.h - 2; ++row) {
        // Both selected and first count choices, not rows on screen.
        const int i = first + row;
        if (i >= static_cast<int>(w.choices.size())) {
            break;
        }
        const std::uint8_t attr = i == selected ? Reverse : Plain;
        c.fill(r.x + 1, r.y + 1 + row, r.w - 2, 1, " ", attr);
        c.text(r.x + 1, r.y + 1 + row, fitWidth(w.choices[static_cast<std::size_t>(i)], r.w - 2), attr);
    }
}

}  // namespace konsel
