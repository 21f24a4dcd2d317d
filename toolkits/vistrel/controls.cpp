// Button, Checkbox, Label and Image.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "eliding_label.hpp"
#include "widgets.hpp"

namespace vistrel {

using gui::WidgetType;

void makeControl(Entry& e, const gui::Action& rec, Context& ctx) {
    switch (rec.WidgetType) {
        case WidgetType::Button: {
            auto* b = new QPushButton(plainCaption(rec.Text));
            // Each click sends a copy of the event prepared here. With b as the context object the
            // connection ends with the button, but ctx is held by reference and must outlive it.
            QObject::connect(b, &QPushButton::clicked, b,
                             [&ctx, ev = ctx.event(e, gui::ActionType::User)] { ctx.send(ev); });
            e.widget = b;
            return;
        }
        case WidgetType::Checkbox: {
            auto* c = new QCheckBox(plainCaption(rec.Text));
            // Set before the connection below is made, so the starting state sends no event.
            c->setChecked(rec.B);
            QObject::connect(c, &QCheckBox::toggled, c,
                             [&ctx, ev = ctx.event(e, gui::ActionType::Set)](bool on) mutable {
                                 // ev is the closure's own copy, hence mutable: B is overwritten
                                 // each time and the other fields stay as they were at creation.
                                 ev.B = on;
                                 ctx.send(ev);
                             });
            e.widget = c;
            return;
        }
        case WidgetType::Label:
            e.widget = plainLabel(rec.Text);
            return;
        case WidgetType::Image: {
            // The library hands over no picture: a framed placeholder that
            // names the image.
            auto* l = plainLabel(rec.Text);
            l->setFrameShape(QFrame::Box);
            l->setAlignment(Qt::AlignCenter);
            // Keeps the frame visible even when the name is short or empty.
            l->setMinimumSize(96, 64);
            e.widget = l;
            return;
        }
        default:
            return;
    }
}

void changeControl(Entry& e, const gui::Action& rec, Change change) {
    switch (e.kind) {
        case WidgetType::Button:
            static_cast<QPushButton*>(e.widget)->setText(plainCaption(rec.Text));
            return;
        case WidgetType::Checkbox: {
            auto* c = static_cast<QCheckBox*>(e.widget);
            // The tick follows rec.B only for Set and Add. After SetText or AddText a ticked box
            // stays ticked even if rec.B is false, while the caption is replaced in all cases.
            if (change == Change::Set || change == Change::Add) {
                c->setChecked(rec.B);
            }
            c->setText(plainCaption(rec.Text));
            return;
        }
        case WidgetType::Label:
        case WidgetType::Image:
            // The cast needs both kinds to have been made as an ElidingLabel. An unchanged text
            // returns early there, without a repaint.
            static_cast<ElidingLabel*>(e.widget)->setFullText(qs(rec.Text));
            return;
        default:
            return;
    }
}

}  // namespace vistrel
