#include "tree.hpp"

#include <algorithm>

#include "gui/toolkit/mask.hpp"

namespace konsel {

using gui::ActionType;
using gui::WidgetType;

bool hasChoices(WidgetType kind) { return kind == WidgetType::Dropdown || kind == WidgetType::Combobox; }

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

Applied Tree::apply(const gui::Action& rec) {
    // Flag records name a debug switch, not a widget.
    if (rec.WidgetType == WidgetType::Flag && rec.ActionType != ActionType::Add) {
        return {};
    }
    switch (rec.ActionType) {
        case ActionType::InitToolkit:
            // A replay of the whole tree follows.
            nodes_.clear();
            orphans_.clear();
            windowOrder_.clear();
            current_ = 0;
            closed_ = false;
            return {true, true, {}};
        case ActionType::CloseToolkit:
            closed_ = true;
            return {};
        case ActionType::Add:
            add(rec);
            return {true, true, {}};
        case ActionType::Delete:
            remove(rec.WidgetId);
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
    Widget* w = find(rec.WidgetId);
    if (w == nullptr) {
        return {};
    }
    switch (rec.ActionType) {
        case ActionType::Show:
            w->shown = true;
            if (w->kind == WidgetType::Window) {
                current_ = w->id;
            }
            break;
        case ActionType::Hide:
            w->shown = false;
            if (w->id == current_) {
                pickWindowAfter(w->id);
            }
            break;
        case ActionType::Enable:
            w->enabled = true;
            break;
        case ActionType::Disable:
            w->enabled = false;
            break;
        case ActionType::Margin:
            w->margin = true;
            break;
        case ActionType::Unmargin:
            w->margin = false;
            break;
        case ActionType::Pad:
            // Expand() arrives as a Pad carrying Expand.
            (rec.Expand ? w->expand : w->pad) = true;
            break;
        case ActionType::Unpad:
            w->pad = false;
            w->expand = false;
            break;
        case ActionType::AddText:
            if (hasChoices(w->kind)) {
                // Offered, not picked: the library also stores the new choice
                // as the node's value, which is not what the user chose.
                const std::string chosen = w->S;
                const std::size_t cursor = w->cursor;
                update(*w, rec);
                w->S = chosen;
                w->cursor = cursor;
                w->choices.push_back(rec.Text.empty() ? rec.S : rec.Text);
            } else {
                update(*w, rec);
            }
            break;
        case ActionType::Move:
        case ActionType::Set:
        case ActionType::SetText:
        case ActionType::Append:
        default:
            update(*w, rec);
            break;
    }
    return {true, true, {}};
}

void Tree::add(const gui::Action& rec) {
    auto [it, created] = nodes_.try_emplace(rec.WidgetId);
    Widget& w = it->second;
    if (created) {
        w.id = rec.WidgetId;
        w.parent = rec.ParentId;
        w.kind = rec.WidgetType;
        attach(w);
        // Children that came before this node hang under it now.
        if (const auto o = orphans_.find(w.id); o != orphans_.end()) {
            const std::vector<Id> kids = std::move(o->second);
            orphans_.erase(o);
            for (const Id kid : kids) {
                if (Widget* k = find(kid)) {
                    attach(*k);
                }
            }
        }
        if (rec.WidgetType == WidgetType::Window) {
            windowOrder_.push_back(w.id);
            current_ = w.id;  // a new window comes to the front
        }
    }
    update(w, rec);
    // A replayed drop-down carries only its last choice, in S (and in Text
    // once a choice was added); a value equal to that last choice is the
    // library's record of the addition, not a pick.
    if (hasChoices(w.kind) && !w.S.empty() &&
        std::find(w.choices.begin(), w.choices.end(), w.S) == w.choices.end()) {
        w.choices.push_back(w.S);
    }
    if (hasChoices(w.kind) && w.S == rec.Text && rec.Text != rec.Name) {
        w.S.clear();
        w.cursor = 0;
    }
}

void Tree::update(Widget& w, const gui::Action& rec) {
    w.kind = rec.WidgetType;
    w.name = rec.Name;
    w.text = rec.Text;
    if (w.S != rec.S) {
        w.S = rec.S;
        w.cursor = w.S.size();
        w.lineScroll = 0;  // a new text (an answer) opens at its top
    }
    w.B = rec.B;
    w.I = rec.I;
    w.X = rec.X;
    w.Y = rec.Y;
    w.AtW = rec.AtW;
    w.AtH = rec.AtH;
    w.password = rec.Password;
    if (rec.ParentId != w.parent) {
        detach(w);
        w.parent = rec.ParentId;
        attach(w);
    }
}

void Tree::attach(Widget& w) {
    if (w.parent == w.id) {
        return;
    }
    // Refuse a link that would make the node its own ancestor.
    for (Id cur = w.parent;;) {
        if (cur == w.id) {
            return;
        }
        const Widget* p = find(cur);
        if (p == nullptr) {
            if (cur == w.parent) {
                orphans_[w.parent].push_back(w.id);
                return;
            }
            break;
        }
        if (!p->attached || p->parent == p->id) {
            break;
        }
        cur = p->parent;
    }
    find(w.parent)->children.push_back(w.id);
    w.attached = true;
}

void Tree::detach(Widget& w) {
    if (!w.attached) {
        if (const auto o = orphans_.find(w.parent); o != orphans_.end()) {
            std::erase(o->second, w.id);
        }
        return;
    }
    w.attached = false;
    if (Widget* p = find(w.parent)) {
        std::erase(p->children, w.id);
    }
}

void Tree::remove(Id id) {
    Widget* w = find(id);
    if (w == nullptr) {
        return;
    }
    detach(*w);
    std::vector<Id> pending{id};
    while (!pending.empty()) {
        const Id cur = pending.back();
        pending.pop_back();
        const auto it = nodes_.find(cur);
        if (it == nodes_.end()) {
            continue;
        }
        pending.insert(pending.end(), it->second.children.begin(), it->second.children.end());
        if (it->second.kind == WidgetType::Window) {
            std::erase(windowOrder_, cur);
        }
        nodes_.erase(it);
        if (cur == current_) {
            pickWindowAfter(cur);
        }
    }
}

bool Tree::isWindow(Id id) const {
    const Widget* w = find(id);
    return w != nullptr && w->kind == WidgetType::Window;
}

void Tree::pickWindowAfter(Id gone) {
    // The most recent window still shown, as a stack of windows would.
    current_ = 0;
    const auto shown = std::find_if(windowOrder_.rbegin(), windowOrder_.rend(), [&](Id id) {
        const Widget* w = find(id);
        return id != gone && w != nullptr && w->shown;
    });
    if (shown != windowOrder_.rend()) {
        current_ = *shown;
    }
}

Widget* Tree::find(Id id) {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

const Widget* Tree::find(Id id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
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

Id Tree::shownTab(const Widget& window) const {
    Id first = 0;
    for (const Id kid : window.children) {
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
