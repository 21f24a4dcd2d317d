#include "eliding_label.hpp"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextDocument>
#include <algorithm>

namespace vistrel {

namespace {
// How far an eliding label may shrink and how wide it asks to be, in
// average characters: enough to tell values apart, and a long value does
// not claim the whole screen for a window's first size.
constexpr int fewestCharacters = 8;
constexpr int mostCharacters = 80;
}  // namespace

ElidingLabel::ElidingLabel() { setTextFormat(Qt::PlainText); }

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    QLabel::setText(full_);
    if (eliding_) {
        fullHint_ = QLabel::sizeHint();
        fit();
    }
}

void ElidingLabel::setEliding(bool on) {
    if (eliding_ == on) {
        return;
    }
    eliding_ = on;
    setFullText(full_);
    if (!on) {
        elided_ = false;
        setToolTip(QString());
    }
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    if (!eliding_) {
        return QLabel::sizeHint();
    }
    const int most = fontMetrics().averageCharWidth() * mostCharacters;
    return {std::min(fullHint_.width(), most), fullHint_.height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    if (!eliding_) {
        return QLabel::minimumSizeHint();
    }
    const int fewest = fontMetrics().averageCharWidth() * fewestCharacters;
    return {std::min(fullHint_.width(), fewest), fullHint_.height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* ev) {
    QLabel::resizeEvent(ev);
    if (eliding_) {
        fit();
    }
}

void ElidingLabel::fit() {
    // The whole text when it fits; cut with "…" when not.
    const int room = contentsRect().width() - 2 * margin() - std::max(indent(), 0);
    const QString shown =
        fullHint_.width() > width() ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_;
    if (shown != text()) {
        QLabel::setText(shown);
    }
    elided_ = shown != full_;
    // Read as rich text when it looks like markup: escaped.
    const QString tip = elided_ ? Qt::convertFromPlainText(full_, Qt::WhiteSpaceNormal) : QString();
    if (tip != toolTip()) {
        setToolTip(tip);
    }
}

QString fullText(const QLabel& label) {
    if (const auto* e = dynamic_cast<const ElidingLabel*>(&label)) {
        return e->fullText();
    }
    return label.text();
}

}  // namespace vistrel
