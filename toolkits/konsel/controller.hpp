// What the user sees and does: the shown window, focus, scrolling, pop-ups
// and the log pane; keys and mouse clicks turned into changes and user
// events; and the frame drawn into a Canvas. No terminal here, so all of it
// runs in unit tests. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "gui/toolkit/widget.hpp"
#include "layout.hpp"
#include "log_lines.hpp"
#include "tree.hpp"

namespace konsel {

enum class KeyCode {
    Char,  // a typed character, in Key::ch
    Tab,
    BackTab,
    Enter,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Backspace,
    Delete,
    Debug,      // F2
    Windows,    // F3
    ToggleLog,  // F4
    LogUp,      // F6
    LogDown,    // F7
    Close,      // F8, ^W
    Quit,       // F10, ^Q, ^C
    TabNumber,  // Alt-1..9: the tab numbered Key::ch
};

struct Key {
    KeyCode code = KeyCode::Char;
    char32_t ch = 0;
};

enum class MouseKind { Press, Release, WheelUp, WheelDown };

struct Mouse {
    MouseKind kind = MouseKind::Release;
    int x = 0, y = 0;
};

// The keys of the help bar in the order shown; `drop` is the order in which
// they leave a bar too narrow for all of them (the least used first).
struct HelpKey {
    const char* text;
    int drop;
};
inline constexpr HelpKey helpKeys[] = {
    {"Tab/arrows move", 9}, {"Enter/Space press", 8}, {"PgUp/PgDn scroll", 5}, {"/ search", 6},
    {"Alt-1..9 tab", 3},    {"F2 debug", 1},          {"F3 windows", 2},       {"F4 log", 4},
    {"F8/Esc close", 7},    {"F10 quit", 10},
};
// The help bar for a screen `width` columns wide with `right` (what has the
// focus) at its end: whole keys only, the least used dropped first; right is
// cut last, when even the quit key alone leaves no room.
std::string helpBar(int width, const std::string& right);

class Controller {
public:
    Controller(Tree& tree, LogLines& log) : tree_(tree), log_(log) {}

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Marks the layout stale after records changed the tree.
    void invalidate() { stale_ = true; }

    // Each returns the user events to send, in order.
    std::vector<gui::Action> key(Key k);
    std::vector<gui::Action> mouse(Mouse m);

    // Lays out (if stale) and draws the whole frame.
    void render(Canvas& c);

    // State, readable by tests.
    Id focus() const { return focus_; }
    Id match() const { return match_; }  // the current search match (0: none)
    Widget* window();
    const WindowLayout& layout();
    bool logShown() const;
    int scroll();
    bool popupOpen() const { return popup_.kind != PopupKind::None; }
    // Rows of the scrollable window area on screen.
    int contentTop() const { return 1 + layout_.barRows; }
    int contentRows() const;
    void focusOn(Id id);

private:
    enum class PopupKind { None, Choices, Windows };
    struct Popup {
        PopupKind kind = PopupKind::None;
        Id widget = 0;
        int selected = 0;
        int first = 0;
        // Where an open choice list first stood (-1: not drawn yet). Entries
        // can keep arriving while it is open; it keeps that top row so what
        // the user points at does not move.
        int top = -1;
    };

    void ensureLayout();
    void moveFocus(int step);
    void ensureVisible(Id id);
    void scrollBy(int rows);
    int headerAbove(const Widget& w) const;
    void focusFirstVisible();
    void syncWindow();
    int logRows() const;
    int logTop() const;

    void press(Widget& w, std::vector<gui::Action>& out);
    // Scrolls a multi-line text box by lines; false for any other widget.
    bool scrollBox(Widget& w, int lines);
    bool editKey(Widget& w, Key k, std::vector<gui::Action>& out);
    bool numberKey(Widget& w, Key k, std::vector<gui::Action>& out);
    bool tabKey(Widget& w, Key k);
    void popupKey(Key k, std::vector<gui::Action>& out);
    void openChoices(Widget& w);
    void openWindows();
    void pick(std::vector<gui::Action>& out);
    void closeWindow(std::vector<gui::Action>& out);
    void selectTab(Widget& tab);
    Widget* numberedTab(int n);  // 1 for the first shown tab of the window

    Rect screenRect(const Widget& w);
    Rect popupRect();
    void drawTitle(Canvas& c);
    void drawContent(Canvas& c);
    void drawNode(Canvas& c, const Widget& w, bool enabled, int depth);
    void drawGridMarks(Canvas& c, const Widget& grid, Rect r, bool live);
    void drawLog(Canvas& c);
    void drawHelp(Canvas& c);
    std::string focusText();
    void drawPopup(Canvas& c);

    // Search: `/` text Enter, then n and N, as in a pager.
    bool searchKey(Key k);
    void findNext(int step);
    bool matches(const Widget& w) const;

    Tree& tree_;
    LogLines& log_;
    bool typingSearch_ = false;
    std::string search_;
    Id match_ = 0;
    int width_ = 80, height_ = 24;
    bool stale_ = true;
    Id laidWindow_ = 0;
    WindowLayout layout_;
    Id focus_ = 0;
    bool focusMoved_ = false;  // by the user, in the shown window
    Id shownWindow_ = 0;
    Popup popup_;
    bool logHidden_ = false;  // by the user; the program hides it through "stdout"
    int logBack_ = 0;         // lines scrolled back from the newest
};

// A user event on w carrying its current value in the field its kind needs.
gui::Action userEvent(const Widget& w);

}  // namespace konsel
