// A konsel screen without a terminal: records go into a tree, the frame is
// drawn into a character grid and read back as text.
#pragma once

#include <string>
#include <vector>

#include "canvas.hpp"
#include "controller.hpp"
#include "konsel_records.hpp"
#include "tree.hpp"

namespace konsel::test {

struct Screen {
    explicit Screen(int width = 60, int height = 20) : ui(tree, log) {
        ui.resize(width, height);
        startTree([this](const gui::Action& a) { apply(a); });
    }
    void apply(const gui::Action& a) {
        tree.apply(a);
        ui.invalidate();
    }
    gui::Action& added(gui::Action a) {
        apply(a);
        last = a;
        return last;
    }
    Canvas draw() {
        Canvas c(ui.width(), ui.height());
        ui.render(c);
        return c;
    }
    // The window's content rows (below the title bar), trailing blanks trimmed.
    std::vector<std::string> content(int rows) {
        const Canvas c = draw();
        std::vector<std::string> out;
        for (int y = 1; y < 1 + rows; ++y) {
            out.push_back(c.row(y));
        }
        return out;
    }
    Widget& at(Id id) { return *tree.find(id); }

    Tree tree;
    LogLines log;
    Controller ui;
    gui::Action last;
};

inline gui::Action box(std::int64_t id, std::int64_t parent, bool horizontal) {
    gui::Action a = add(gui::WidgetType::Box, id, parent, horizontal ? "across" : "down");
    a.B = horizontal;
    return a;
}

inline gui::Action cell(std::int64_t id, std::int64_t grid, const char* text, std::int64_t w,
                        std::int64_t h) {
    gui::Action a = add(gui::WidgetType::Label, id, grid, text);
    a.AtW = w;
    a.AtH = h;
    return a;
}

}  // namespace konsel::test
