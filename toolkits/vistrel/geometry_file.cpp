/*
 * Polls the builder's widgets on a timer and writes their screen places to a file. Each tick
 * geometryText() builds the whole text afresh, and startGeometryFile() compares it with the last
 * text written, so an unchanged screen costs no write. That comparison needs a stable order of
 * lines, which the sorted map gives.
 */
#include "geometry_file.hpp"

#include <QFile>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <map>
#include <sstream>

#include "builder.hpp"

namespace vistrel {

namespace {
constexpr int periodMs = 100;
}

std::string geometryText(const Builder& builder) {
    // Sorted by id, so an unchanged screen gives the same text.
    std::map<std::int64_t, const Entry*> sorted;
    for (const auto& [id, e] : builder.entries()) {
        sorted.emplace(id, &e);
    }
    std::ostringstream out;
    for (const auto& [id, e] : sorted) {
        QWidget* w = e->widget;
        if (w == nullptr) {
            continue;
        }
        QRect r;
        bool shown = false;
        // A page that is in no tab widget keeps the empty rectangle and is reported as not shown.
        if (e->kind == gui::WidgetType::Tab) {
            QWidget* up = w->parentWidget();
            while (up != nullptr && qobject_cast<QTabWidget*>(up) == nullptr) {
                up = up->parentWidget();
            }
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                const int index = tabs->indexOf(w);
                const QRect button = tabs->tabBar()->tabRect(index);
                r = QRect(tabs->tabBar()->mapToGlobal(button.topLeft()), button.size());
                // This is about the tab's button, so a page lying behind another one still counts
                // as shown.
                shown = tabs->isVisible() && tabs->isTabVisible(index);
            }
        } else {
            // Only the part not scrolled out of view: that is where a click
            // lands. Each parent clips its children.
            r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            // For example, a widget 40 high starting at y 500 in a viewport that ends at 520 is
            // reported with height 20.
            for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
                r &= QRect(up->mapToGlobal(QPoint(0, 0)), up->size());
            }
            shown = w->isVisible() && !r.isEmpty();
            // With nothing in view the clipped rectangle is useless, so the full, unclipped place
            // is given with shown as 0.
            if (!shown) {
                r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            }
        }
        out << id << '\t' << String(e->kind) << '\t' << (shown ? 1 : 0) << '\t' << r.x() << '\t' << r.y()
            << '\t' << r.width() << '\t' << r.height() << '\t' << e->name << '\n';
    }
    return out.str();
}

void startGeometryFile(Builder* builder, const std::string& path) {
    // The timer is the builder's child and the builder is also the connection's context, so no
    // tick can run with a dangling builder pointer.
    auto* timer = new QTimer(builder);
    // Shared so that the text outlives each tick and the non-mutable lambda can still replace it.
    auto last = std::make_shared<std::string>();
    const QString file = QString::fromStdString(path);
    QObject::connect(timer, &QTimer::timeout, builder, [builder, last, file] {
        std::string text = geometryText(*builder);
        if (text == *last) {
            return;
        }
        // Written whole and renamed into place: a reader never sees half.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            return;
        }
        out.write(text.data(), static_cast<qint64>(text.size()));
        // Remembered only after a successful commit: if opening or committing fails, the text
        // still differs at the next tick and is tried again.
        if (out.commit()) {
            *last = std::move(text);
        }
    });
    timer->start(periodMs);
}

}  // namespace vistrel
