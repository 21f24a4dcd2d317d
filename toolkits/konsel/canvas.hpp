// A grid of character cells that the widgets draw into. The terminal copies
// it to the screen; unit tests read it back as text, so every drawing rule is
// testable without a terminal. Owned by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace konsel {

enum Attr : std::uint8_t {
    Plain = 0,
    Bold = 1,
    Reverse = 2,
    Dim = 4,
    Underline = 8,
    Accent = 16,  // headers and the shown tab: a calm colour where the terminal has colours
    Alert = 32,   // error lines in the log pane: red where it has colours, else bold
};

struct Cell {
    std::string glyph = " ";  // one character; empty for the right half of a wide one
    std::uint8_t attr = Plain;
    bool operator==(const Cell&) const = default;
};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Draws text from (x, y), cut at the clip's right edge; combining marks
    // join the character before them and controls are shown as ^X or \xNN,
    // so nothing a widget holds can move the terminal's cursor or change its
    // state. Returns the columns drawn.
    int text(int x, int y, std::string_view s, std::uint8_t attr = Plain);
    void fill(int x, int y, int w, int h, std::string_view glyph = " ", std::uint8_t attr = Plain);
    void frame(int x, int y, int w, int h, std::uint8_t attr = Plain);
    // Adds attr to cells already drawn.
    void mark(int x, int y, int w, std::uint8_t attr);

    // Drawing outside the clip is dropped. Rows are in canvas coordinates.
    void clip(int x, int y, int w, int h);
    void unclip();

    const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
    // The rows as text, trailing blanks trimmed (for tests and captures).
    std::string toString() const;
    std::string row(int y) const;

    // Where the terminal's cursor goes (-1: hidden).
    int cursorX = -1, cursorY = -1;

private:
    bool inClip(int x, int y) const;
    // One character of width w at (x, y); false when it is not drawn.
    bool put(int x, int y, char32_t c, int w, std::uint8_t attr);
    Cell& cell(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }

    int width_, height_;
    std::vector<Cell> cells_;
    int cx_ = 0, cy_ = 0, cw_, ch_;
};

}  // namespace konsel
