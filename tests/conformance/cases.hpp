// Record sequences, each with the tree every toolkit must be left with.
// Streams are written as the library sends them: each change record a
// snapshot of the node after the change, a replay an InitToolkit then an Add
// per node (parents first) and the records of its state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/toolkit/widget.hpp"

namespace conformance {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;

// A small stand-in for the library's side: keeps each node as last sent.
class Stream {
public:
    // Queues an Add and remembers it as the node's last sent form. The name goes into both Name
    // and Text before fill runs, so fill may override either.
    Stream& add(WidgetType kind, std::int64_t id, std::int64_t parent, const std::string& name,
                const std::function<void(Action&)>& fill = {}) {
        Action a{.ActionType = ActionType::Add, .WidgetType = kind, .WidgetId = id, .ParentId = parent};
        a.Name = a.Text = name;
        if (fill) {
            fill(a);
        }
        // An id added twice keeps its first place in order_, so replay() sends one Add for it, not
        // two.
        if (!nodes_.contains(id)) {
            order_.push_back(id);
        }
        // A repeated Add also resets the tracked State: a node hidden before it is replayed as
        // shown.
        nodes_[id] = {a, {}};
        out_.push_back(a);
        return *this;
    }

    // A change to a node the library has; fill sets its new values.
    Stream& change(ActionType type, std::int64_t id, const std::function<void(Action&)>& fill = {}) {
        // The id must have been added before. For an unknown one, operator[] would make an empty
        // node that replay(), which walks order_, never sends.
        auto& [node, state] = nodes_[id];
        if (fill) {
            // fill writes to the stored node, not to a copy, so its values ride along on later
            // records too: after SetText "typed" on 7, the Disable of 7 still carries S "typed".
            fill(node);
        }
        Action a = node;
        a.ActionType = type;
        a.WidgetId = id;
        // Expand belongs to a single Pad record and not to the node, so it is cleared here; pad()
        // sets it again on the queued record.
        a.Expand = false;
        switch (type) {
            case ActionType::Show:
            case ActionType::Hide:
                state.hidden = type == ActionType::Hide;
                break;
            case ActionType::Enable:
            case ActionType::Disable:
                state.disabled = type == ActionType::Disable;
                break;
            case ActionType::Margin:
            case ActionType::Unmargin:
                state.margin = type == ActionType::Margin;
                break;
            // One Unpad undoes both forms of Pad. Pad itself has no case here, as its type alone
            // does not tell padding from expanding; pad() records which it was.
            case ActionType::Unpad:
                state.pad = state.expand = false;
                break;
            default:
                break;
        }
        out_.push_back(a);
        return *this;
    }
    // Sets Text and S alike and overwrites the last value. For AddText this means the stored node
    // knows only the newest choice, not the list.
    Stream& text(ActionType type, std::int64_t id, const std::string& value) {
        return change(type, id, [&](Action& a) { a.Text = a.S = value; });
    }
    Stream& pad(std::int64_t id, bool expand) {
        change(ActionType::Pad, id);
        // change() has just queued the Pad as the last record with Expand cleared, so the flag
        // must be set after that call.
        out_.back().Expand = expand;
        (expand ? nodes_[id].second.expand : nodes_[id].second.pad) = true;
        return *this;
    }
    // Only ParentId changes. The node keeps its place in order_, so a replay sends it at its
    // creation position but already under the new parent.
    Stream& move(std::int64_t id, std::int64_t parent) {
        return change(ActionType::Move, id, [&](Action& a) { a.ParentId = parent; });
    }
    // The record carries nothing but the id. An id the stream does not know is allowed: the record
    // still goes out and forget() finds nothing to erase.
    Stream& del(std::int64_t id) {
        out_.push_back({.ActionType = ActionType::Delete, .WidgetId = id});
        forget(id);
        return *this;
    }
    // Bypasses nodes_ and order_, so the record affects neither later snapshots nor a replay. This
    // lets a case send records for ids that were never added.
    Stream& raw(const Action& a) {
        out_.push_back(a);
        return *this;
    }
    // The whole tree again, as a toolkit loaded now would get it.
    Stream& replay() {
        // The replay is appended to the live records, so a toolkit reads both in one run. What it
        // held before this record must not show through in the expected tree.
        out_.push_back({.ActionType = ActionType::InitToolkit});
        for (const std::int64_t id : order_) {
            const Action& node = nodes_.at(id).first;
            const State& state = nodes_.at(id).second;
            Action a = node;
            a.ActionType = ActionType::Add;
            out_.push_back(a);
            // Sends one state record after the node's Add, as a full snapshot with only the type
            // and Expand replaced. A node both padded and expanded gets two Pad records, which
            // differ in Expand.
            auto also = [&](bool on, ActionType type, bool expand = false) {
                if (on) {
                    Action s = node;
                    s.ActionType = type;
                    s.Expand = expand;
                    out_.push_back(s);
                }
            };
            also(state.hidden, ActionType::Hide);
            also(state.disabled, ActionType::Disable);
            also(state.margin, ActionType::Margin);
            also(state.pad, ActionType::Pad);
            also(state.expand, ActionType::Pad, true);
        }
        return *this;
    }

    const std::vector<Action>& records() const { return out_; }

private:
    // What the state records leave behind. change() and pad() keep it here rather than in the
    // stored Action, so replay() has to turn it back into records.
    struct State {
        bool hidden = false, disabled = false, margin = false, pad = false, expand = false;
    };
    // Erases the node and everything below it. With 7 in 6 in 5, forget(5) grows gone from {5} to
    // {5, 6} to {5, 6, 7}; the loop goes by index because push_back may move the vector's storage.
    void forget(std::int64_t id) {
        std::vector<std::int64_t> gone{id};
        for (std::size_t i = 0; i < gone.size(); ++i) {
            for (const auto& [kid, n] : nodes_) {
                // The root has id 0 and parent 0, so without the second test it would find itself
                // as its own child forever.
                if (n.first.ParentId == gone[i] && kid != gone[i]) {
                    gone.push_back(kid);
                }
            }
        }
        for (const std::int64_t g : gone) {
            nodes_.erase(g);
            std::erase(order_, g);
        }
    }

    std::map<std::int64_t, std::pair<Action, State>> nodes_;
    std::vector<std::int64_t> order_;  // creation order: parents before their children
    std::vector<Action> out_;
};

// One conformance check: the records to feed a toolkit in order, and the tree text it must end
// with.
struct Case {
    std::string what;
    std::vector<Action> records;
    std::string tree;  // as render() writes it
};

// The tree every case starts from: a root, a window, a box in it.
inline Stream start() {
    Stream s;
    s.add(WidgetType::Root, 0, 0, "root")
        .add(WidgetType::Window, 3, 0, "main")
        .add(WidgetType::Box, 4, 3, "box");
    return s;
}

// Two spaces per level and a newline at the end, so a case can append its own lines: a child of
// box 4 starts with six spaces.
inline const std::string startTree = "0 Root root\n  3 Window main\n    4 Box box\n";

inline std::vector<Case> cases() {
    std::vector<Case> out;
    {
        Stream s = start();
        // The slider's Y and the closing Dump and Get leave no mark in the expected tree. Pad
        // shows as "pad" on 4 but as "expand" on 7, where Expand was true.
        s.add(WidgetType::Button, 5, 4, "ok")
            .add(WidgetType::Dropdown, 6, 4, "drop")
            .add(WidgetType::Textbox, 7, 4, "entry")
            .add(WidgetType::Checkbox, 8, 4, "check")
            .add(WidgetType::Slider, 9, 4, "slide", [](Action& a) { a.Y = 10; })
            .change(ActionType::Set, 8, [](Action& a) { a.B = true; })
            .change(ActionType::Set, 9, [](Action& a) { a.I = 4; })
            .text(ActionType::SetText, 7, "typed")
            .text(ActionType::AddText, 6, "a")
            .text(ActionType::AddText, 6, "b")
            .change(ActionType::Hide, 5)
            .change(ActionType::Disable, 7)
            .change(ActionType::Margin, 4)
            .pad(4, false)
            .pad(7, true)
            .raw({.ActionType = ActionType::Dump, .WidgetId = 5})
            .raw({.ActionType = ActionType::Get, .WidgetId = 7});
        out.push_back({"every record kind", s.records(),
                       "0 Root root\n  3 Window main\n    4 Box box margin pad\n      5 Button ok hidden\n"
                       "      6 Dropdown drop choices=a|b\n      7 Textbox entry S=typed disabled expand\n"
                       "      8 Checkbox check B\n      9 Slider slide I=4\n"});
    }
    {
        Stream s = start();
        s.add(WidgetType::Button, 5, 4, "ok");
        for (const auto type : {ActionType::Hide, ActionType::Show, ActionType::Disable, ActionType::Enable,
                                ActionType::Margin, ActionType::Unmargin}) {
            s.change(type, 5);
        }
        // Both forms of Pad are set, and the single Unpad has to clear the two of them.
        s.pad(5, true).pad(5, false).change(ActionType::Unpad, 5);
        out.push_back({"state records undone", s.records(), startTree + "      5 Button ok\n"});
    }
    {
        Stream s = start();
        // Button 7 names parent 6 before 6 exists and must move under it once it arrives. Parent
        // 50 never comes, so label 8 ends at the top level, marked unplaced.
        s.add(WidgetType::Button, 7, 6, "early")
            .add(WidgetType::Box, 6, 4, "late")
            .add(WidgetType::Label, 8, 50, "lost");
        out.push_back({"a child before its parent waits for it", s.records(),
                       startTree + "      6 Box late\n        7 Button early\n8 Label lost unplaced\n"});
    }
    {
        Stream s = start();
        // Repeats of Add, Hide and Delete must change nothing, but AddText is not idempotent: "x"
        // sent twice gives choices=x|x.
        s.add(WidgetType::Combobox, 5, 4, "combo")
            .add(WidgetType::Combobox, 5, 4, "combo")
            .text(ActionType::AddText, 5, "x")
            .text(ActionType::AddText, 5, "x")
            .change(ActionType::Hide, 5)
            .change(ActionType::Hide, 5)
            .add(WidgetType::Label, 6, 4, "gone")
            .del(6)
            .del(6);
        out.push_back(
            {"repeated records", s.records(), startTree + "      5 Combobox combo choices=x|x hidden\n"});
    }
    {
        Stream s = start();
        // Sent with raw(), since change() would create node 99 in the stream. The flag record
        // names id 4, which is a real box, so a toolkit must go by the Flag type and not set B on
        // it.
        s.raw({.ActionType = ActionType::Set, .WidgetType = WidgetType::Label, .WidgetId = 99, .S = "x"})
            .raw({.ActionType = ActionType::Hide, .WidgetId = 99})
            .raw({.ActionType = ActionType::Move, .WidgetId = 99, .ParentId = 4})
            .raw({.ActionType = ActionType::Delete, .WidgetId = 99})
            .raw({.ActionType = ActionType::Dump, .WidgetId = 99})
            .raw({.ActionType = ActionType::Set,
                  .WidgetType = WidgetType::Flag,
                  .WidgetId = 4,
                  .B = true,
                  .S = "x"})
            .raw({.ActionType = ActionType::User, .WidgetId = 4});
        out.push_back({"unknown ids, flag records and events change nothing", s.records(), startTree});
    }
    {
        Stream s = start();
        s.add(WidgetType::Button, 5, 4, "ok")
            .raw({.ActionType = ActionType::Set,
                  .WidgetType = WidgetType::Checkbox,
                  .WidgetId = 5,
                  .ParentId = 4,
                  .Name = "ok",
                  .B = true})
            .raw({.ActionType = ActionType::Add,
                  .WidgetType = WidgetType::Slider,
                  .WidgetId = 5,
                  .ParentId = 4,
                  .Name = "ok",
                  .I = 3});
        out.push_back(
            {"a node keeps the kind it was made with", s.records(), startTree + "      5 Button ok I=3\n"});
    }
    {
        Stream s = start();
        // Deleting 5 takes 6 and 7 with it, while 8 hangs on box 4 and stays. Id 6 is then free
        // again: the new box comes after 8 and must not get the old child 7 back.
        s.add(WidgetType::Group, 5, 4, "outer")
            .add(WidgetType::Box, 6, 5, "inner")
            .add(WidgetType::Button, 7, 6, "deep")
            .add(WidgetType::Label, 8, 4, "stays")
            .del(5)
            .add(WidgetType::Box, 6, 4, "again");
        out.push_back({"Delete takes the subtree", s.records(),
                       startTree + "      8 Label stays\n      6 Box again\n"});
    }
    {
        Stream s = start();
        // Box 4 starts with 5, 6, 7. The first two moves leave it with 7 alone, holding 5 and 6;
        // the last brings 5 back behind 7, not to its old first place.
        s.add(WidgetType::Label, 5, 4, "a")
            .add(WidgetType::Label, 6, 4, "b")
            .add(WidgetType::Box, 7, 4, "c")
            .move(5, 7)
            .move(6, 7)
            .move(5, 4);
        out.push_back({"Move reparents to the end", s.records(),
                       startTree + "      7 Box c\n        6 Label b\n      5 Label a\n"});
    }
    {
        Stream s = start();
        // Box 8 waits for 9, and 9 then names 8 as its parent, so 9 stays unplaced with 8 below
        // it. Moving 4 into its own child 10 does not leave it where it was: it drops out of
        // window 3 and keeps 10.
        s.add(WidgetType::Box, 8, 9, "a")
            .add(WidgetType::Box, 9, 8, "b")
            .add(WidgetType::Box, 10, 4, "c")
            .move(4, 10);
        out.push_back(
            {"a cycle is refused", s.records(),
             "0 Root root\n  3 Window main\n4 Box box unplaced\n  10 Box c\n9 Box b unplaced\n  8 Box a\n"});
    }
    {
        Stream s = start();
        // Live, the drop-down held a and b, but its stored node has S "b" alone. Label 7 is
        // replayed directly under window 3, because the move changed its stored parent.
        s.add(WidgetType::Button, 5, 4, "go")
            .add(WidgetType::Dropdown, 6, 4, "drop")
            .add(WidgetType::Label, 7, 4, "note")
            .text(ActionType::AddText, 6, "a")
            .text(ActionType::AddText, 6, "b")
            .change(ActionType::Hide, 5)
            .change(ActionType::Disable, 6)
            .pad(4, false)
            .text(ActionType::SetText, 7, "changed")
            .move(7, 3)
            .replay();
        // Only a drop-down's last choice survives a replay.
        out.push_back({"a replay after live changes", s.records(),
                       "0 Root root\n  3 Window main\n    4 Box box pad\n      5 Button go hidden\n"
                       "      6 Dropdown drop choices=b disabled\n    7 Label note S=changed\n"});
    }
    return out;
}

}  // namespace conformance
