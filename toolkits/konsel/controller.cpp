// The controller's state: the shown window, focus and scrolling.
#include "controller.hpp"

#include <algorithm>

#include "widgets.hpp"

namespace konsel {

using gui::WidgetType;

// The value goes in B, I or S by kind; the widget's text stays out (a password
// entry's SetText puts its value there too).
gui::Action userEvent(const Widget& w) {
    const bool pressed = w.kind == WidgetType::Window || w.kind == WidgetType::Button;
    gui::Action ev = gui::eventAbout(w, pressed ? gui::ActionType::User : gui::ActionType::Set);
    ev.B = w.B;
    ev.I = w.I;
    ev.S = w.S;
    ev.X = w.X;
    ev.Y = w.Y;
    return ev;
}

void Controller::resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    popup_.top = -1;  // placed again for the new size
    stale_ = true;
}

Widget* Controller::window() { return tree_.find(tree_.currentWindow()); }

bool Controller::logShown() const {
    if (logHidden_) {
        return false;
    }
    // The program shows and hides the pane through its "stdout" widget.
    if (const Widget* root = tree_.find(0)) {
        for (const Id kid : tree_.children(*root)) {
            const Widget* k = tree_.find(kid);
            if (k != nullptr && k->kind == WidgetType::Stdout) {
                return k->shown;
            }
        }
    }
    return true;
}

int Controller::logRows() const { return std::clamp(height_ / 5, 3, 8); }

int Controller::contentRows() const {
    int rows = height_ - 2 - layout_.barRows;  // the title bar, the tab bar and the help bar
    if (logShown()) {
        rows -= logRows() + 1;
    }
    return std::max(rows, 1);
}

int Controller::logTop() const { return contentTop() + contentRows() + 1; }

void Controller::syncWindow() {
    const Id current = tree_.currentWindow();
    if (current == shownWindow_) {
        return;
    }
    if (Widget* old = tree_.find(shownWindow_)) {
        old->focus = focus_;
    }
    shownWindow_ = current;
    popup_ = {};
    const Widget* w = tree_.find(current);
    focus_ = w != nullptr ? w->focus : 0;
    focusMoved_ = focus_ != 0;
    stale_ = true;
}

void Controller::ensureLayout() {
    syncWindow();
    Widget* w = window();
    if (!stale_ && laidWindow_ == shownWindow_) {
        return;
    }
    stale_ = false;
    laidWindow_ = shownWindow_;
    if (w == nullptr) {
        layout_ = {};
        focus_ = 0;
        return;
    }
    // Text boxes grow with the terminal: a fifth of the rows the window gets
    // (a dialog with two of them still fits 120x40).
    layout_ = layoutWindow(tree_, *w, width_, std::max(textBoxRows, contentRows() / 5));
    w->scroll = std::clamp(w->scroll, 0, std::max(0, layout_.height - contentRows()));
    const auto& order = layout_.focusOrder;
    const Widget* f = tree_.find(focus_);
    // Until the user moves it, the focus waits in a tab's bar only while the
    // content has nothing to focus: Tab enters the content first.
    const bool parked = f != nullptr && f->kind == WidgetType::Tab && !focusMoved_ && !order.empty() &&
                        tree_.find(order.front())->kind != WidgetType::Tab;
    if (parked || std::find(order.begin(), order.end(), focus_) == order.end()) {
        focus_ = order.empty() ? 0 : order.front();
        // Only a focus lost to a change moves the view; the first one does not.
    }
    if (popup_.kind == PopupKind::Choices && tree_.find(popup_.widget) == nullptr) {
        popup_ = {};
    }
}

const WindowLayout& Controller::layout() {
    ensureLayout();
    return layout_;
}

int Controller::scroll() {
    ensureLayout();
    const Widget* w = window();
    return w == nullptr ? 0 : w->scroll;
}

void Controller::focusOn(Id id) {
    ensureLayout();
    const auto& order = layout_.focusOrder;
    if (std::find(order.begin(), order.end(), id) == order.end()) {
        return;
    }
    focus_ = id;
    focusMoved_ = true;
    ensureVisible(id);
}

void Controller::moveFocus(int step) {
    const auto& order = layout_.focusOrder;
    if (order.empty()) {
        return;
    }
    const auto it = std::find(order.begin(), order.end(), focus_);
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t i = it == order.end() ? (step > 0 ? -1 : 0) : it - order.begin();
    i = ((i + step) % n + n) % n;
    focus_ = order[static_cast<std::size_t>(i)];
    focusMoved_ = true;
    ensureVisible(focus_);
}

void Controller::ensureVisible(Id id) {
    Widget* win = window();
    const Widget* w = tree_.find(id);
    if (win == nullptr || w == nullptr) {
        return;
    }
    if (w->kind == WidgetType::Tab) {
        return;  // the tab bar never scrolls
    }
    const Rect r = w->box;
    const int rows = contentRows();
    const int above = headerAbove(*w);
    if (r.y + r.h > win->scroll + rows) {
        win->scroll = r.y + r.h - rows;
    }
    if (r.y - above < win->scroll) {
        win->scroll = r.y - above;
    }
    win->scroll = std::clamp(win->scroll, 0, std::max(0, layout_.height - rows));
}

int Controller::headerAbove(const Widget& w) const {
    // A row of a grid with a header must not hide under the header kept on screen.
    const Widget* grid = tree_.find(w.parent);
    return grid != nullptr && grid->kind == WidgetType::Grid && grid->headerRow >= 0 &&
                   std::max<std::int64_t>(1, w.AtH) != grid->headerRow
               ? 1
               : 0;
}

void Controller::scrollBy(int rows) {
    Widget* win = window();
    if (win == nullptr) {
        return;
    }
    win->scroll = std::clamp(win->scroll + rows, 0, std::max(0, layout_.height - contentRows()));
}

void Controller::focusFirstVisible() {
    Widget* win = window();
    if (win == nullptr) {
        return;
    }
    const int top = win->scroll;
    const int bottom = top + contentRows();
    auto visible = [&](Id id) {
        const Widget* w = tree_.find(id);
        return w->kind == WidgetType::Tab ||
               (w->box.y >= top + (w->box.y > 0 ? headerAbove(*w) : 0) && w->box.y + w->box.h <= bottom);
    };
    if (focus_ != 0 && visible(focus_)) {
        return;
    }
    for (const Id id : layout_.focusOrder) {
        if (visible(id)) {
            focus_ = id;
            return;
        }
    }
}

Rect Controller::screenRect(const Widget& w) {
    if (w.kind == WidgetType::Tab) {
        Rect r = w.header;
        r.y += 1;  // under the title bar, never scrolled
        return r;
    }
    Rect r = w.box;
    const Widget* win = window();
    r.y += contentTop() - (win == nullptr ? 0 : win->scroll);
    if (w.margin && w.kind != WidgetType::Tab) {
        r = {r.x + 1, r.y + 1, std::max(0, r.w - 2), std::max(0, r.h - 2)};
    }
    return r;
}

}  // namespace konsel
