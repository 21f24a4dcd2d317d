#include "widgets.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QTextDocument>

#include "eliding_label.hpp"

namespace vistrel {

using gui::WidgetType;

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString plainCaption(const std::string& s) { return qs(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString plainWindowTitle(const std::string& s) {
    return qs(s).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString plainToolTip(const std::string& s) {
    // Rich text that shows the text itself, as a tool tip is always read as
    // markup when it looks like markup.
    return s.empty() ? QString() : Qt::convertFromPlainText(qs(s), Qt::WhiteSpaceNormal);
}

ElidingLabel* plainLabel(const std::string& s) {
    auto* l = new ElidingLabel;
    // A value in the records grid can be selected and copied; by the mouse
    // only, so labels stay out of the Tab order.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setFullText(qs(s));
    // Its menu's Copy takes the selection, or the whole text when nothing is
    // selected (a cut value has no selection): one right-click copies a
    // value.
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(l, &QLabel::customContextMenuRequested, l, [l](const QPoint& at) {
        auto* menu = new QMenu(l);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Copy"), l, [l] {
            QGuiApplication::clipboard()->setText(l->hasSelectedText() ? l->selectedText() : l->text());
        });
        menu->popup(l->mapToGlobal(at));
    });
    return l;
}

gui::Action Context::event(const Entry& e, gui::ActionType kind) const { return gui::eventAbout(e, kind); }

void Context::send(gui::Action ev) const {
    if (!applying && events != nullptr) {
        events->send(std::move(ev));
    }
}

void makeWidget(Entry& e, const gui::Action& rec, Context& ctx) {
    switch (rec.WidgetType) {
        case WidgetType::Window:
        case WidgetType::Tab:
        case WidgetType::Group:
        case WidgetType::Box:
        case WidgetType::Grid:
            makeContainer(e, rec, ctx);
            return;
        case WidgetType::Button:
        case WidgetType::Checkbox:
        case WidgetType::Label:
        case WidgetType::Image:
            makeControl(e, rec, ctx);
            return;
        case WidgetType::Dropdown:
        case WidgetType::Combobox:
            makeChoices(e, rec, ctx);
            return;
        case WidgetType::Textbox:
            makeText(e, rec, ctx);
            return;
        case WidgetType::Slider:
        case WidgetType::Spinner:
            makeNumber(e, rec, ctx);
            return;
        default:
            return;  // the root, the flag node and kinds the library never makes
    }
}

void changeWidget(Entry& e, const gui::Action& rec, Change change) {
    if (e.widget == nullptr) {
        return;
    }
    switch (e.kind) {
        case WidgetType::Window:
        case WidgetType::Tab:
        case WidgetType::Group:
        case WidgetType::Box:
        case WidgetType::Grid:
            changeContainer(e, rec, change);
            return;
        case WidgetType::Button:
        case WidgetType::Checkbox:
        case WidgetType::Label:
        case WidgetType::Image:
            changeControl(e, rec, change);
            return;
        case WidgetType::Dropdown:
        case WidgetType::Combobox:
            changeChoices(e, rec, change);
            return;
        case WidgetType::Textbox:
            changeText(e, rec, change);
            return;
        case WidgetType::Slider:
        case WidgetType::Spinner:
            changeNumber(e, rec, change);
            return;
        default:
            return;
    }
}

}  // namespace vistrel
