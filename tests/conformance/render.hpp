// A toolkit's tree as one line per node, in pre-order from the top-level
// nodes (by id), two spaces of indent per level. What a toolkit shows of a
// node comes from look(node), so each can answer from its own view.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/toolkit/mirror.hpp"

namespace conformance {

struct Look {
    bool hidden = false;
    bool disabled = false;
    bool unplaced = false;  // has nowhere on screen although it is no window
};

// What the mirror itself says of a node.
template <class M, class Node>
Look mirrorLook(const M& mirror, const Node& n) {
    using gui::WidgetType;
    const bool ownPlace =
        n.kind == WidgetType::Root || n.kind == WidgetType::Window || n.kind == WidgetType::Stdout;
    return {!n.shown, !n.enabled, !ownPlace && mirror.topLevel(n)};
}

template <class M, class LookFn>
std::string render(const M& mirror, LookFn look) {
    std::vector<std::int64_t> tops;
    for (const auto& [id, n] : mirror.nodes()) {
        if (mirror.topLevel(n)) {
            tops.push_back(id);
        }
    }
    std::sort(tops.begin(), tops.end());
    std::string out;
    auto line = [&](const auto& n, int depth, auto&& self) -> void {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(n.id) + " " +
               std::string(gui::String(n.kind)) + " " + n.name;
        // A drop-down's value is a view's business (what was picked); its choices are not.
        if (gui::hasChoices(n.kind)) {
            std::string list;
            for (const auto& c : n.choices) {
                list += (list.empty() ? "" : "|") + c;
            }
            out += list.empty() ? "" : " choices=" + list;
        } else if (!n.S.empty()) {
            out += " S=" + n.S;
        }
        out += n.B ? " B" : "";
        out += n.I != 0 ? " I=" + std::to_string(n.I) : "";
        const Look l = look(n);
        out += l.hidden ? " hidden" : "";
        out += l.disabled ? " disabled" : "";
        out += n.margin ? " margin" : "";
        out += n.pad ? " pad" : "";
        out += n.expand ? " expand" : "";
        out += l.unplaced ? " unplaced" : "";
        out += "\n";
        for (const std::int64_t kid : mirror.children(n)) {
            self(*mirror.find(kid), depth + 1, self);
        }
    };
    for (const std::int64_t top : tops) {
        line(*mirror.find(top), 0, line);
    }
    return out;
}

}  // namespace conformance
