#include "log_view.hpp"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace vistrel {

namespace {
// Older lines fall off the top, so a chatty program does not grow the view
// without bound.
constexpr int keptLines = 20000;
}  // namespace

LogView::LogView(Context& ctx) : Window(ctx), text_(new QPlainTextEdit) {
    // One name for it, here and in the menu (the library's node is "stdout").
    setWindowTitle("Standard error");
    text_->setReadOnly(true);
    text_->setMaximumBlockCount(keptLines);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(text_);
    resize(800, 400);
}

void LogView::append(const QString& text) {
    partial_ += text;
    const qsizetype end = partial_.lastIndexOf('\n');
    if (end < 0) {
        return;
    }
    text_->appendPlainText(partial_.left(end));
    partial_.remove(0, end + 1);
}

void LogView::open() {
    if (!shownOnce_) {
        shownOnce_ = true;
        firstShow();
    }
    show();
    raise();
    activateWindow();
}

QString LogView::shownText() const { return text_->toPlainText(); }

}  // namespace vistrel
