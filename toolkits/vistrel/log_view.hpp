// The view of the program's standard error: the library's fixed "stdout"
// widget, opened from the window menu. Text arrives from the stderr tee.
#pragma once

#include <QString>

#include "window.hpp"

class QPlainTextEdit;

namespace vistrel {

class LogView : public Window {
public:
    explicit LogView(Context& ctx);
    // [gui-thread] Appends text; a line shows once its newline has arrived.
    void append(const QString& text);
    // [gui-thread] Shows the view in front.
    void open();
    // The complete lines shown so far (for tests).
    QString shownText() const;

private:
    QPlainTextEdit* text_;
    QString partial_;  // the start of a line whose end has not arrived
    bool shownOnce_ = false;
};

}  // namespace vistrel
