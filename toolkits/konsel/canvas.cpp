#include "canvas.hpp"

#include <algorithm>

#include "text.hpp"

namespace konsel {

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      cells_(static_cast<std::size_t>(width_ * height_)),
      cw_(width_),
      ch_(height_) {}

bool Canvas::inClip(int x, int y) const {
    return x >= cx_ && x < cx_ + cw_ && y >= cy_ && y < cy_ + ch_ && x >= 0 && y >= 0 && x < width_ &&
           y < height_;
}

void Canvas::clip(int x, int y, int w, int h) {
    cx_ = x;
    cy_ = y;
    cw_ = w;
    ch_ = h;
}

void Canvas::unclip() { clip(0, 0, width_, height_); }

int Canvas::text(int x, int y, std::string_view s, std::uint8_t attr) {
    const int start = x;
    int lastX = -1;  // the cell the last character went to, for combining marks
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t c = decodeAt(s, pos);
        if (const std::string shown = shownAs(c); !shown.empty()) {
            // A control is shown by its name (^X, \xNN), never sent; an
            // unprintable code point as U+FFFD. One column a character.
            for (std::size_t p = 0; p < shown.size();) {
                put(x, y, decodeAt(shown, p), 1, attr);
                ++x;
            }
            lastX = -1;
            continue;
        }
        const int w = charWidth(c);
        if (w == 0) {
            // A combining mark joins the character before it (ncurses takes up
            // to five code points a cell); with none to join, it is dropped.
            if (lastX >= 0 && inClip(lastX, y)) {
                std::string& g = cell(lastX, y).glyph;
                std::size_t n = 0;
                for (std::size_t p = 0; p < g.size(); ++n) {
                    decodeAt(g, p);
                }
                if (n < 5) {
                    appendUtf8(g, c);
                }
            }
            continue;
        }
        lastX = put(x, y, c, w, attr) ? x : -1;
        x += w;
    }
    return x - start;
}

bool Canvas::put(int x, int y, char32_t c, int w, std::uint8_t attr) {
    if (w == 2 && !(inClip(x, y) && inClip(x + 1, y))) {
        // Half a wide character is never drawn.
        if (inClip(x, y)) {
            cell(x, y) = Cell{" ", attr};
        }
        return false;
    }
    if (!inClip(x, y)) {
        return false;
    }
    // Overwriting half of a wide character blanks its other half.
    if (cell(x, y).glyph.empty() && x > 0) {
        cell(x - 1, y).glyph.assign(1, ' ');
    }
    Cell& c0 = cell(x, y);
    c0.glyph.clear();
    appendUtf8(c0.glyph, c);
    c0.attr = attr;
    if (w == 2) {
        cell(x + 1, y) = Cell{"", attr};
    } else if (x + 1 < width_ && cell(x + 1, y).glyph.empty()) {
        cell(x + 1, y).glyph.assign(1, ' ');
    }
    return true;
}

void Canvas::fill(int x, int y, int w, int h, std::string_view glyph, std::uint8_t attr) {
    for (int r = y; r < y + h; ++r) {
        for (int c = x; c < x + w; ++c) {
            if (inClip(c, r)) {
                cell(c, r) = Cell{std::string(glyph), attr};
            }
        }
    }
}

void Canvas::frame(int x, int y, int w, int h, std::uint8_t attr) {
    if (w < 2 || h < 2) {
        return;
    }
    fill(x + 1, y, w - 2, 1, "─", attr);
    fill(x + 1, y + h - 1, w - 2, 1, "─", attr);
    fill(x, y + 1, 1, h - 2, "│", attr);
    fill(x + w - 1, y + 1, 1, h - 2, "│", attr);
    fill(x, y, 1, 1, "┌", attr);
    fill(x + w - 1, y, 1, 1, "┐", attr);
    fill(x, y + h - 1, 1, 1, "└", attr);
    fill(x + w - 1, y + h - 1, 1, 1, "┘", attr);
}

void Canvas::mark(int x, int y, int w, std::uint8_t attr) {
    for (int c = x; c < x + w; ++c) {
        if (inClip(c, y)) {
            cell(c, y).attr |= attr;
        }
    }
}

std::string Canvas::row(int y) const {
    std::string out;
    for (int x = 0; x < width_; ++x) {
        out += at(x, y).glyph;
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string Canvas::toString() const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
        out += row(y);
        out += '\n';
    }
    return out;
}

}  // namespace konsel
