/*
 * Steers two things in a grid layout: which column stretches, and a copy of the first row laid
 * over the top of the scrolling page. placed() and textChanged() feed the text lengths that choose
 * the column. Events from the grid and its first row, and moves of the page's scroll bar, all lead
 * to keepHeader(), which works out the copy's state anew each time. The widget must already be in
 * the layout when placed() is called, because the column count is read from there.
 */
#include "grid_columns.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "eliding_label.hpp"

namespace vistrel {

namespace {
// Two columns are a form of captions and fields, whose first row is a field
// like the others; a table has more.
constexpr int tableColumns = 3;
}  // namespace

GridColumns::GridColumns(QWidget* grid, QGridLayout* layout) : QObject(grid), grid_(grid), layout_(layout) {
    grid_->installEventFilter(this);
}

void GridColumns::placed(QWidget* w, int row, int column) {
    if (row == 0) {
        // Its size and place are the header copy's.
        w->installEventFilter(this);
    } else if (auto* cell = dynamic_cast<ElidingLabel*>(w)) {
        // A cell gives up what its column cannot have: the grid is never
        // wider than the window offers, whatever a value holds.
        cell->setEliding(true);
    }
    // The third column (index 2) turns a form into a table, so the wider gap is applied now.
    if (column == tableColumns - 1) {
        spacingChanged();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        textChanged(label, row, column);
    }
}

void GridColumns::spacingChanged() {
    if (layout_->columnCount() >= tableColumns) {
        // The spacing can be -1 when the style gives none, hence the max. A row gap of 6 gives a
        // column gap of 12.
        layout_->setHorizontalSpacing(2 * std::max(layout_->verticalSpacing(), 0));
    }
}

void GridColumns::textChanged(const QLabel* label, int row, int column) {
    // First-row texts do not count towards the widest column, but a copy on show must take over
    // the new text. A negative column means the label has no cell.
    if (row == 0 || column < 0) {
        if (row == 0 && header_ != nullptr && header_->isVisible()) {
            keepHeader();
        }
        return;
    }
    const auto col = static_cast<std::size_t>(column);
    if (longest_.size() <= col) {
        longest_.resize(col + 1, 0);
    }
    // Only grows: a text that gets shorter later does not lower its column's mark.
    longest_[col] = std::max(longest_[col], label->text().size());
    if (stretched_ == column) {
        return;
    }
    // A tie keeps the present column: if it has 20 characters, another one takes over at 21, not
    // at 20.
    if (stretched_ >= 0 && longest_[static_cast<std::size_t>(stretched_)] >= longest_[col]) {
        return;
    }
    // The other columns keep their content's width only while one column
    // stretches.
    if (stretched_ >= 0) {
        layout_->setColumnStretch(stretched_, 0);
    }
    stretched_ = column;
    layout_->setColumnStretch(column, 1);
}

QScrollArea* GridColumns::page() {
    // Looked up on demand, as the grid may not be inside a scroll area yet when it is made. A
    // failed search is repeated at the next call.
    if (page_ == nullptr) {
        for (QWidget* up = grid_->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                page_ = area;
                QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                 [this] { keepHeader(); });
                break;
            }
        }
    }
    return page_;
}

bool GridColumns::eventFilter(QObject* watched, QEvent* ev) {
    switch (ev->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            keepHeader();
            break;
        case QEvent::ParentChange:
            // The copy is a child of the old page's viewport, so it goes when the grid moves
            // elsewhere. Its labels are deleted with it, so their pointers must be dropped too.
            if (watched == grid_) {
                page_ = nullptr;
                delete header_;
                headerLabels_.clear();
            }
            break;
        default:
            break;
    }
    // The events are only observed; the widgets still get them.
    return false;
}

void GridColumns::keepHeader() {
    QScrollArea* area = layout_->columnCount() >= tableColumns ? page() : nullptr;
    if (area == nullptr || !grid_->isVisible()) {
        return;
    }
    QWidget* viewport = area->viewport();
    int height = 0;
    for (int c = 0; c < layout_->columnCount(); ++c) {
        if (QLayoutItem* item = layout_->itemAtPosition(0, c); item != nullptr && item->widget() != nullptr) {
            // The header's lower edge in the grid's coordinates: a label at y 0 with height 24 has
            // bottom 23, which gives 24.
            height = std::max(height, item->widget()->geometry().bottom() + 1);
        }
    }
    const QPoint top = grid_->mapTo(viewport, QPoint(0, 0));
    // In view, or the grid's rows gone as well: nothing to keep.
    if (height == 0 || top.y() >= 0 || top.y() + grid_->height() <= height) {
        if (header_ != nullptr) {
            header_->hide();
        }
        return;
    }
    if (header_ == nullptr) {
        header_ = new QWidget(viewport);
        header_->setObjectName(QStringLiteral("gridHeader"));
        header_->setAutoFillBackground(true);
        // If the old copy was deleted along with its viewport, these pointers dangle, so the list
        // starts empty with each new copy.
        headerLabels_.clear();
    }
    std::size_t n = 0;
    for (int c = 0; c < layout_->columnCount(); ++c) {
        QLayoutItem* item = layout_->itemAtPosition(0, c);
        const auto* source = item != nullptr ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
        if (source == nullptr) {
            continue;
        }
        // Copies are reused in order of use, not by column, since columns without a label in the
        // first row are skipped.
        if (headerLabels_.size() <= n) {
            auto* copy = new QLabel(header_);
            copy->setTextFormat(Qt::PlainText);
            headerLabels_.push_back(copy);
        }
        QLabel* copy = headerLabels_[n++];
        copy->setText(source->text());
        // Works unconverted because the copy shares the grid's left edge and width, so columns
        // line up.
        copy->setGeometry(source->geometry());
        copy->show();
    }
    // Left from a call that found more labels in the first row.
    for (; n < headerLabels_.size(); ++n) {
        headerLabels_[n]->hide();
    }
    // x follows the grid, so the copy moves along with sideways scrolling.
    header_->setGeometry(top.x(), 0, grid_->width(), height + layout_->verticalSpacing() / 2);
    header_->show();
    header_->raise();
}

}  // namespace vistrel
