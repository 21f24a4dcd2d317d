// Size and drawing of each leaf widget kind, one file per family:
// buttons (Button, Checkbox), choices (Dropdown, Combobox), text (Label,
// Textbox), numbers (Slider, Spinner), other (Image, Separator, kinds konsel
// has no look for). Containers are laid out in layout.cpp and drawn in
// screen.cpp. UI thread only.
#pragma once

#include <string>

#include "canvas.hpp"
#include "tree.hpp"

namespace konsel {

struct Size {
    int w = 0, h = 0;
};

// How a widget is drawn this frame.
struct Look {
    bool focused = false;
    bool enabled = true;
    std::uint8_t attr() const { return !enabled ? Dim : (focused ? Reverse : Plain); }
};

// Width of a single-line entry and of a combo box's field.
inline constexpr int entryWidth = 24;
// A multi-line text box: text columns (at least; it takes the width its
// container offers, as a request or an answer needs) and rows inside its frame.
inline constexpr int textBoxColumns = 40;
inline constexpr int textBoxRows = 4;
// A slider's track.
inline constexpr int sliderTrack = 20;

// What a widget shows as its value: its S, masked for a password entry.
std::string shownValue(const Widget& w);

Size measureButtons(const Widget& w);
void drawButtons(Canvas& c, const Widget& w, int x, int y, Look look);

Size measureChoices(const Widget& w);
void drawChoices(Canvas& c, const Widget& w, int x, int y, int width, Look look);
// The pop-up list under a drop-down or combo box; `selected` is highlighted.
Rect choiceListRect(const Widget& w, int x, int y, int screenW, int screenH);
void drawChoiceList(Canvas& c, const Widget& w, Rect r, int selected, int first);

Size measureText(const Widget& w);
void drawText(Canvas& c, const Widget& w, int x, int y, int width, Look look);
// The cursor's line and column (in columns) in a multi-line box's text.
void cursorPlace(const Widget& w, int& line, int& column);

Size measureNumbers(const Widget& w);
void drawNumbers(Canvas& c, const Widget& w, int x, int y, Look look);
std::int64_t clampToRange(const Widget& w, std::int64_t v);

Size measureOther(const Widget& w);
void drawOther(Canvas& c, const Widget& w, int x, int y, int width, Look look);

// Dispatch on the kind.
Size measureLeaf(const Widget& w);
void drawLeaf(Canvas& c, const Widget& w, Rect at, Look look);

bool focusable(gui::WidgetType kind);

}  // namespace konsel
