// Label, and Textbox: a single-line entry when X is 1 (masked for a password
// entry), a multi-line editor in a frame otherwise.
#include <algorithm>

#include "gui/toolkit/mask.hpp"
#include "text.hpp"
#include "widgets.hpp"

namespace konsel {
namespace {

// Sizes and draws labels and both forms of text entry, and finds the cursor in multi-line text.
// Measuring and drawing ask the same test for the form, so they cannot disagree on it. The cursor
// is a byte offset into S, cut to its length at each use and turned into columns before it reaches
// the canvas.
bool singleLine(const Widget& w) { return w.X == 1; }

}  // namespace

std::string shownValue(const Widget& w) { return w.password ? gui::passwordMask(w.S) : w.S; }

void cursorPlace(const Widget& w, int& line, int& column) {
    const std::string_view before = std::string_view(w.S).substr(0, std::min(w.cursor, w.S.size()));
    const std::size_t nl = before.rfind('\n');
    line = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    column = textWidth(nl == std::string_view::npos ? before : before.substr(nl + 1));
}

Size measureText(const Widget& w) {
    if (w.kind == gui::WidgetType::Label) {
        int width = 0;
        const auto lines = splitLines(w.text);
        for (const auto line : lines) {
            width = std::max(width, textWidth(line));
        }
        return {width, static_cast<int>(lines.size())};
    }
    if (singleLine(w)) {
        return {entryWidth + 2, 1};
    }
    return {textBoxColumns + 2, textBoxRows + 2};
}

void drawText(Canvas& c, const Widget& w, int x, int y, int width, Look look) {
    if (w.kind == gui::WidgetType::Label) {
        int row = y;
        for (const auto line : splitLines(w.text)) {
            c.text(x, row++, cutToWidth(line, width), look.enabled ? Plain : Dim);
        }
        return;
    }
    const std::uint8_t attr = look.enabled ? (look.focused ? Bold : Plain) : Dim;
    if (singleLine(w)) {
        const int field = std::max(1, width - 2);
        c.text(x, y, "[", attr);
        c.fill(x + 1, y, field, 1, " ", attr | Underline);
        // The value as shown (masks for a password), scrolled so the cursor stays in view.
        const std::string shown = shownValue(w);
        // The cursor's place is measured on the masked text, since the mask need not be as wide as
        // what it hides.
        const std::string before = w.password
                                       ? gui::passwordMask(w.S.substr(0, std::min(w.cursor, w.S.size())))
                                       : w.S.substr(0, std::min(w.cursor, w.S.size()));
        const int beforeWidth = textWidth(before);
        int skipped = 0;
        std::string visible = shown;
        // The >= keeps a cell for a cursor after the last character: with a field of 24 and 30
        // one-column characters before it, 7 are dropped and it sits in the last cell.
        while (beforeWidth - skipped >= field && !visible.empty()) {
            const std::size_t n = nextChar(visible, 0);
            skipped += textWidth(std::string_view(visible).substr(0, n));
            visible.erase(0, n);
        }
        c.text(x + 1, y, fitWidth(visible, field), attr | Underline);
        c.text(x + 1 + field, y, "]", attr);
        if (look.focused) {
            c.cursorX = x + 1 + beforeWidth - skipped;
            c.cursorY = y;
        }
        return;
    }
    // At least 3, so one text row remains between the frame's two rules.
    const int h = std::max(3, w.box.h);
    const int rows = h - 2;
    c.frame(x, y, width, h, attr);
    const int cols = width - 2;
    const auto lines = splitLines(w.S);
    int cline = 0;
    int ccol = 0;
    cursorPlace(w, cline, ccol);
    for (int row = 0; row < rows; ++row) {
        const int i = w.lineScroll + row;
        if (i >= static_cast<int>(lines.size())) {
            break;
        }
        c.text(x + 1, y + 1 + row, fitWidth(lines[static_cast<std::size_t>(i)], cols),
               look.enabled ? Plain : Dim);
    }
    // Where the view is, on the bottom rule, when the text is longer than the box.
    const int total = static_cast<int>(lines.size());
    if (total > rows && width > 12) {
        // With 10 lines, 4 rows and lineScroll 3 this reads 4-7/10, with an arrow on each side
        // that has more text.
        const std::string mark = std::string(w.lineScroll > 0 ? " \u25B2" : " ") +
                                 std::to_string(w.lineScroll + 1) + "-" +
                                 std::to_string(std::min(total, w.lineScroll + rows)) + "/" +
                                 std::to_string(total) + (w.lineScroll + rows < total ? "\u25BC " : " ");
        // Ends just before the right corner of the frame, which stays visible.
        c.text(x + std::max(1, width - 1 - textWidth(mark)), y + h - 1, mark, attr);
    }
    // A cursor line scrolled out of view sets no cursor, as it would land on or outside the frame.
    if (look.focused && cline >= w.lineScroll && cline < w.lineScroll + rows) {
        // Long lines are not scrolled sideways, so a cursor past the edge is held in the last text
        // column.
        c.cursorX = x + 1 + std::min(ccol, cols - 1);
        c.cursorY = y + 1 + cline - w.lineScroll;
    }
}

}  // namespace konsel
