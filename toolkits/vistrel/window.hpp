// A top-level window of the library's tree (and the log view): a main window
// with the toolkit's menu, whose close button reports instead of deciding.
#pragma once

#include <QMainWindow>
#include <QPushButton>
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
    // [gui-thread] Records changed the content, or another tab came to the
    // front. Until the user resizes the window it grows to fit (records come
    // one by one, 20 ms apart, so most arrive after the first show; a page
    // counts fully once it has been shown).
    void contentChanged();

protected:
    void closeEvent(QCloseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

    // The window's one visible "Save" button, or null (none, or several).
    QPushButton* saveButton() const;

private:
    QSize wanted() const;
    void fit();

    QTimer fitTimer_;
    QSize asked_;
    QPoint anchor_;  // the centre it was first shown around
    bool fitting_ = false;
};

}  // namespace vistrel
