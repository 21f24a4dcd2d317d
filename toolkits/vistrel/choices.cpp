// Dropdown (a fixed list) and Combobox (a list with an editable line).
#include <QComboBox>
#include <QLineEdit>

#include "widgets.hpp"

namespace vistrel {

using gui::WidgetType;

namespace {

// Every choice as the records send it, repeated ones too (konsel shows
// the same list).
void addChoice(QComboBox* c, const QString& choice) {
    const int current = c->currentIndex();
    c->addItem(choice);
    // A new choice is offered, not picked: what shows stays as it was.
    if (current < 0) {
        c->setCurrentIndex(-1);
    }
}

// Shows value as the current one; a drop-down offers it as a choice first.
void pick(QComboBox* c, const QString& value) {
    if (c->isEditable()) {
        c->setCurrentText(value);
        return;
    }
    if (value.isEmpty()) {
        c->setCurrentIndex(-1);
        return;
    }
    if (c->findText(value, Qt::MatchExactly) < 0) {
        addChoice(c, value);
    }
    c->setCurrentIndex(c->findText(value, Qt::MatchExactly));
}

}  // namespace

void makeChoices(Entry& e, const gui::Action& rec, Context& ctx) {
    auto* c = new QComboBox;
    c->setMinimumContentsLength(12);
    c->setPlaceholderText(qs(rec.Name));
    if (rec.WidgetType == WidgetType::Combobox) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->setPlaceholderText(qs(rec.Name));
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c,
                         [&ctx, ev = ctx.event(e, gui::ActionType::Set)](const QString& text) mutable {
                             ev.S = text.toStdString();
                             ctx.send(ev);
                         });
    }
    // Every pick, also of the choice already shown.
    QObject::connect(c, &QComboBox::activated, c,
                     [&ctx, c, ev = ctx.event(e, gui::ActionType::Set)](int index) mutable {
                         ev.S = c->itemText(index).toStdString();
                         ctx.send(ev);
                     });
    e.widget = c;
    // The Add of a replay carries the last choice added (in Text, unless it
    // is still the name) and the value (in S). Adding a choice also stores
    // it as the node's value, so a value equal to the last choice added is
    // no pick: nothing is shown as chosen until one is.
    if (rec.Text != rec.Name) {
        addChoice(c, qs(rec.Text));
    }
    if (!rec.S.empty() && !(rec.S == rec.Text && rec.Text != rec.Name)) {
        pick(c, qs(rec.S));
    }
}

void changeChoices(Entry& e, const gui::Action& rec, Change change) {
    auto* c = static_cast<QComboBox*>(e.widget);
    switch (change) {
        case Change::AddText:
            addChoice(c, qs(rec.Text.empty() ? rec.S : rec.Text));
            return;
        case Change::Add:
            // Add on an existing drop-down offers one more choice, in S.
            addChoice(c, qs(rec.S));
            return;
        case Change::Set:
        case Change::SetText:
            pick(c, qs(rec.S));
            return;
    }
}

}  // namespace vistrel
