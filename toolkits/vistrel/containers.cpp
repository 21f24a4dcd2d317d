// Window, Tab, Group, Box and Grid: the kinds that hold other widgets.
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include "grid_columns.hpp"
#include "layout.hpp"
#include "widgets.hpp"
#include "window.hpp"

namespace vistrel {

using gui::WidgetType;

namespace {

// Climbs the whole parent chain because QTabWidget keeps its pages in an inner stacked widget, so
// a page's direct parent is not the tab widget. Null while the page sits in no tab widget.
QTabWidget* tabsAround(QWidget* page) {
    for (QWidget* up = page->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            return tabs;
        }
    }
    return nullptr;
}

}  // namespace

void makeContainer(Entry& e, const gui::Action& rec, Context& ctx) {
    switch (rec.WidgetType) {
        case WidgetType::Window: {
            auto* w = new Window(ctx);
            // Only the first window made becomes the main one; later windows leave ctx.mainWindow
            // as it is.
            if (ctx.mainWindow == nullptr) {
                ctx.mainWindow = w;
            }
            w->setWindowTitle(plainWindowTitle(rec.Text));
            auto* central = new QWidget;
            // A window fills e.frame and leaves e.box null, so code that adds children has to
            // treat windows apart.
            e.frame = new QVBoxLayout(central);
            e.frame->setContentsMargins(0, 0, 0, 0);
            w->setCentralWidget(central);
            // The event is built once and copied into the closure. ctx is held by reference, so it
            // must outlive the window.
            w->onClose = [&ctx, ev = ctx.event(e, gui::ActionType::User)] { ctx.send(ev); };
            e.widget = w;
            return;
        }
        case WidgetType::Tab:
            // rec.Text is not used here: a tab's caption sits on the tab widget's button, not on
            // the page.
            e.widget = scrollingColumn(&e.box);
            e.endsInStretch = true;
            return;
        case WidgetType::Group: {
            auto* g = new QGroupBox(plainCaption(rec.Text));
            e.box = new QVBoxLayout(g);
            e.widget = g;
            return;
        }
        case WidgetType::Box: {
            auto* w = new QWidget;
            e.box = new QBoxLayout(rec.B ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, w);
            e.box->setContentsMargins(0, 0, 0, 0);
            e.widget = w;
            return;
        }
        case WidgetType::Grid: {
            auto* w = new QWidget;
            e.grid = new QGridLayout(w);
            e.grid->setContentsMargins(0, 0, 0, 0);
            // Takes w as its QObject parent, so it is deleted with the grid's widget and e.columns
            // must not be used after that.
            e.columns = new GridColumns(w, e.grid);
            e.widget = w;
            return;
        }
        default:
            return;
    }
}

// Chosen by e.kind, the kind the entry was made with, since the casts below depend on what
// makeContainer built. A Grid has nothing to change and falls to the default.
void changeContainer(Entry& e, const gui::Action& rec, Change) {
    switch (e.kind) {
        case WidgetType::Window:
            e.widget->setWindowTitle(plainWindowTitle(rec.Text));
            return;
        case WidgetType::Tab:
            if (QTabWidget* tabs = tabsAround(e.widget)) {
                tabs->setTabText(tabs->indexOf(e.widget), plainCaption(rec.Text));
            }
            return;
        case WidgetType::Group:
            static_cast<QGroupBox*>(e.widget)->setTitle(plainCaption(rec.Text));
            return;
        case WidgetType::Box:
            // Turns the existing layout, so the children stay in place and in order: true gives a
            // row, false a column.
            e.box->setDirection(rec.B ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            return;
        default:
            return;
    }
}

}  // namespace vistrel
