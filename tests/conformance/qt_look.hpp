// What vistrel shows of a node, read from its Qt widget: hidden, disabled
// and placed as Qt has them.
#pragma once

#include <QWidget>

#include "builder.hpp"
#include "event_sink.hpp"
#include "render.hpp"

namespace conformance {

struct NoEvents : vistrel::EventSink {
    void send(gui::Action /*ev*/) override {}
};

inline Look qtLook(const vistrel::Builder& b, const vistrel::Entry& e) {
    using gui::WidgetType;
    const QWidget* w = e.widget;
    if (w == nullptr) {
        return mirrorLook(b.mirror(), e);
    }
    const bool window = e.kind == WidgetType::Window || e.kind == WidgetType::Stdout;
    const bool unplaced = !window && w->parentWidget() == nullptr;
    // A widget with no place is hidden whatever its node says; the node's word counts then.
    const bool hidden = window     ? e.hiddenByRecord
                        : unplaced ? !e.shown
                                   : w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    return {hidden, w->testAttribute(Qt::WA_ForceDisabled), unplaced};
}

}  // namespace conformance
