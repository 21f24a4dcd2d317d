// How a grid of labels (the records grid) sits on its page: every column at
// the width of its content but the one with the longest texts (the values),
// which takes the room left; cells below the header cut with "…" what does
// not fit; and, in a table of three columns or more, its
// first row (the header) kept in view while the page scrolls past it. GUI
// thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QWidget;

namespace vistrel {

class GridColumns : public QObject {
public:
    // Owned by grid's widget, which it watches.
    GridColumns(QWidget* grid, QGridLayout* layout);

    // A widget went into cell (row, column), counted from 0.
    void placed(QWidget* w, int row, int column);
    // A label in (row, column) has new text.
    void textChanged(const QLabel* label, int row, int column);
    // The layout's spacing was set: a table keeps twice the gap between
    // its columns as between its rows, so columns of short texts ("Off",
    // "3600") read apart.
    void spacingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void keepHeader();
    QScrollArea* page();

    QWidget* grid_;
    QGridLayout* layout_;
    // Per column, the longest label text below the header, in characters:
    // cheaper than a width, and close enough to pick the values' column.
    std::vector<qsizetype> longest_;
    int stretched_ = -1;
    QPointer<QScrollArea> page_;
    // The header's copy drawn over the top of the page while the header row
    // is scrolled out of view; made on first need, a child of the viewport.
    QPointer<QWidget> header_;
    std::vector<QLabel*> headerLabels_;
};

}  // namespace vistrel
