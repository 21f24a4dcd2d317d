// Textbox: a single line when X is 1 (a password entry masks it), a text
// area otherwise. The content is the node's S; the name is the placeholder.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "widgets.hpp"

namespace vistrel {

void makeText(Entry& e, const gui::Action& rec, Context& ctx) {
    if (rec.X == 1) {
        auto* line = new QLineEdit(qs(rec.S));
        line->setPlaceholderText(qs(rec.Name));
        if (rec.Password) {
            line->setEchoMode(QLineEdit::Password);
        }
        QObject::connect(line, &QLineEdit::textEdited, line,
                         [&ctx, ev = ctx.event(e, gui::ActionType::Set)](const QString& text) mutable {
                             ev.S = text.toStdString();
                             ctx.send(ev);
                         });
        e.widget = line;
        return;
    }
    auto* area = new QPlainTextEdit(qs(rec.S));
    area->setPlaceholderText(qs(rec.Name));
    area->setMinimumSize(160, 80);
    // Tab moves on to the next widget, as everywhere else: a keyboard user
    // must get from the request box to Save.
    area->setTabChangesFocus(true);
    QObject::connect(area, &QPlainTextEdit::textChanged, area,
                     [&ctx, area, ev = ctx.event(e, gui::ActionType::Set)]() mutable {
                         ev.S = area->toPlainText().toStdString();
                         ctx.send(ev);
                     });
    e.widget = area;
}

void changeText(Entry& e, const gui::Action& rec, Change) {
    if (auto* line = qobject_cast<QLineEdit*>(e.widget)) {
        line->setEchoMode(rec.Password ? QLineEdit::Password : QLineEdit::Normal);
        if (line->text() != qs(rec.S)) {
            line->setText(qs(rec.S));
        }
        return;
    }
    auto* area = static_cast<QPlainTextEdit*>(e.widget);
    if (area->toPlainText() != qs(rec.S)) {
        area->setPlainText(qs(rec.S));
    }
}

}  // namespace vistrel
