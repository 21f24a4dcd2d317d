/*
 * Turns action records into changes to a tree of widgets and tracks which window is in front.
 * Tree::apply() sorts records by action: some go on to nodes_, others are answered or dropped
 * here. The Hooks methods add the upkeep around a node's creation, change and deletion: the
 * cursor, the picked choice and windowOrder_. changing() and changed() are a pair that passes
 * state through the hook's fields, so they must run in that order on the same widget. current_ is
 * a window id, 0 for none, and pickWindowAfter() chooses its successor.
 */
#include "tree.hpp"

#include <algorithm>
#include <utility>

#include "gui/toolkit/mask.hpp"

namespace konsel {

using gui::ActionType;
using gui::WidgetType;

bool isContainer(WidgetType kind) {
    switch (kind) {
        case WidgetType::Root:
        case WidgetType::Window:
        case WidgetType::Tab:
        case WidgetType::Frame:
        case WidgetType::Grid:
        case WidgetType::Group:
        case WidgetType::Box:
        case WidgetType::Area:
        case WidgetType::Form:
        case WidgetType::Dialog:
            return true;
        default:
            return false;
    }
}

namespace {
// Records that carry no value of their own for a drop-down: what was picked
// on screen stays picked. (The library also stores an added choice as the
// node's value, which is not what the user chose.)
bool keepsChoice(ActionType t) {
    return t != ActionType::Add && t != ActionType::Set && t != ActionType::SetText;
}

// A re-announced drop-down's value equal to its newest choice is the
// library's record of the addition, not a pick.
void addedNotPicked(Widget& w, const gui::Action& rec) {
    // S is cleared so that nothing counts as picked: with Text and S both "red" and another Name,
    // S ends empty. When Text equals Name, S stays.
    if (hasChoices(w.kind) && w.S == rec.Text && rec.Text != rec.Name) {
        w.S.clear();
        w.cursor = 0;
    }
}
}  // namespace

void Tree::Hooks::created(Widget& w, const gui::Action& rec) {
    w.cursor = w.S.size();
    addedNotPicked(w, rec);
    if (w.kind == WidgetType::Window) {
        tree->windowOrder_.push_back(w.id);
        tree->current_ = w.id;  // a new window comes to the front
    }
}

inline void Tree::Hooks::changing(Widget& w, const gui::Action& rec) {
    keepChoice = hasChoices(w.kind) && keepsChoice(rec.ActionType);
    // Compared while w.S still holds the old value; changed() acts on the outcome.
    newValue = !keepChoice && w.S != rec.S;
    if (keepChoice) {
        // The move leaves w.S unspecified until changed() puts the choice back.
        chosen = std::move(w.S);
        chosenCursor = w.cursor;
    }
}

inline void Tree::Hooks::changed(Widget& w, const gui::Action& rec) {
    if (keepChoice) {
        w.S = std::move(chosen);
        w.cursor = chosenCursor;
    } else if (newValue) {
        // Reached only when the value differs, so a repeated one leaves cursor and scroll where
        // they were.
        w.cursor = w.S.size();
        w.lineScroll = 0;  // a new text (an answer) opens at its top
    }
    if (rec.ActionType == ActionType::Add) {
        addedNotPicked(w, rec);
    }
}

void Tree::Hooks::deleting(Widget& w) {
    if (w.kind == WidgetType::Window) {
        std::erase(tree->windowOrder_, w.id);
    }
}

void Tree::Hooks::refused(Widget& /*w*/, const std::string& line) { tree->refusal_ = "konsel " + line; }

Applied Tree::apply(const gui::Action& rec) {
    if (gui::isFlagRecord(rec)) {
        return {};
    }
    // A refusal left from an earlier record must not be reported with this one.
    refusal_.reset();
    switch (rec.ActionType) {
        case ActionType::InitToolkit:
            nodes_.apply(rec);
            windowOrder_.clear();
            current_ = 0;
            return {true, true, {}};
        case ActionType::CloseToolkit:
            nodes_.apply(rec);
            return {};
        case ActionType::Add:
            nodes_.apply(rec);
            return {true, true, std::move(refusal_)};
        case ActionType::Delete:
            nodes_.apply(rec);
            // The front window is looked up, not compared with rec.WidgetId, so its loss is
            // noticed even when another id was deleted.
            if (current_ != 0 && find(current_) == nullptr) {
                pickWindowAfter(current_);
            }
            return {true, true, {}};
        case ActionType::Dump: {
            const Widget* w = find(rec.WidgetId);
            if (w == nullptr) {
                return {false, false, "konsel Dump() no widget id = " + std::to_string(rec.WidgetId)};
            }
            return {false, false, "konsel Dump() " + describe(*w)};
        }
        case ActionType::Get:
        case ActionType::GetText:
        case ActionType::User:
        case ActionType::UserQuit:
        case ActionType::EnableDebug:
            return {};
        default:
            break;
    }
    Widget* w = nodes_.apply(rec);
    if (w == nullptr) {
        return {};
    }
    if (rec.ActionType == ActionType::Show && w->kind == WidgetType::Window) {
        current_ = w->id;
    } else if (rec.ActionType == ActionType::Hide && w->id == current_) {
        pickWindowAfter(w->id);
    }
    return {true, true, std::move(refusal_)};
}

void Tree::pickWindowAfter(Id gone) {
    // The most recent window still shown, as a stack of windows would.
    current_ = 0;
    // Searched from the back, the newest first. With order 3, 7, 9, where 9 is gone and 7 hidden,
    // 3 is chosen; with none shown, current_ stays 0. The id in gone is skipped even if it still
    // counts as shown.
    const auto shown = std::find_if(windowOrder_.rbegin(), windowOrder_.rend(), [&](Id id) {
        const Widget* w = find(id);
        return id != gone && w != nullptr && w->shown;
    });
    if (shown != windowOrder_.rend()) {
        current_ = *shown;
    }
}

std::vector<Id> Tree::windows() const {
    std::vector<Id> out;
    for (const Id id : windowOrder_) {
        const Widget* w = find(id);
        if (w != nullptr && w->shown) {
            out.push_back(id);
        }
    }
    return out;
}

void Tree::showWindow(Id id) {
    if (Widget* w = find(id); w != nullptr && w->kind == WidgetType::Window) {
        w->shown = true;
        current_ = id;
    }
}

// Hides the window without deleting it: the node and its place in windowOrder_ remain, so
// showWindow() can bring it back.
void Tree::closeWindow(Id id) {
    Widget* w = find(id);
    if (w == nullptr) {
        return;
    }
    w->shown = false;
    if (current_ == id) {
        pickWindowAfter(id);
    }
}

// The window's currentTab wins only if it is a shown tab among the children. Otherwise the first
// shown tab is taken: with tabs 4, 5, 6 and 5 current but hidden, the result is 4. Without a shown
// tab it is 0.
Id Tree::shownTab(const Widget& window) const {
    Id first = 0;
    for (const Id kid : children(window)) {
        const Widget* k = find(kid);
        if (k == nullptr || k->kind != WidgetType::Tab || !k->shown) {
            continue;
        }
        if (kid == window.currentTab) {
            return kid;
        }
        if (first == 0) {
            first = kid;
        }
    }
    return first;
}

std::string Tree::describe(const Widget& w) const {
    std::string line = "id=" + std::to_string(w.id) + " kind=" + std::string(gui::String(w.kind)) +
                       " name=" + w.name + " parent=" + std::to_string(w.parent);
    // Dump returns this line as text, so a password goes in masked.
    const std::string value = w.password ? gui::passwordMask(w.S) : w.S;
    line += " S=" + value + " B=" + (w.B ? "true" : "false") + " I=" + std::to_string(w.I);
    line += " shown=" + std::string(w.shown ? "true" : "false") +
            " enabled=" + (w.enabled ? "true" : "false") + " box=" + std::to_string(w.box.x) + "," +
            std::to_string(w.box.y) + " " + std::to_string(w.box.w) + "x" + std::to_string(w.box.h);
    if (hasChoices(w.kind)) {
        line += " choices=" + std::to_string(w.choices.size());
    }
    return line;
}

}  // namespace konsel
