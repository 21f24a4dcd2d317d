// Slider and Spinner: an integer within the range X..Y.
#include <algorithm>
#include <string>

#include "widgets.hpp"

namespace konsel {
namespace {

// Sizes and draws integer controls whose range ends may come in either order. Measuring and
// drawing share valueWidth, which fits the longer end, so the number is right-aligned and its
// surroundings stay put as it changes.
int digits(std::int64_t v) { return static_cast<int>(std::to_string(v).size()); }

int valueWidth(const Widget& w) { return std::max(digits(w.X), digits(w.Y)); }

std::string padded(std::int64_t v, int width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), ' ') + s;
}

}  // namespace

std::int64_t clampToRange(const Widget& w, std::int64_t v) {
    // X may be above Y, and std::clamp is undefined when its low bound exceeds its high one.
    const std::int64_t lo = std::min(w.X, w.Y);
    const std::int64_t hi = std::max(w.X, w.Y);
    return std::clamp(v, lo, hi);
}

Size measureNumbers(const Widget& w) {
    if (w.kind == gui::WidgetType::Slider) {
        return {sliderTrack + 3 + valueWidth(w), 1};
    }
    return {valueWidth(w) + 6, 1};
}

void drawNumbers(Canvas& c, const Widget& w, int x, int y, Look look) {
    const std::int64_t v = clampToRange(w, w.I);
    if (w.kind == gui::WidgetType::Slider) {
        const std::int64_t lo = std::min(w.X, w.Y);
        const std::int64_t span = std::max<std::int64_t>(1, std::max(w.X, w.Y) - lo);
        // In a range of 0 to 100, 50 gives 50 * 19 / 100 = cell 9 and 100 gives cell 19, the last.
        // Equal ends use a span of 1, which avoids dividing by zero.
        const int knob = static_cast<int>((v - lo) * (sliderTrack - 1) / span);
        std::string track = "[";
        for (int i = 0; i < sliderTrack; ++i) {
            track += i < knob ? "=" : (i == knob ? "|" : "-");
        }
        track += "]";
        c.text(x, y, track, look.attr());
        c.text(x + sliderTrack + 3, y, padded(v, valueWidth(w)), look.enabled ? Plain : Dim);
        return;
    }
    c.text(x, y, "[- " + padded(v, valueWidth(w)) + " +]", look.attr());
}

}  // namespace konsel
