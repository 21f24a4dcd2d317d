// Drawing a frame: the title bar, the shown window's visible rows only, the
// log pane, the help bar and any pop-up.
#include <algorithm>
#include <string>

#include "controller.hpp"
#include "text.hpp"
#include "widgets.hpp"

namespace konsel {

using gui::WidgetType;

// Paints back to front: the title, content, log pane and help bar fill their own rows, then a
// pop-up goes over them. Layout comes first because the drawing reads widget boxes and layout_.
void Controller::render(Canvas& c) {
    ensureLayout();
    c.unclip();
    c.fill(0, 0, c.width(), c.height());
    c.cursorX = c.cursorY = -1;
    drawTitle(c);
    drawContent(c);
    if (logShown()) {
        drawLog(c);
    }
    drawHelp(c);
    const int top = contentTop();
    if (c.cursorY < top || c.cursorY >= top + contentRows()) {
        c.cursorX = c.cursorY = -1;
    }
    // Drawn last so nothing paints over it; the cursor is then dropped so that none shows in a
    // field underneath.
    if (popup_.kind != PopupKind::None) {
        drawPopup(c);
        c.cursorX = c.cursorY = -1;
    }
}

// The right-hand part keeps its place and the title gets what is left, less one column between
// them. With 40 columns and "rows 1-20/55 [x]", 16 wide, the title is fitted to 23.
void Controller::drawTitle(Canvas& c) {
    c.fill(0, 0, width_, 1, " ", Reverse);
    const Widget* w = window();
    const auto wins = tree_.windows();
    std::string left = w == nullptr ? " (no window)" : " " + w->text;
    if (wins.size() > 1) {
        left += "  (" + std::to_string(wins.size()) + " windows: F3)";
    }
    std::string right;
    if (w != nullptr && layout_.height > contentRows()) {
        // scroll counts from 0 and the display from 1. The last row is held to the content height,
        // as the view can reach past the end.
        const int first = w->scroll + 1;
        const int last = std::min(layout_.height, w->scroll + contentRows());
        right = "rows " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(layout_.height) + " ";
    }
    if (w != nullptr) {
        right += "[x]";
    }
    c.text(0, 0, fitWidth(left, std::max(0, width_ - textWidth(right) - 1)), Reverse | Bold);
    c.text(std::max(0, width_ - textWidth(right)), 0, right, Reverse);
}

// Walks the window's children in the order layoutWindow placed them. The clip keeps partly
// scrolled widgets off the title, the tab bar and the log pane.
void Controller::drawContent(Canvas& c) {
    const Widget* win = window();
    if (win == nullptr) {
        return;
    }
    const int top = contentTop();
    const int rows = contentRows();
    c.clip(0, top, width_, rows);
    bool tabsDone = false;
    for (const Id kid : tree_.children(*win)) {
        const Widget* k = tree_.find(kid);
        if (k == nullptr) {
            continue;
        }
        if (k->kind != WidgetType::Tab) {
            drawNode(c, *k, true, 1);
            continue;
        }
        if (tabsDone) {
            continue;
        }
        // The first tab child draws the whole bar and the shown page; later tab children are
        // skipped, just as layoutWindow places a single page at the first tab's turn.
        tabsDone = true;
        const Id shown = tree_.shownTab(*win);
        const int barBottom = contentTop() - 1;
        // Row 0 is the title, so the bar starts at row 1. barRows counts the rule too: one row of
        // tabs gives 2, and the clip covers rows 1 and 2.
        c.clip(0, 1, width_, layout_.barRows);
        for (const Id t : tree_.children(*win)) {
            const Widget* tab = tree_.find(t);
            if (tab == nullptr || tab->kind != WidgetType::Tab || !tab->shown) {
                continue;
            }
            const Rect r = screenRect(*tab);
            // The shown tab in reverse video; the focused entry, shown or not,
            // between markers, so the two never look alike.
            std::uint8_t attr = t == shown ? (Reverse | Bold | Accent) : Plain;
            if (!tab->enabled) {
                // Replaces the shown tab's attributes instead of adding to them, so a disabled tab
                // looks the same whether shown or not.
                attr = Dim;
            }
            const bool focused = t == focus_;
            // The marker or space on each side fills the two columns layoutWindow added to the
            // text's width, so moving the focus does not shift the entries.
            c.text(r.x, r.y, std::string(focused ? "▸" : " ") + tab->text + (focused ? "◂" : " "),
                   focused ? attr | Underline : attr);
        }
        c.fill(0, barBottom, width_, 1, "─", Dim);
        // Back to the content area before the page is drawn; the page and the siblings after it
        // would otherwise be clipped to the bar.
        c.clip(0, contentTop(), width_, rows);
        if (const Widget* tab = tree_.find(shown)) {
            drawNode(c, *tab, true, 1);
        }
    }
    c.unclip();
}

// Draws a widget and everything under it. A disabled ancestor disables the whole subtree through
// the enabled argument, and the depth limit is the one layout uses, so the recursion stays
// bounded.
void Controller::drawNode(Canvas& c, const Widget& w, bool enabled, int depth) {
    if (!w.shown || w.kind == WidgetType::Window || depth > maxDepth) {
        return;
    }
    // A tab has two places on screen: its entry in the bar and its page. The page's rectangle is
    // worked out here from box and the scroll: box row 30, scrolled by 25 under a content top of
    // 3, lands on row 8.
    const Rect r = w.kind == WidgetType::Tab ? [&] {
        Rect b = w.box;
        b.y += contentTop() - window()->scroll;
        return b;
    }()
                                              : screenRect(w);
    const int top = contentTop();
    // Only what meets the visible rows is drawn; a container's box holds its children.
    if (!r.meetsRows(top, top + contentRows()) || r.w == 0) {
        // Zero width ends here as well: layout gives an empty box to the children it does not
        // place.
        return;
    }
    const bool live = enabled && w.enabled;
    if (!isContainer(w.kind)) {
        drawLeaf(c, w, r, Look{w.id == focus_, live});
        if (matches(w)) {
            // Every match underlined, the current one also in reverse video.
            c.mark(r.x, r.y, r.w, w.id == match_ ? (Underline | Reverse | Bold) : Underline);
        }
        return;
    }
    if (w.kind == WidgetType::Group) {
        const std::uint8_t attr = live ? Plain : Dim;
        c.frame(r.x, r.y, r.w, r.h, attr);
        // The title starts two columns in and leaves two at the right for the frame. "Net" takes 5
        // columns with its spaces, and group() makes such a frame at least 9 wide, so 9 - 4 is
        // just enough.
        c.text(r.x + 2, r.y, fitWidth(" " + w.text + " ", std::max(0, r.w - 4)), attr | Bold);
    }
    for (const Id kid : tree_.children(w)) {
        if (const Widget* k = tree_.find(kid)) {
            drawNode(c, *k, live, depth + 1);
        }
    }
    // After the children, because the marks change cells already drawn and a pinned header has to
    // cover the row that scrolled under it.
    if (w.kind == WidgetType::Grid) {
        drawGridMarks(c, w, r, live);
    }
}

void Controller::drawGridMarks(Canvas& c, const Widget& grid, Rect r, bool live) {
    // The focused widget's row, across the grid, as a list highlights it.
    if (const Widget* f = tree_.find(focus_); f != nullptr && f->parent == grid.id && focus_ != 0) {
        // Reached only for a direct child of this grid; focus on a widget nested in a box inside a
        // cell does not highlight the row.
        const Rect fr = screenRect(*f);
        for (int y = fr.y; y < fr.y + fr.h; ++y) {
            c.mark(r.x, y, r.w, Reverse);
        }
        for (int y = fr.y; y < fr.y + fr.h; ++y) {
            c.mark(fr.x, y, fr.w, Bold | Underline);
        }
    }
    if (grid.headerRow < 0) {
        return;
    }
    const int top = contentTop();
    // Pins the header only while the grid still covers the top content row and the one below it.
    // With top 3 and the grid starting at row -2, a height of 6 ends on row 3 and is not pinned; 7
    // reaches row 4 and is.
    const bool scrolledPast = r.y < top && r.y + r.h > top + 1;
    if (scrolledPast) {
        // Clears the record that scrolled onto this row, which would otherwise show between the
        // header labels.
        c.fill(r.x, top, r.w, 1);
    }
    for (const Id kid : tree_.children(grid)) {
        const Widget* k = tree_.find(kid);
        if (k == nullptr || !k->shown || std::max<std::int64_t>(1, k->AtH) != grid.headerRow) {
            continue;
        }
        // The cell passed the same clamp to row 1 that grid() used when it chose headerRow, so a
        // label placed at row 0 still counts as part of the header.
        Rect at = screenRect(*k);
        if (scrolledPast) {
            // Kept on the first content row while the rows scroll under it.
            at.y = top;
            drawLeaf(c, *k, at, Look{false, live});
        }
        c.mark(at.x, at.y, at.w, Bold | Accent);
    }
    if (scrolledPast) {
        c.mark(r.x, top, r.w, Underline);
    }
}

namespace {

// A log line that reports a failure, to stand out in the pane.
bool looksLikeError(std::string_view line) {
    std::string low(line);
    for (char& ch : low) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    // A word counts anywhere in the line, so "Failed to open" is caught by "fail" once lowered.
    for (const char* word : {"error", "fail", "fatal", "cannot", "refused"}) {
        if (low.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Controller::drawLog(Canvas& c) {
    const int top = logTop();
    const int rows = logRows();
    const std::string rule = "── log (F4 hide, F6/F7 scroll) ";
    c.fill(0, top - 1, width_, 1, "─", Dim);
    c.text(0, top - 1, fitWidth(rule, width_), Dim);
    const int total = static_cast<int>(log_.size());
    const int back = std::clamp(logBack_, 0, std::max(0, total - rows));
    const int first = std::max(0, total - rows - back);
    for (int i = 0; i < rows && first + i < total; ++i) {
        const std::string& line = log_.line(static_cast<std::size_t>(first + i));
        c.text(0, top + i, fitWidth(line, width_), looksLikeError(line) ? Alert : Plain);
    }
    if (back > 0) {
        const std::string more = " " + std::to_string(back) + " newer lines below ";
        c.text(std::max(0, width_ - textWidth(more)), top - 1, more, Reverse);
    }
}

// Builds the bar with the key hints at the left and right at the far edge. Hints give way before
// the right text is cut.
std::string helpBar(int width, const std::string& right) {
    std::vector<bool> kept(std::size(helpKeys), true);
    auto left = [&] {
        std::string out;
        for (std::size_t i = 0; i < std::size(helpKeys); ++i) {
            if (kept[i]) {
                out += (out.empty() ? "" : "  ") + std::string(helpKeys[i].text);
            }
        }
        return out;
    };
    const int rw = textWidth(right);
    // Each pass removes every hint of one rank, lowest first, until both parts and a space fit.
    // Hints ranked outside 1 to 9 are kept at any width.
    for (int rank = 1; textWidth(left()) + rw + 1 > width && rank < 10; ++rank) {
        for (std::size_t i = 0; i < std::size(helpKeys); ++i) {
            if (helpKeys[i].drop == rank) {
                kept[i] = false;
            }
        }
    }
    const std::string l = left();
    const int room = width - textWidth(l) - 1;
    // Not even one column is free beside the hints, so the right text is left out.
    if (room < 1) {
        return fitWidth(l, width);
    }
    const std::string r = cutToWidth(right, room);
    // The padding is at least one space, since r was cut to room. With width 80, hints of 50 and a
    // right text of 40, room is 29 and one space remains.
    return l + std::string(static_cast<std::size_t>(width - textWidth(l) - textWidth(r)), ' ') + r;
}

std::string Controller::focusText() {
    // Id 0 is the root: never focusable, so it means no focus.
    const Widget* w = focus_ != 0 ? tree_.find(focus_) : nullptr;
    if (w == nullptr) {
        return {};
    }
    const Widget* grid = tree_.find(w->parent);
    if (grid != nullptr && grid->kind == WidgetType::Grid) {
        // A value of the focused row cut on screen is shown whole here.
        for (const Id kid : tree_.children(*grid)) {
            const Widget* k = tree_.find(kid);
            // Layout may make a label's box narrower than its text, as when a 30-column label sits
            // in a column cut to 12. The first such label in the row is returned in place of the
            // widget's own description.
            if (k != nullptr && k->kind == WidgetType::Label && k->AtH == w->AtH && k->shown &&
                textWidth(k->text) > k->box.w && k->box.w > 0) {
                return " " + k->text + " ";
            }
        }
    }
    // Named by what the user reads: its own text, or the label before it in
    // its grid row; the program's name for it only when there is neither.
    std::string label;
    switch (w->kind) {
        case WidgetType::Button:
        case WidgetType::Checkbox:
        case WidgetType::Tab:
            label = w->text;
            break;
        default:
            if (grid != nullptr && grid->kind == WidgetType::Grid) {
                // Looks one column to the left in the same row: a field in column 2 is named by
                // the label in column 1.
                for (const Id kid : tree_.children(*grid)) {
                    const Widget* k = tree_.find(kid);
                    if (k != nullptr && k->kind == WidgetType::Label && k->AtH == w->AtH &&
                        k->AtW == w->AtW - 1) {
                        label = k->text;
                    }
                }
            }
            break;
    }
    // The bar is a single row, so a label with a line break gives way to the name too.
    if (label.empty() || label.find('\n') != std::string::npos) {
        label = w->name;
    }
    return " " + std::string(gui::String(w->kind)) + ": " + label + " ";
}

void Controller::drawHelp(Canvas& c) {
    const int y = height_ - 1;
    c.fill(0, y, width_, 1, " ", Reverse);
    // While a search is being typed its prompt takes the whole row, and neither hints nor focus
    // text are drawn.
    if (typingSearch_) {
        c.text(0, y, fitWidth("/" + search_, width_), Reverse | Bold);
        c.cursorX = std::min(width_ - 1, 1 + textWidth(search_));
        c.cursorY = y;
        return;
    }
    std::string right = focusText();
    if (!search_.empty()) {
        right = " /" + search_ + (match_ == 0 ? " (not found)" : "") + " n/N " + right;
    }
    const std::string bar = helpBar(width_, right);
    c.text(0, y, bar, Reverse);
    const int rw = std::min(textWidth(right), width_);
    c.mark(width_ - rw, y, rw, Bold);
}

Rect Controller::popupRect() {
    if (popup_.kind == PopupKind::Windows) {
        const auto wins = tree_.windows();
        int w = textWidth(" windows ") + 2;
        for (const Id id : wins) {
            // Four extra columns: the frame and one space on each side, which drawPopup leaves out
            // again when it fits the text.
            w = std::max(w, textWidth(tree_.find(id)->text) + 4);
        }
        // Two rows are for the frame. On a 24-row screen 30 windows get a height of 22, so 20
        // names are visible and the rest are reached through popup_.first.
        const int h = std::min<int>(static_cast<int>(wins.size()) + 2, std::max(3, height_ - 2));
        w = std::min(w, width_);
        return {std::max(0, (width_ - w) / 2), std::max(0, (height_ - h) / 2), w, h};
    }
    const Widget* w = tree_.find(popup_.widget);
    if (w == nullptr) {
        return {};
    }
    const Rect field = screenRect(*w);
    // Passing height_ - 1 as the screen height keeps the help bar's row out of the space offered
    // to the list.
    Rect r = choiceListRect(*w, field.x, field.y, width_, height_ - 1);
    if (popup_.top < 0) {
        // A negative top means the list has no position yet. This call records it, so later calls
        // keep the list on the same row even if its size changes.
        popup_.top = r.y;
    } else if (r.y != popup_.top) {
        // A list that opened upwards and has grown: it grows down over its
        // field instead, and scrolls where the screen ends.
        r.h = std::min(r.h, height_ - 1 - popup_.top);
        // With 24 rows and a recorded top of 18, a list wanting 8 rows has just been cut to 5,
        // rows 18 to 22, leaving row 23 to the help bar.
        r.y = popup_.top;
    }
    return r;
}

void Controller::drawPopup(Canvas& c) {
    const Rect r = popupRect();
    if (popup_.kind == PopupKind::Choices) {
        if (const Widget* w = tree_.find(popup_.widget)) {
            drawChoiceList(c, *w, r, popup_.selected, popup_.first);
        }
        return;
    }
    const auto wins = tree_.windows();
    c.fill(r.x, r.y, r.w, r.h);
    c.frame(r.x, r.y, r.w, r.h, Bold);
    c.text(r.x + 1, r.y, " windows ", Bold);
    // Only the rows inside the frame are walked; popup_.first is the index of the window name on
    // the first of them.
    for (int row = 0; row < r.h - 2; ++row) {
        const int i = popup_.first + row;
        if (i >= static_cast<int>(wins.size())) {
            break;
        }
        const std::uint8_t attr = i == popup_.selected ? Reverse : Plain;
        // Fills the full inner width first, so the selected entry shows as an unbroken bar and not
        // just behind its text.
        c.fill(r.x + 1, r.y + 1 + row, r.w - 2, 1, " ", attr);
        c.text(r.x + 2, r.y + 1 + row, fitWidth(tree_.find(wins[static_cast<std::size_t>(i)])->text, r.w - 4),
               attr);
    }
}

}  // namespace konsel
