// A plain-text label that, once told to, gives up room it cannot have: its
// text is cut with "…" to the width it gets, the whole text stays in its
// tool tip and in its menu's Copy. The records grid's cells are such labels,
// so one long value (a DKIM key, a hostile TXT record) does not push the
// grid wider than its window. GUI thread only.
#pragma once

#include <QLabel>
#include <QString>

namespace vistrel {

class ElidingLabel : public QLabel {
public:
    ElidingLabel();

    // The text in full; what is drawn may be a cut of it.
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // On: the label asks for little room and cuts its text to what it gets.
    void setEliding(bool on);
    bool isElided() const { return elided_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* ev) override;

private:
    void fit();

    QString full_;
    // The label's hints with the whole text drawn, kept from the last
    // change: the layout reads them often, the text changes seldom.
    QSize fullHint_;
    bool eliding_ = false;
    bool elided_ = false;
};

// The whole text of a label, cut or not.
QString fullText(const QLabel& label);

}  // namespace vistrel
