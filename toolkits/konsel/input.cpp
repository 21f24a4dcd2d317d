// Keys and mouse clicks: what they change on the screen and which user
// events they send. A change made by a record never comes through here, so
// it sends nothing back.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controller.hpp"
#include "editor.hpp"
#include "text.hpp"
#include "widgets.hpp"

namespace konsel {

using gui::WidgetType;

namespace {

gui::Action plain(gui::ActionType type) {
    gui::Action a;
    a.ActionType = type;
    return a;
}

bool isSpace(Key k) { return k.code == KeyCode::Char && k.ch == U' '; }

}  // namespace

// Offers the key to one stage after another until one takes it: an open popup, the search, the
// keys that work everywhere, the focused widget, and last the moves between widgets. The layout is
// refreshed first because paging and scrolling read widget boxes. The returned events may be
// empty, as moves, scrolling and searching send nothing.
std::vector<gui::Action> Controller::key(Key k) {
    std::vector<gui::Action> out;
    ensureLayout();
    if (popup_.kind != PopupKind::None) {
        popupKey(k, out);
        return out;
    }
    if (searchKey(k)) {
        return out;
    }
    switch (k.code) {
        case KeyCode::Quit:
            out.push_back(plain(gui::ActionType::UserQuit));
            return out;
        case KeyCode::Debug:
            out.push_back(plain(gui::ActionType::EnableDebug));
            return out;
        case KeyCode::Windows:
            openWindows();
            return out;
        case KeyCode::ToggleLog:
            logHidden_ = !logHidden_;
            stale_ = true;
            return out;
        case KeyCode::LogUp:
            // A page keeps one row of the previous one in view, and the oldest entry stops at the
            // top of the log: with 100 entries and 10 rows, logBack_ goes 9, 18, 27 and so on up
            // to 90.
            logBack_ = std::min<int>(logBack_ + logRows() - 1,
                                     std::max<int>(0, static_cast<int>(log_.size()) - logRows()));
            return out;
        case KeyCode::LogDown:
            logBack_ = std::max(0, logBack_ - (logRows() - 1));
            return out;
        case KeyCode::Close:
            closeWindow(out);
            return out;
        case KeyCode::TabNumber:
            // For this key, ch carries the tab's number itself, counted from 1, not a character.
            if (Widget* tab = numberedTab(static_cast<int>(k.ch))) {
                selectTab(*tab);
            }
            return out;
        case KeyCode::Escape:
            // A dialog closes as with F8; the main window stays.
            if (const Widget* w = window();
                w != nullptr && tree_.windows().size() > 1 && w->id != tree_.windows().front()) {
                closeWindow(out);
            }
            return out;
        case KeyCode::PageUp:
        case KeyCode::PageDown: {
            const int sign = k.code == KeyCode::PageUp ? -1 : 1;
            // A focused multi-line box scrolls its own text; at its end the
            // page scrolls on, so paging never stops at a box it reached.
            if (Widget* f = tree_.find(focus_); f != nullptr) {
                const int before = f->lineScroll;
                // scrollBox also returns true for a multi-line box that could not move, so the old
                // lineScroll is compared to notice its end. A box 10 rows high shows 8 lines and
                // moves by 7, which keeps one line in view.
                if (scrollBox(*f, sign * std::max(1, f->box.h - 3)) && f->lineScroll != before) {
                    return out;
                }
            }
            scrollBy(sign * (contentRows() - 1));
            focusFirstVisible();
            return out;
        }
        default:
            break;
    }
    // The focused widget gets the key before it can move the focus. A false from its handler lets
    // the key go on to the second switch, which is how Up on the first line of a text box reaches
    // the widget before it. With nothing focused, w is null and only the focus moves still work.
    Widget* w = tree_.find(focus_);
    if (w != nullptr) {
        switch (w->kind) {
            case WidgetType::Textbox:
            case WidgetType::Combobox:
                if (editKey(*w, k, out)) {
                    return out;
                }
                break;
            case WidgetType::Slider:
            case WidgetType::Spinner:
                if (numberKey(*w, k, out)) {
                    return out;
                }
                break;
            case WidgetType::Tab:
                if (tabKey(*w, k)) {
                    return out;
                }
                break;
            default:
                break;
        }
    }
    switch (k.code) {
        case KeyCode::Tab:
        case KeyCode::Down:
        case KeyCode::Right:
            moveFocus(1);
            break;
        case KeyCode::BackTab:
        case KeyCode::Up:
        case KeyCode::Left:
            moveFocus(-1);
            break;
        case KeyCode::Enter:
            if (w != nullptr) {
                press(*w, out);
            }
            break;
        default:
            if (isSpace(k) && w != nullptr) {
                press(*w, out);
            }
            break;
    }
    return out;
}

namespace {

// Folds ASCII letters only. The bytes of longer UTF-8 characters lie outside 'A' to 'Z' and pass
// unchanged, so the text stays valid but accented capitals do not match their small forms.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool editable(const Widget* w) {
    return w != nullptr && (w->kind == WidgetType::Textbox || w->kind == WidgetType::Combobox);
}

}  // namespace

// Returns whether the search used the key. While a search is being typed it swallows every key but
// Quit, so Close or PageDown do nothing until Enter or Escape ends the typing. At other times it
// takes only '/', and n or N once there is a search text.
bool Controller::searchKey(Key k) {
    if (typingSearch_) {
        switch (k.code) {
            case KeyCode::Char:
                if (k.ch >= 0x20 && k.ch != 0x7F) {
                    appendUtf8(search_, k.ch);
                }
                return true;
            case KeyCode::Backspace:
                // erase with one argument drops everything from that offset on, so the last
                // character goes whole, however many bytes it has.
                search_.erase(prevChar(search_, search_.size()));
                return true;
            case KeyCode::Enter:
                typingSearch_ = false;
                // Forgetting the previous match makes a new search begin at the top of the view
                // instead of after the old one.
                match_ = 0;
                findNext(1);
                return true;
            case KeyCode::Escape:
                typingSearch_ = false;
                search_.clear();
                match_ = 0;
                return true;
            case KeyCode::Quit:
                return false;
            default:
                return true;
        }
    }
    // Typed into an entry, these are text, not commands.
    if (k.code != KeyCode::Char || editable(tree_.find(focus_))) {
        return false;
    }
    if (k.ch == U'/') {
        typingSearch_ = true;
        search_.clear();
        return true;
    }
    if ((k.ch == U'n' || k.ch == U'N') && !search_.empty()) {
        findNext(k.ch == U'n' ? 1 : -1);
        return true;
    }
    return false;
}

// Widgets without width and containers cannot match. An empty search text is refused first, since
// find would report it in every string.
bool Controller::matches(const Widget& w) const {
    if (search_.empty() || w.box.w == 0 || isContainer(w.kind)) {
        return false;
    }
    // Text boxes and widgets with choices are searched by their current value, the others by their
    // text.
    const std::string& shown = w.kind == WidgetType::Textbox || hasChoices(w.kind) ? w.S : w.text;
    // A search that hit a password would tell the user something about the hidden value, so these
    // widgets are passed over.
    if (w.password) {
        return false;
    }
    return lower(shown).find(lower(search_)) != std::string::npos;
}

void Controller::findNext(int step) {
    Widget* win = window();
    if (win == nullptr) {
        return;
    }
    // Every widget laid out in the view, in reading order.
    std::vector<const Widget*> found;
    // A depth-first walk with its own stack. The order it visits widgets in does not matter,
    // because the matches are sorted by position afterwards. A widget that is not shown is skipped
    // before its children are pushed, which leaves out everything below it.
    std::vector<Id> stack{win->id};
    while (!stack.empty()) {
        const Widget* w = tree_.find(stack.back());
        stack.pop_back();
        if (w == nullptr || !w->shown) {
            continue;
        }
        // Only the shown tab is searched. The others drop out with their contents, and their own
        // labels cannot match either.
        if (w->kind == WidgetType::Tab && w->id != tree_.shownTab(*win)) {
            continue;
        }
        if (matches(*w)) {
            found.push_back(w);
        }
        for (const Id kid : tree_.children(*w)) {
            stack.push_back(kid);
        }
    }
    if (found.empty()) {
        match_ = 0;
        return;
    }
    std::sort(found.begin(), found.end(), [](const Widget* a, const Widget* b) {
        return std::pair{a->box.y, a->box.x} < std::pair{b->box.y, b->box.x};
    });
    // From the current match, or from the top of the view.
    const Widget* cur = tree_.find(match_);
    // Column -1 sorts before a widget at column 0 of the top visible row, so that row still counts
    // as ahead. With scroll at 20 and matches on rows 5, 20 and 31, a first step forward finds row
    // 20 and a first step back finds row 5.
    const std::pair here = cur != nullptr ? std::pair{cur->box.y, cur->box.x} : std::pair{win->scroll, -1};
    const Widget* next = nullptr;
    if (step > 0) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const Widget* w) {
            // The strict comparison passes over the current match. If it is the only one, the
            // search runs off the end and wraps back to it.
            return std::pair{w->box.y, w->box.x} > here;
        });
        next = it != found.end() ? *it : found.front();  // wraps round, as less does
    } else {
        const auto it = std::find_if(found.rbegin(), found.rend(), [&](const Widget* w) {
            return std::pair{w->box.y, w->box.x} < here;
        });
        next = it != found.rend() ? *it : found.back();
    }
    match_ = next->id;
    // A match that cannot take the focus is only scrolled into view. Once the focus is on an
    // entry, a further n or N is typed into it, because searchKey leaves characters to entries.
    if (focusable(next->kind) && next->enabled) {
        focusOn(next->id);
    } else {
        ensureVisible(next->id);
    }
}

// Returns whether w is a multi-line text box, not whether it moved; X == 1 marks a single-line
// one. Two rows of the box are not text, so 20 lines in a box 10 rows high allow a lineScroll from
// 0 to 12.
bool Controller::scrollBox(Widget& w, int lines) {
    if (w.kind != WidgetType::Textbox || w.X == 1) {
        return false;
    }
    const int total = static_cast<int>(splitLines(w.S).size());
    w.lineScroll = std::clamp(w.lineScroll + lines, 0, std::max(0, total - std::max(1, w.box.h - 2)));
    return true;
}

// What Enter, Space or a click does to a widget. A checkbox flips before its event is built, so
// the event is made from the new state. Opening a list or choosing a tab sends no event, and kinds
// not named here ignore the press.
void Controller::press(Widget& w, std::vector<gui::Action>& out) {
    switch (w.kind) {
        case WidgetType::Button:
            out.push_back(userEvent(w));
            return;
        case WidgetType::Checkbox:
            w.B = !w.B;
            out.push_back(userEvent(w));
            return;
        case WidgetType::Dropdown:
        case WidgetType::Combobox:
            openChoices(w);
            return;
        case WidgetType::Tab:
            selectTab(w);
            return;
        default:
            return;
    }
}

// Returns whether the key was used up, which is also true when it changed nothing, such as
// Backspace at the start of the text. False hands the key back to key() for moving the focus. An
// event goes out only when the text changed, not for cursor moves.
bool Controller::editKey(Widget& w, Key k, std::vector<gui::Action>& out) {
    const bool multi = w.kind == WidgetType::Textbox && w.X != 1;
    bool changed = false;
    switch (k.code) {
        case KeyCode::Char:
            if (k.ch < 0x20 || k.ch == 0x7F) {
                return true;
            }
            insertChar(w.S, w.cursor, k.ch);
            changed = true;
            break;
        case KeyCode::Enter:
            if (w.kind == WidgetType::Combobox) {
                openChoices(w);
                return true;
            }
            if (!multi) {
                // A single-line box has no use for a line break, so Enter goes on to the next
                // widget as Tab does.
                moveFocus(1);
                return true;
            }
            insertChar(w.S, w.cursor, U'\n');
            changed = true;
            break;
        case KeyCode::Backspace:
            changed = eraseBefore(w.S, w.cursor);
            break;
        case KeyCode::Delete:
            changed = eraseAt(w.S, w.cursor);
            break;
        case KeyCode::Left:
            moveLeft(w.S, w.cursor);
            break;
        case KeyCode::Right:
            moveRight(w.S, w.cursor);
            break;
        case KeyCode::Home:
            lineStart(w.S, w.cursor);
            break;
        case KeyCode::End:
            lineEnd(w.S, w.cursor);
            break;
        case KeyCode::Up:
            // In a single-line box, or on the first line of a larger one, Up is not used here and
            // moves the focus instead. Down does the same on the last line.
            if (!multi || !lineUp(w.S, w.cursor)) {
                return false;
            }
            break;
        case KeyCode::Down:
            if (!multi || !lineDown(w.S, w.cursor)) {
                return false;
            }
            break;
        default:
            return false;
    }
    if (multi) {
        int line = 0;
        int column = 0;
        cursorPlace(w, line, column);
        w.lineScroll = std::clamp(w.lineScroll, line - std::max(1, w.box.h - 2) + 1, line);
    }
    if (changed) {
        out.push_back(userEvent(w));
    }
    return true;
}

// Changes the number by one or sends it to an end of its range; X and Y may hold the two ends in
// either order. It starts from the clamped value, so a stored 15 in a range of 0 to 10 becomes 9
// on Left. At a limit nothing changes and no event is sent. Up and Down are not used, so they
// still move the focus.
bool Controller::numberKey(Widget& w, Key k, std::vector<gui::Action>& out) {
    std::int64_t v = clampToRange(w, w.I);
    switch (k.code) {
        case KeyCode::Left:
            --v;
            break;
        case KeyCode::Right:
            ++v;
            break;
        case KeyCode::Home:
            v = std::min(w.X, w.Y);
            break;
        case KeyCode::End:
            v = std::max(w.X, w.Y);
            break;
        case KeyCode::Char:
            if (k.ch == U'-') {
                --v;
            } else if (k.ch == U'+') {
                ++v;
            } else {
                // Other characters are swallowed. A space goes back to key(), where press does
                // nothing for these kinds.
                return k.ch != U' ';
            }
            break;
        default:
            return false;
    }
    v = clampToRange(w, v);
    if (v != w.I) {
        w.I = v;
        out.push_back(userEvent(w));
    }
    return true;
}

// Left and Right go round the window's tabs that are shown and enabled, while other keys are left
// to key(). If the tab itself is not among those, the key is used up without effect.
bool Controller::tabKey(Widget& tab, Key k) {
    if (k.code != KeyCode::Left && k.code != KeyCode::Right) {
        return false;
    }
    Widget* win = tree_.find(tab.parent);
    if (win == nullptr) {
        return true;
    }
    std::vector<Id> tabs;
    for (const Id kid : tree_.children(*win)) {
        const Widget* t = tree_.find(kid);
        if (t != nullptr && t->kind == WidgetType::Tab && t->shown && t->enabled) {
            tabs.push_back(kid);
        }
    }
    const auto it = std::find(tabs.begin(), tabs.end(), tab.id);
    if (it == tabs.end()) {
        return true;
    }
    const auto n = static_cast<std::ptrdiff_t>(tabs.size());
    // Adding n keeps the left side of % from going negative. With three tabs, Left on the first
    // gives (0 - 1 + 3) % 3 = 2, the last one, and Right on the last gives 6 % 3 = 0.
    const std::ptrdiff_t i = ((it - tabs.begin()) + (k.code == KeyCode::Right ? 1 : -1) + n) % n;
    Widget* next = tree_.find(tabs[static_cast<std::size_t>(i)]);
    selectTab(*next);
    return true;
}

Widget* Controller::numberedTab(int n) {
    Widget* win = window();
    if (win == nullptr) {
        return nullptr;
    }
    for (const Id kid : tree_.children(*win)) {
        Widget* t = tree_.find(kid);
        // --n comes last in the condition, so a hidden or disabled tab uses up no number: if the
        // second of three tabs is disabled, 2 picks the third. An n below 1 finds nothing.
        if (t != nullptr && t->kind == WidgetType::Tab && t->shown && t->enabled && --n == 0) {
            return t;
        }
    }
    return nullptr;
}

void Controller::selectTab(Widget& tab) {
    Widget* win = tree_.find(tab.parent);
    if (win == nullptr) {
        return;
    }
    // Choosing the tab already on view keeps its scroll position. For a new one the layout must be
    // redone at once, because ensureVisible below needs the boxes of the new contents.
    if (win->currentTab != tab.id) {
        win->currentTab = tab.id;
        win->scroll = 0;
        stale_ = true;
        ensureLayout();
    }
    focus_ = tab.id;
    focusMoved_ = true;
    ensureVisible(tab.id);
}

// The popup remembers the widget by id and not by pointer, so popupKey and pick look it up again
// and cope if it is gone. The list opens on the current value, or on the first choice when a typed
// value is not in the list.
void Controller::openChoices(Widget& w) {
    popup_ = {PopupKind::Choices, w.id, 0, 0};
    const auto pos = std::find(w.choices.begin(), w.choices.end(), w.S);
    popup_.selected = pos == w.choices.end() ? 0 : static_cast<int>(pos - w.choices.begin());
}

void Controller::openWindows() {
    const auto wins = tree_.windows();
    const auto pos = std::find(wins.begin(), wins.end(), tree_.currentWindow());
    popup_ = {PopupKind::Windows, 0, pos == wins.end() ? 0 : static_cast<int>(pos - wins.begin()), 0};
}

// While a popup is open it receives every key, and those it has no use for are dropped. The moves
// change selected without checking it; the clamps at the end bring it back into the list, so it
// stops at either end and does not wrap. If the widget is gone, count stays 0 and selected ends at
// 0.
void Controller::popupKey(Key k, std::vector<gui::Action>& out) {
    int count = 0;
    if (popup_.kind == PopupKind::Windows) {
        count = static_cast<int>(tree_.windows().size());
    } else if (const Widget* w = tree_.find(popup_.widget)) {
        count = static_cast<int>(w->choices.size());
    }
    const int page = std::max(1, popupRect().h - 2);
    switch (k.code) {
        case KeyCode::Up:
        case KeyCode::Left:
        case KeyCode::BackTab:
            --popup_.selected;
            break;
        case KeyCode::Down:
        case KeyCode::Right:
        case KeyCode::Tab:
            ++popup_.selected;
            break;
        case KeyCode::PageUp:
            popup_.selected -= page;
            break;
        case KeyCode::PageDown:
            popup_.selected += page;
            break;
        case KeyCode::Home:
            popup_.selected = 0;
            break;
        case KeyCode::End:
            popup_.selected = count - 1;
            break;
        case KeyCode::Enter:
            pick(out);
            return;
        case KeyCode::Escape:
        case KeyCode::Windows:
            popup_ = {};
            return;
        case KeyCode::Quit:
            popup_ = {};
            out.push_back(plain(gui::ActionType::UserQuit));
            return;
        default:
            if (isSpace(k)) {
                pick(out);
            }
            return;
    }
    popup_.selected = std::clamp(popup_.selected, 0, std::max(0, count - 1));
    // Moves the first visible row just enough to show the selection: with a page of 5, first at 0
    // and selected at 7, first becomes 3 and rows 3 to 7 show.
    popup_.first = std::clamp(popup_.first, std::max(0, popup_.selected - page + 1), popup_.selected);
}

// Takes a copy and closes the popup first, so it is closed on every way out. The index is checked
// against the list as it is now, which may be shorter than when the popup opened. Picking a window
// sends no event.
void Controller::pick(std::vector<gui::Action>& out) {
    const Popup p = popup_;
    popup_ = {};
    if (p.kind == PopupKind::Windows) {
        const auto wins = tree_.windows();
        if (p.selected >= 0 && p.selected < static_cast<int>(wins.size())) {
            tree_.showWindow(wins[static_cast<std::size_t>(p.selected)]);
        }
        return;
    }
    Widget* w = tree_.find(p.widget);
    if (w == nullptr || p.selected < 0 || p.selected >= static_cast<int>(w->choices.size())) {
        return;
    }
    w->S = w->choices[static_cast<std::size_t>(p.selected)];
    // The old offset belonged to the old text, so the cursor goes to the end of the new one.
    w->cursor = w->S.size();
    stale_ = true;  // a longer value may widen the field
    // Sent even when the choice equals the value already there.
    out.push_back(userEvent(*w));
}

void Controller::closeWindow(std::vector<gui::Action>& out) {
    Widget* w = window();
    if (w == nullptr) {
        return;
    }
    // The program decides what closing means; konsel only hides it.
    out.push_back(userEvent(*w));
    // Comes after userEvent, so the event is made while the window is still open.
    tree_.closeWindow(w->id);
}

// The wheel is handled first and scrolls what lies under the pointer: the log, a text box or else
// the page. A release goes to an open popup, then to the title row, then to the first widget in
// focus order whose box holds the pointer.
std::vector<gui::Action> Controller::mouse(Mouse m) {
    std::vector<gui::Action> out;
    ensureLayout();
    if (m.kind == MouseKind::WheelUp || m.kind == MouseKind::WheelDown) {
        const int step = m.kind == MouseKind::WheelUp ? -3 : 3;
        if (logShown() && m.y >= logTop() && m.y < height_ - 1) {
            logBack_ =
                std::clamp(logBack_ - step, 0, std::max<int>(0, static_cast<int>(log_.size()) - logRows()));
            return out;
        }
        // The wheel over a text box scrolls that box, not the page.
        for (const Id id : layout_.focusOrder) {
            Widget* w = tree_.find(id);
            // A multi-line box keeps the wheel even at its end, unlike PageUp and PageDown, which
            // then go on to the page.
            if (m.y >= contentTop() && screenRect(*w).contains(m.x, m.y) && scrollBox(*w, step)) {
                return out;
            }
        }
        scrollBy(step);
        return out;
    }
    // Everything acts on release, so no release is left for the shell after an exit.
    if (m.kind != MouseKind::Release) {
        return out;
    }
    if (popup_.kind != PopupKind::None) {
        const Rect r = popupRect();
        // The first and last rows of the popup are not entries. With r.y at 5 and first at 3, a
        // click on row 7 picks entry 3 + (7 - 5 - 1) = 4. A click on those two rows or outside
        // closes the popup without a choice.
        if (r.contains(m.x, m.y) && m.y > r.y && m.y < r.y + r.h - 1) {
            popup_.selected = popup_.first + (m.y - r.y - 1);
            pick(out);
        } else {
            popup_ = {};
        }
        return out;
    }
    if (m.y == 0) {
        // The last four columns of the top row close the window, columns 76 to 79 at a width of
        // 80; the rest of the row opens the window list.
        if (m.x >= width_ - 4) {
            closeWindow(out);
        } else {
            openWindows();
        }
        return out;
    }
    if (m.y >= contentTop() + contentRows()) {
        return out;
    }
    for (const Id id : layout_.focusOrder) {
        Widget* w = tree_.find(id);
        const Rect r = screenRect(*w);
        // Content rows under the tab bar are not where a click lands.
        if (!r.contains(m.x, m.y) || (w->kind != WidgetType::Tab && m.y < contentTop())) {
            continue;
        }
        focus_ = id;
        focusMoved_ = true;
        switch (w->kind) {
            case WidgetType::Combobox:
                // The last three columns open the list. A click elsewhere in the field puts the
                // cursor at the end of the text, not under the pointer.
                if (m.x >= r.x + r.w - 3) {
                    openChoices(*w);
                } else {
                    w->cursor = w->S.size();
                }
                break;
            case WidgetType::Textbox:
                w->cursor = w->S.size();
                break;
            case WidgetType::Slider: {
                const int pos = m.x - (r.x + 1);
                if (pos >= 0 && pos < sliderTrack) {
                    const std::int64_t lo = std::min(w->X, w->Y);
                    const std::int64_t span = std::max(w->X, w->Y) - lo;
                    // Adding half the divisor rounds to the nearest value, and the two end cells
                    // give exactly the two ends of the range. If sliderTrack were 11 and the range
                    // 0 to 4, cell 3 would give (12 + 5) / 10 = 1 and cell 4 would give (16 + 5) /
                    // 10 = 2.
                    const std::int64_t v =
                        clampToRange(*w, lo + (pos * span + (sliderTrack - 1) / 2) / (sliderTrack - 1));
                    if (v != w->I) {
                        w->I = v;
                        out.push_back(userEvent(*w));
                    }
                }
                break;
            }
            case WidgetType::Spinner: {
                // The two leftmost columns count down and the two rightmost count up. A click
                // between them has step 0 and, for a value within its range, only takes the focus.
                const std::int64_t step = m.x <= r.x + 1 ? -1 : (m.x >= r.x + r.w - 2 ? 1 : 0);
                const std::int64_t v = clampToRange(*w, w->I + step);
                if (v != w->I) {
                    w->I = v;
                    out.push_back(userEvent(*w));
                }
                break;
            }
            default:
                press(*w, out);
                break;
        }
        ensureVisible(focus_);
        return out;
    }
    return out;
}

}  // namespace konsel
