#include "window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

namespace vistrel {

Window::Window(Context& ctx) {
    QMenu* menu = menuBar()->addMenu("&File");
    QAction* debug = menu->addAction("&Debug window");
    debug->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QObject::connect(debug, &QAction::triggered, this, [&ctx] { ctx.openDebug(); });
    // The same name as the log window's title.
    QAction* log = menu->addAction("Standard &error");
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QObject::connect(log, &QAction::triggered, this, [&ctx] { ctx.openLog(); });
    menu->addSeparator();
    QAction* quit = menu->addAction("&Quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // In the main window it quits; in any other (a dialog) it closes that
    // window only, as its close button does.
    QObject::connect(quit, &QAction::triggered, this, [this, &ctx] {
        if (ctx.mainWindow == nullptr || ctx.mainWindow == this) {
            ctx.quit();
        } else {
            close();
        }
    });
    // Ctrl+S presses the window's Save button, when it has exactly one.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addAction(save);
    QObject::connect(save, &QAction::triggered, this, [this] {
        if (QPushButton* b = saveButton()) {
            b->click();
        }
    });
}

QPushButton* Window::saveButton() const {
    QPushButton* found = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Save") && b->isVisibleTo(this) && b->window() == this) {
            if (found != nullptr) {
                return nullptr;
            }
            found = b;
        }
    }
    return found;
}

void Window::closeEvent(QCloseEvent* ev) {
    if (onClose) {
        onClose();
    }
    ev->accept();
}

QSize Window::wanted() const {
    // Pages scroll, so their hint is small: ask for room for the largest
    // page's content, as far as the screen allows.
    QSize hint = sizeHint();
    QSize extra(0, 0);
    for (const QScrollArea* area : findChildren<QScrollArea*>()) {
        if (area->widget() != nullptr) {
            extra = extra.expandedTo(area->widget()->sizeHint() - area->sizeHint());
        }
    }
    hint += extra;
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    QSize least(480, 320);
    if (findChild<QTabWidget*>() != nullptr) {
        // Tabs are filled after the window is shown (a zone's records grid
        // comes with its tab, row by row) and the size is kept from then on:
        // a tabbed window starts with room for a table, not just for the
        // form it holds at first.
        least = least.expandedTo(area.size() * 3 / 4);
    }
    return {std::clamp(hint.width() + 32, least.width(), area.width() * 9 / 10),
            std::clamp(hint.height() + 32, least.height(), area.height() * 9 / 10)};
}

void Window::firstShow() {
    // Where the next window goes: cascaded down and right from the first.
    static int shown = 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = wanted();
    resize(size);
    const int step = 32 * (shown++ % 8);
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(step, step);
    // Inside the screen's available area at any scale (the size is at most
    // 90 % of it).
    at.setX(std::max(area.left(), std::min(at.x(), area.left() + area.width() - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.top() + area.height() - size.height())));
    move(at);
    show();
    if (QPushButton* b = saveButton()) {
        b->setDefault(true);
    }
}

}  // namespace vistrel
