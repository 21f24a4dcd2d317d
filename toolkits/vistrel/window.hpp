// A top-level window of the library's tree (and the log view): a main window
// with the toolkit's menu, whose close button reports instead of deciding.
#pragma once

#include <QMainWindow>
#include <QPushButton>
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
    // there for the next ones. The size is kept from then on: content that
    // arrives later (records come one by one, 20 ms apart) scrolls, and never
    // moves or resizes the window under the user's pointer.
    void firstShow();

protected:
    void closeEvent(QCloseEvent* ev) override;

    // The window's one visible "Save" button, or null (none, or several).
    QPushButton* saveButton() const;

private:
    QSize wanted() const;
};

}  // namespace vistrel
