// nocui's copy of the widget tree: the shared mirror with nothing of its own
// on the nodes. Queries and user events are answered from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "gui/toolkit/mirror.hpp"

namespace nocui {

using Node = gui::MirrorNode<>;
using gui::hasChoices;
using gui::UserValue;

// A refused parent link is worth a line on standard error; nocui draws nothing.
struct Refusals : gui::NoHooks {
    static constexpr bool namesNodes = true;  // the `find` command
    template <class N>
    void refused(N& /*node*/, const std::string& line) {
        std::fprintf(stderr, "nocui: %s\n", line.c_str());
    }
};

// Not synchronised; see SharedMirror.
class Mirror : public gui::Mirror<gui::NoView, Refusals> {
public:
    bool isPassword(std::int64_t id) const {
        const Node* node = find(id);
        return node != nullptr && node->password;
    }
    // The tree in pre-order (see gui::Mirror::treeOrder), copied, so it can
    // be written out after the lock is given back.
    std::vector<Node> treeOrder() const {
        std::vector<Node> out;
        const auto order = gui::Mirror<gui::NoView, Refusals>::treeOrder();
        out.reserve(order.size());
        for (const Node* node : order) {
            out.push_back(*node);
        }
        return out;
    }
};

// The mirror as the plug-in's threads share it: the reader applies records,
// socket clients query it and store user values. Never held across I/O or a
// queue send, so the reader never waits behind either.
struct SharedMirror {
    std::mutex mutex;  // guards mirror
    Mirror mirror;
};

}  // namespace nocui
