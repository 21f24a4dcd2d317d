#include "eliding_label.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>

namespace vistrel {

namespace {
// How far an eliding label may shrink and how wide it asks to be, in
// average characters: enough to tell values apart, and a long value does
// not claim the whole screen for a window's first size.
constexpr int fewestCharacters = 8;
constexpr int mostCharacters = 80;

const QEvent::Type fitEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

ElidingLabel::ElidingLabel() { setTextFormat(Qt::PlainText); }

void ElidingLabel::setFullText(const QString& text) {
    if (text == this->text()) {
        return;
    }
    QLabel::setText(text);
    // Fitted once the layout has given the label its width for the new
    // text (its hint is measured then, not twice): a posted event comes
    // after the layout's.
    if (eliding_ && !fitPending_) {
        fitPending_ = true;
        QCoreApplication::postEvent(this, new QEvent(fitEvent));
    }
}

void ElidingLabel::setEliding(bool on) {
    if (eliding_ == on) {
        return;
    }
    eliding_ = on;
    if (on) {
        fit();
    } else if (elided_) {
        elided_ = false;
        tipFor_ = QString();
        setToolTip(QString());
    }
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    if (!eliding_) {
        return whole;
    }
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * mostCharacters), whole.height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    if (!eliding_) {
        return QLabel::minimumSizeHint();
    }
    const QSize whole = QLabel::sizeHint();
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * fewestCharacters), whole.height()};
}

bool ElidingLabel::event(QEvent* ev) {
    if (ev->type() != fitEvent) {
        return QLabel::event(ev);
    }
    fitPending_ = false;
    if (eliding_) {
        fit();
    }
    return true;
}

void ElidingLabel::resizeEvent(QResizeEvent* ev) {
    QLabel::resizeEvent(ev);
    if (eliding_ && ev->size().width() != ev->oldSize().width()) {
        fit();
    }
}

void ElidingLabel::fit() {
    // The label's own hint is the whole text's size (cached by QLabel).
    const bool cut = QLabel::sizeHint().width() > width();
    if (cut) {
        const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        QStringList lines = text().split(QLatin1Char('\n'));
        for (QString& line : lines) {
            line = fontMetrics().elidedText(line, Qt::ElideRight, room.width() - std::max(indent(), 0));
        }
        QString drawn = lines.join(QLatin1Char('\n'));
        if (drawn != cut_) {
            cut_ = std::move(drawn);
            update();
        }
    }
    if (cut != elided_) {
        elided_ = cut;
        update();
    }
    // Read as rich text when it looks like markup: escaped. Made once per
    // text, not per resize.
    if (cut && tipFor_ != text()) {
        tipFor_ = text();
        setToolTip(Qt::convertFromPlainText(tipFor_, Qt::WhiteSpaceNormal));
    } else if (!cut && !tipFor_.isNull()) {
        tipFor_ = QString();
        setToolTip(QString());
    }
}

void ElidingLabel::paintEvent(QPaintEvent* ev) {
    // A selection is drawn by the label itself, over the whole text (the cut
    // keeps the start of each line where it was, so what the mouse went
    // over is what is selected).
    if (!elided_ || hasSelectedText()) {
        QLabel::paintEvent(ev);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    room.setLeft(room.left() + std::max(indent(), 0));
    style()->drawItemText(&painter, room,
                          static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), cut_, foregroundRole());
}

}  // namespace vistrel
