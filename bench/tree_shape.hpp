// The tree the scale figures are measured on: one window holding boxes of 99
// labels each, so a tree of N widgets has N/100 boxes. The library's tree
// only grows, so one program measures its sizes in rising order and grows
// the same tree between them.
#pragma once

#include <cstdint>
#include <string>

#include "gui/node.hpp"

namespace bench {

constexpr std::int64_t labelsPerBox = 99;

class TreeShape {
public:
    static TreeShape& instance() {
        static auto* t = new TreeShape;  // never destroyed, like the tree
        return *t;
    }

    // Grows the tree to `widgets` widgets (window, boxes, labels), at least
    // one box. Returns the last box.
    gui::Node* growTo(std::int64_t widgets) {
        if (window_ == nullptr) {
            window_ = gui::me.rootNode->NewWindow("scale");
            widgets_ = 1;
        }
        while (lastBox_ == nullptr || widgets_ < widgets) {
            lastBox_ = window_->NewBox("box " + std::to_string(boxes_++), false);
            for (std::int64_t i = 0; i < labelsPerBox; ++i) {
                lastBox_->NewLabel("label " + std::to_string(i));
            }
            widgets_ += 1 + labelsPerBox;
        }
        return lastBox_;
    }

    std::int64_t widgets() const { return widgets_; }

private:
    gui::Node* window_ = nullptr;
    gui::Node* lastBox_ = nullptr;
    std::int64_t boxes_ = 0;
    std::int64_t widgets_ = 0;
};

// The resident set of this process in bytes, from /proc/self/statm.
std::int64_t residentBytes();

}  // namespace bench
