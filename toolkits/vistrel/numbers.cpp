// Slider and Spinner, each within the range X..Y of its record.
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "widgets.hpp"

namespace vistrel {

using gui::WidgetType;

namespace {

// Qt's ranges are int; the library's are 64-bit.
int narrow(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The range goes in before the value, because Qt clamps a value to the range in force. X and Y may
// come in either order: X 10, Y 0, I 15 gives the range 0..10 and the value 10.
template <class W>
void setRange(W* w, const gui::Action& rec) {
    const int low = narrow(std::min(rec.X, rec.Y));
    const int high = narrow(std::max(rec.X, rec.Y));
    w->setRange(low, high);
    w->setValue(narrow(rec.I));
}

}  // namespace

void makeNumber(Entry& e, const gui::Action& rec, Context& ctx) {
    // The connection keeps its own copy of ev, but ctx is held by reference and must outlive the
    // widget.
    auto report = [&ctx, ev = ctx.event(e, gui::ActionType::Set)](int value) mutable {
        ev.I = value;
        ctx.send(ev);
    };
    if (rec.WidgetType == WidgetType::Slider) {
        auto* s = new QSlider(Qt::Horizontal);
        s->setMinimumWidth(120);
        setRange(s, rec);
        s->setToolTip(plainToolTip(rec.Name));
        // Connected only after setRange, so the starting value sends no Set event.
        QObject::connect(s, &QSlider::valueChanged, s, report);
        e.widget = s;
        return;
    }
    auto* s = new QSpinBox;
    setRange(s, rec);
    s->setToolTip(plainToolTip(rec.Name));
    QObject::connect(s, &QSpinBox::valueChanged, s, report);
    e.widget = s;
}

void changeNumber(Entry& e, const gui::Action& rec, Change) {
    if (auto* s = qobject_cast<QSlider*>(e.widget)) {
        setRange(s, rec);
        return;
    }
    // makeNumber creates only these two kinds, so what is not a slider is a spin box.
    setRange(static_cast<QSpinBox*>(e.widget), rec);
}

}  // namespace vistrel
