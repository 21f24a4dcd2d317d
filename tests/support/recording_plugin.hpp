// An in-process plug-in that records every record it receives, added through
// the same path the loader uses, and a mirror of the tree built from them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gui/node.hpp"
#include "gui/plugin.hpp"
#include "gui/toolkit/entry.hpp"

namespace gui::testing {

class RecordingPlugin {
public:
    // Creates a recorder and adds it like a loaded plug-in: listed, given the
    // event queue, sent InitToolkit and the replay. At most 8 per process.
    // With withQueue false its PluginChannel returns nothing until
    // provideQueue() is called.
    static RecordingPlugin& add(const std::string& name, bool withQueue = true);

    void provideQueue();
    std::vector<Action> records() const;
    // Waits until at least n records arrived; false after the time-out.
    bool waitFor(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until the newest record satisfies pred; false after the time-out.
    bool waitForLast(const std::function<bool(const Action&)>& pred,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    ActionQueue* guiChan() const;
    aplug* plugin() const { return plugin_; }

    // Entry points of slot i (one pair of plain functions per slot).
    ActionQueue* channel();
    void callback(ActionQueue* events);

private:
    void readLoop();

    aplug* plugin_ = nullptr;
    ActionQueue* queue_ = nullptr;
    bool offerQueue_ = true;
    mutable std::mutex mutex_;  // guards records_ and events_
    mutable std::condition_variable arrived_;
    std::vector<Action> records_;
    ActionQueue* events_ = nullptr;
};

// The tree as a plug-in knows it, built only from the records it received.
struct MirrorNode {
    Action fields;  // the latest snapshot
    std::vector<std::int64_t> children;
};
std::map<std::int64_t, MirrorNode> buildMirror(const std::vector<Action>& records);

// Empty when the mirror equals the library's tree node by node (ids, links,
// kinds, names, cells, current values); otherwise the first difference.
std::string compareWithTree(const std::map<std::int64_t, MirrorNode>& mirror, Node* root);

}  // namespace gui::testing
