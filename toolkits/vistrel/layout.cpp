/*
 * Moves widgets into and out of the container an Entry describes, and adjusts spacing, stretch and
 * visibility there. The parent's fields steer place: a window builds its tab widget or scrolling
 * body when the first child needs it, while other parents use the grid or box they already have.
 * The inGrid mark that place sets is what unplace checks and clears. setExpand and setShown look
 * at the widget's current Qt parent, so stretch and tab hiding need place to have run first.
 */
#include "layout.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

#include "eliding_label.hpp"
#include "grid_columns.hpp"
#include "widgets.hpp"
#include "window.hpp"

namespace vistrel {

using gui::WidgetType;

namespace {

// Qt keeps pages in a stack inside the QTabWidget, so the search climbs past the direct parent. It
// stops at the nearest tab widget: something deeper inside a page gets index -1 there, and null.
QTabWidget* tabsHolding(QWidget* page, int* index) {
    for (QWidget* up = page->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            *index = tabs->indexOf(page);
            return *index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

void addToColumn(Entry& parent, QWidget* w) {
    if (parent.endsInStretch) {
        // Goes in ahead of the trailing stretch, which must stay last: with two widgets and the
        // stretch, count() is 3 and the new one gets index 2.
        parent.box->insertWidget(parent.box->count() - 1, w);
    } else {
        parent.box->addWidget(w);
    }
}

QLayout* layoutOf(Entry& e) {
    if (e.box != nullptr) {
        return e.box;
    }
    return e.grid;
}

}  // namespace

QScrollArea* scrollingColumn(QBoxLayout** column) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->addStretch(1);
    area->setWidget(content);
    *column = box;
    return area;
}

bool place(Entry& parent, Entry& child, std::int64_t atW, std::int64_t atH) {
    QWidget* w = child.widget;
    if (w == nullptr || child.kind == WidgetType::Window) {
        return true;  // nothing to place, or a window of its own
    }
    if (parent.kind == WidgetType::Window) {
        if (child.kind == WidgetType::Tab) {
            if (parent.tabs == nullptr) {
                parent.tabs = new QTabWidget;
                parent.tabs->setDocumentMode(true);
                parent.frame->addWidget(parent.tabs, 1);
            }
            parent.tabs->addTab(w, plainCaption(child.name));
            return true;
        }
        if (parent.box == nullptr) {
            parent.frame->addWidget(scrollingColumn(&parent.box), 1);
            parent.endsInStretch = true;
        }
        addToColumn(parent, w);
        return true;
    }
    if (parent.grid != nullptr) {
        // Both coordinates must be at least 1: AtW 3, AtH 2 gives row 1, column 2. Otherwise the
        // child starts a new row after the last, at column 0.
        const bool atCell = atW >= 1 && atH >= 1;
        const int row = atCell ? static_cast<int>(atH - 1) : parent.grid->rowCount();
        const int column = atCell ? static_cast<int>(atW - 1) : 0;
        parent.grid->addWidget(w, row, column);
        child.inGrid = parent.id;
        child.gridRow = row;
        child.gridColumn = column;
        if (parent.columns != nullptr) {
            parent.columns->placed(w, row, column);
        }
        return true;
    }
    if (parent.box != nullptr) {
        addToColumn(parent, w);
        return true;
    }
    return false;
}

void unplace(Entry& child) {
    QWidget* w = child.widget;
    if (auto* cell = dynamic_cast<ElidingLabel*>(w); cell != nullptr && child.inGrid >= 0) {
        cell->setEliding(false);  // out of the grid, whole again
    }
    child.inGrid = -1;
    if (w == nullptr || w->parentWidget() == nullptr || child.kind == WidgetType::Window) {
        return;
    }
    int index = -1;
    if (QTabWidget* tabs = tabsHolding(w, &index); tabs != nullptr && child.kind == WidgetType::Tab) {
        tabs->removeTab(index);
    } else if (QLayout* holder = w->parentWidget()->layout()) {
        holder->removeWidget(w);
    }
    w->hide();
    // No Qt parent owns the widget after this, so it outlives the container it came from.
    w->setParent(nullptr);
}

void setMargins(Entry& e, bool on) {
    const int m = on ? e.widget->style()->pixelMetric(QStyle::PM_LayoutLeftMargin) : 0;
    if (QLayout* l = layoutOf(e)) {
        l->setContentsMargins(m, m, m, m);
        return;
    }
    if (e.widget != nullptr) {
        e.widget->setContentsMargins(m, m, m, m);
    }
}

void setPadding(Entry& e, bool on) {
    QLayout* l = layoutOf(e);
    if (l == nullptr) {
        return;
    }
    // The style answers -1 when it leaves spacing to the widgets.
    const int s = on ? std::max(6, e.widget->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)) : 0;
    // The floor turns a style's -1 into 6, while 9 stays 9; with padding off the spacing is 0.
    l->setSpacing(s);
    if (e.columns != nullptr) {
        e.columns->spacingChanged();
    }
}

void setExpand(Entry& e) {
    QWidget* w = e.widget;
    if (w == nullptr) {
        return;
    }
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (w->parentWidget() == nullptr) {
        return;
    }
    // In a column from scrollingColumn the trailing stretch also has factor 1, so the two share
    // the spare height evenly.
    if (auto* box = qobject_cast<QBoxLayout*>(w->parentWidget()->layout())) {
        box->setStretchFactor(w, 1);
    }
}

void setShown(Entry& e, bool shown) {
    if (e.widget == nullptr) {
        return;
    }
    int index = -1;
    // The tab widget decides which page is visible, so a page is hidden through its tab, not with
    // setVisible.
    if (QTabWidget* tabs = tabsHolding(e.widget, &index); tabs != nullptr && e.kind == WidgetType::Tab) {
        tabs->setTabVisible(index, shown);
        return;
    }
    e.widget->setVisible(shown);
}

}  // namespace vistrel
