/*
 * Folds each change of look into a few flags and turns them back into records on demand, so a long
 * run of changes replays as five records at most.
 */
#include "gui/look.hpp"

namespace gui {

void Look::apply(ActionType kind, bool withExpand) {
    switch (kind) {
        case ActionType::Show:
        case ActionType::Hide:
            hidden = kind == ActionType::Hide;
            return;
        case ActionType::Enable:
        case ActionType::Disable:
            disabled = kind == ActionType::Disable;
            return;
        case ActionType::Margin:
        case ActionType::Unmargin:
            marginSet = true;
            margin = kind == ActionType::Margin;
            return;
        case ActionType::Pad:
            // Leaves padSet and pad alone: Unpad followed by Expand gives pad false with expand
            // true, and replay emits a record for each.
            if (withExpand) {
                expand = true;
                return;
            }
            padSet = true;
            pad = true;
            return;
        case ActionType::Unpad:
            padSet = true;
            pad = false;
            expand = false;
            return;
        default:
            return;
    }
}

void Look::replay(const Action& node, std::vector<Action>& out) const {
    const auto add = [&](ActionType kind, bool withExpand = false) {
        Action& a = out.emplace_back(node);
        a.ActionType = kind;
        // Set even when false, since the copied node may carry an Expand of its own.
        a.Expand = withExpand;
    };
    if (hidden) {
        add(ActionType::Hide);
    }
    if (disabled) {
        add(ActionType::Disable);
    }
    if (marginSet) {
        add(margin ? ActionType::Margin : ActionType::Unmargin);
    }
    if (padSet) {
        add(pad ? ActionType::Pad : ActionType::Unpad);
    }
    // Must follow the pad record: by the rule in apply, a later Unpad would cancel the expand.
    if (expand) {
        add(ActionType::Pad, true);
    }
}

}  // namespace gui
