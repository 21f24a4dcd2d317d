// A top-level window of the library's tree (and the log view): a main window
// with the toolkit's menu, whose close button reports instead of deciding.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "widgets.hpp"

namespace vistrel {

class Window : public QMainWindow {
public:
    explicit Window(Context& ctx);
    // Runs when the user closes the window (its close button or the window
    // manager); the window then hides. The program decides whether to end.
    std::function<void()> onClose;

    // Puts the window on the screen the first time: a size that fits its
    // content and the screen, centred for the first window and cascaded from
    // there for the next ones.
    void firstShow();
    // [gui-thread] Records changed the content. While the window is young
    // and the user has not resized it, it grows to fit what arrived since
    // it was shown (records come one by one, 20 ms apart).
    void contentChanged();

protected:
    void closeEvent(QCloseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    QSize wanted() const;
    void fit();

    QTimer fitTimer_;
    QElapsedTimer sinceShown_;
    QSize asked_;
    QPoint anchor_;  // the centre it was first shown around
    bool fitting_ = false;
};

}  // namespace vistrel
