// A plain-text label that, once told to, gives up room it cannot have: its
// text is drawn cut with "…" to the width it gets, the whole text stays in
// its tool tip and in its menu's Copy. The records grid's cells are such
// labels, so one long value (a DKIM key, a hostile TXT record) does not push
// the grid wider than its window. GUI thread only.
#pragma once

#include <QLabel>
#include <QString>

namespace vistrel {

class ElidingLabel : public QLabel {
public:
    ElidingLabel();

    // The label's text, always whole (text() gives it too); only the
    // drawing is cut.
    void setFullText(const QString& text);
    // On: the label asks for little room and cuts what it draws to what it
    // gets.
    void setEliding(bool on);
    bool isElided() const { return elided_; }
    // What is drawn: the text, or its cut.
    QString shownText() const { return elided_ ? cut_ : text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    // Whether the whole text fits the width the label has, and the cut to
    // draw when it does not.
    void fit();

    bool eliding_ = false;
    bool elided_ = false;
    QString cut_;
    // The text the tool tip was made from; null while there is none.
    QString tipFor_;
    // A fit is posted after a text change: one, however many texts come
    // before it.
    bool fitPending_ = false;
};

}  // namespace vistrel
