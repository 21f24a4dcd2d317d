// The operations that change an existing widget: log, record the new value in
// the node, build one record from the node, send it.
#include "gui/log/log.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

namespace {

// Records a change under the tree lock and sends the snapshot taken with it.
template <class Change>
void change(Node* n, ActionType kind, Change&& apply) {
    Action a;
    {
        detail::TreeGuard tree(detail::treeLock());
        apply(*n);
        a = detail::newActionLocked(n, kind);
    }
    sendAction(a);
}

// The look changes are kept in the node, so a replay can repeat them.
void changeLook(Node* n, ActionType kind, bool expand) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    Action a;
    {
        detail::TreeGuard tree(detail::treeLock());
        n->look.apply(kind, expand);
        a = detail::newActionLocked(n, kind);
    }
    a.Expand = expand;
    sendAction(a);
}

}  // namespace

Node* Node::sendChange(gui::ActionType kind) {
    changeLook(this, kind, false);
    return this;
}

Node* Node::Show() { return sendChange(ActionType::Show); }
Node* Node::Hide() { return sendChange(ActionType::Hide); }
Node* Node::Enable() { return sendChange(ActionType::Enable); }
Node* Node::Disable() { return sendChange(ActionType::Disable); }
Node* Node::Margin() { return sendChange(ActionType::Margin); }
Node* Node::Unmargin() { return sendChange(ActionType::Unmargin); }
Node* Node::Pad() { return sendChange(ActionType::Pad); }
Node* Node::Unpad() { return sendChange(ActionType::Unpad); }

Node* Node::Expand() {
    changeLook(this, ActionType::Pad, true);
    return this;
}

void Node::Add(std::string_view str) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    log(debugGui, "gui.Add() value =", detail::shown(this, str));
    change(this, ActionType::Add, [&](Node& n) BREL_TREE_LOCKED { n.S = str; });
}

void Node::AddText(std::string_view str) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    log(debugChange, "AddText() value =", detail::shown(this, str));
    change(this, ActionType::AddText, [&](Node& n) BREL_TREE_LOCKED {
        n.Text = str;
        n.S = str;
    });
}

Node* Node::SetText(std::string_view text) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    log(debugChange, "SetText() value =", detail::shown(this, text));
    change(this, ActionType::SetText, [&](Node& n) BREL_TREE_LOCKED {
        n.Text = text;
        n.S = text;
    });
    return this;
}

void Node::AppendText(std::string_view str) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    change(this, ActionType::SetText, [&](Node& n) BREL_TREE_LOCKED {
        n.S += str;
        n.Text = n.S;
    });
}

void Node::set(const SetValue& val) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    using K = SetValue::Kind;
    // Printed first, so a password entry's value is masked whatever its kind.
    const std::string printed = val.kind == K::Bool  ? logfmt::join(val.b)
                                : val.kind == K::Int ? logfmt::join(val.i)
                                                     : val.text;
    log(debugChange, "Set() value =", detail::shown(this, printed));
    if (val.kind == K::Other) {
        log(debugError, "Set() unknown type =", detail::shown(this, printed));
    }
    change(this, ActionType::Set, [&](Node& n) BREL_TREE_LOCKED {
        switch (val.kind) {
            case K::Bool:
                n.B = val.b;
                break;
            case K::Int:
                n.I = val.i;
                break;
            case K::Text:
                n.Text = val.text;
                n.S = val.text;
                break;
            case K::Other:
                break;  // the node stays as it was; the record still goes out
        }
    });
}

std::string Node::GetText() {
    detail::TreeGuard tree(detail::treeLock());
    return S;
}

bool Node::Checked() {
    detail::TreeGuard tree(detail::treeLock());
    return B;
}

Action Node::snapshot() { return detail::snapshot(this, ActionType::Add); }

void Node::SetCustom(std::function<void()> custom) {
    detail::TreeGuard tree(detail::treeLock());
    Custom = std::move(custom);
}

}  // namespace gui
