/*
 * Turns the library's records into changes to Qt widgets. Each record enters through apply; most
 * go on to the mirror entries_, which keeps the nodes and calls back through Hooks, and the hooks
 * make, place, change and delete the widgets. Flag and Dump records are answered here and never
 * reach the mirror. A new window is not shown at once: its id waits in unshown_ until the settle_
 * timer fires and showSettled brings it up. While a record is applied ctx_.applying is set, and
 * closed_ keeps windows down between CloseToolkit and the next InitToolkit.
 */
#include "builder.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <sstream>

#include "grid_columns.hpp"
#include "gui/toolkit/mask.hpp"
#include "layout.hpp"
#include "log_view.hpp"
#include "window.hpp"

namespace vistrel {

using gui::ActionType;
using gui::WidgetType;

namespace {

// Marks the records being applied, so the widgets they change send nothing.
class Applying {
public:
    // The earlier value is kept and put back, so an apply nested in another does not clear the
    // outer one's mark when it ends.
    explicit Applying(Context& ctx) : ctx_(ctx), was_(ctx.applying) { ctx_.applying = true; }
    ~Applying() { ctx_.applying = was_; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    Context& ctx_;
    bool was_;
};

// Measured from when the oldest waiting window was added. With a 150 ms settle time, a batch that
// ends at 1900 ms restarts the timer, which is then due at 2050; a batch that ends at 2000 or
// later leaves the timer as it is.
constexpr qint64 maxSettleMs = 2000;

// These kinds are windows of their own: they are never placed in a parent's widget, and Show and
// Hide treat them apart from the rest.
bool topLevel(WidgetType k) { return k == WidgetType::Window || k == WidgetType::Stdout; }

}  // namespace

Builder::Builder(EventSink* events, std::function<void(const std::string&)> logLine)
    : logLine_(std::move(logLine)), hooks_{.b = this}, entries_(hooks_) {
    ctx_.events = events;
    ctx_.openDebug = [this] {
        gui::Action ev;
        ev.ActionType = ActionType::EnableDebug;
        if (ctx_.events != nullptr) {
            ctx_.events->send(ev);
        }
    };
    ctx_.quit = [this] {
        gui::Action ev;
        ev.ActionType = ActionType::UserQuit;
        if (ctx_.events != nullptr) {
            ctx_.events->send(ev);
        }
    };
    // log_ is not made until the end of this constructor; the lambda reads the member only when it
    // is called.
    ctx_.openLog = [this] { log_->open(); };
    settle_.setSingleShot(true);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] { showSettled(); });
    log_ = new LogView(ctx_);
}

Builder::~Builder() {
    // Only tests end a builder; the plug-in's lives as long as the process.
    // Windows, and widgets never placed (their parent never came), are
    // top-level; the rest go with them.
    std::vector<QWidget*> tops;
    for (const auto& [id, e] : entries_.nodes()) {
        if (e.widget != nullptr && e.widget != log_ && e.widget->parentWidget() == nullptr) {
            tops.push_back(e.widget);
        }
    }
    // Deleted only after the walk has ended: entries still point at child widgets, and asking one
    // for its parent after its window had gone would read freed memory.
    for (QWidget* w : tops) {
        delete w;
    }
    // The Stdout entry points at this same widget, so the walk above passes over it and it is
    // deleted once, here.
    delete log_;
}

void Builder::applyAll(const std::vector<gui::Action>& recs) {
    for (const gui::Action& rec : recs) {
        apply(rec);
    }
    // Records still coming: a waiting window shows once they pause, so its
    // first (and only) fitted size holds what a page builds in one go; but
    // after two seconds at most.
    if (!unshown_.empty() && settleMs_ > 0 && waiting_.elapsed() < maxSettleMs) {
        settle_.start(settleMs_);
    }
}

void Builder::apply(const gui::Action& rec) {
    Applying applying(ctx_);
    if (traceRecords_) {
        std::ostringstream line;
        line << "vistrel record " << String(rec.ActionType) << " id = " << rec.WidgetId << " "
             << String(rec.WidgetType) << " " << rec.Name;
        logLine_(line.str());
    }
    // Flag records stop here, so the mirror never sees them. As the trace runs before this test,
    // the record that switches tracing on is not traced itself, while the one that switches it off
    // is.
    if (gui::isFlagRecord(rec)) {
        if (rec.ActionType == ActionType::Set && rec.S == "Toolkit") {
            traceRecords_ = rec.B;
        }
        return;
    }
    switch (rec.ActionType) {
        case ActionType::InitToolkit:
            // Must come before the mirror gets the record: reset finds the old widgets by walking
            // the entries.
            reset();
            entries_.apply(rec);
            return;
        case ActionType::CloseToolkit:
            closeAll();
            entries_.apply(rec);
            return;
        case ActionType::Delete:
            remove(rec);
            return;
        case ActionType::Dump:
            dump(rec.WidgetId);
            return;
        default:
            entries_.apply(rec);
            return;
    }
}

Entry* Builder::lookup(std::int64_t id) { return entries_.find(id); }

const Entry* Builder::find(std::int64_t id) const { return entries_.find(id); }

QWidget* Builder::widget(std::int64_t id) const {
    const Entry* e = find(id);
    return e == nullptr ? nullptr : e->widget;
}

void Builder::Hooks::created(Entry& e, const gui::Action& rec) {
    if (rec.WidgetType == WidgetType::Stdout) {
        // The log window exists from the constructor on, so a Stdout node borrows it instead of
        // getting a widget made.
        e.widget = b->log_;
    } else {
        makeWidget(e, rec, b->ctx_);
    }
    if (e.kind == WidgetType::Window) {
        b->windows_.insert(e.id);
        b->scheduleFirstShow(e.id);
    }
}

void Builder::Hooks::attached(Entry& child, Entry& parent) { b->place(child, parent); }

void Builder::Hooks::detached(Entry& child, std::int64_t /*parent*/) {
    // A top-level kind was never placed, so there is no place to take it out of.
    if (!topLevel(child.kind)) {
        unplace(child);
    }
}

void Builder::Hooks::changed(Entry& e, const gui::Action& rec) { b->change(e, rec); }

void Builder::Hooks::deleting(Entry& e) {
    b->windows_.erase(e.id);
    b->unshown_.erase(e.id);  // the id may come back as another kind of widget
    // The deleted node's widget takes its descendants' widgets with it;
    // windows below it, and widgets still waiting for their parent, are
    // top-level widgets of their own.
    QWidget* w = e.widget;
    // Say a Delete names box 5, which holds button 6: the box becomes deletingWidget_ and is
    // deleted, and the button is passed over because Qt deletes it with the box. If the named node
    // has no widget, deletingWidget_ stays null and each widget below it is deleted by itself.
    if (e.id == b->deleting_) {
        b->deletingWidget_ = w;
    } else if (w == nullptr || (b->deletingWidget_ != nullptr && b->deletingWidget_->isAncestorOf(w))) {
        return;
    }
    // Also a widget placed in a container above its parent (see place).
    if (w != nullptr && w != b->log_) {
        // deleteLater only acts once control is back in the event loop; hiding takes the widget
        // off the screen now.
        w->hide();
        w->deleteLater();
    }
}

void Builder::Hooks::refused(Entry& /*e*/, const std::string& line) { b->logLine_("vistrel Add() " + line); }

// Tries the parent, then each node above it, until one takes the child. The climb ends without a
// place at a node the mirror counts as top-level, or where a parent id has no entry.
void Builder::place(Entry& child, Entry& parent) {
    if (topLevel(child.kind)) {
        return;
    }
    // A parent that holds no widgets (a label, say) lends its place to the
    // nearest container above it.
    for (Entry* holder = &parent; holder != nullptr;) {
        if (vistrel::place(*holder, child, child.AtW, child.AtH)) {
            // Taken out of a place, a widget was hidden; placed again, it
            // shows unless its node is hidden.
            const QWidget* w = child.widget;
            // isHidden() is also true of a new widget that was never shown, and that one appears
            // with its parent. The attribute picks out those hidden or shown by an explicit call,
            // which stay hidden until shown again.
            if (child.shown && w != nullptr && w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                w->isHidden()) {
                setShown(child, true);
            }
            return;
        }
        if (entries_.topLevel(*holder)) {
            break;
        }
        holder = lookup(holder->parent);
    }
    // A node without a widget has nothing to show, so failing to place it is not worth a line.
    if (child.widget != nullptr) {
        logLine_("vistrel Add() nowhere to show widget " + std::to_string(child.id) + " " + child.name);
    }
}

void Builder::change(Entry& e, const gui::Action& rec) {
    switch (rec.ActionType) {
        case ActionType::Add:
            // The library re-announces a node with a new value (a drop-down's
            // new choice), or a replay repeats one.
            changeWidget(e, rec, Change::Add);
            gridTextChanged(e);
            return;
        case ActionType::Set:
            changeWidget(e, rec, Change::Set);
            gridTextChanged(e);
            return;
        case ActionType::SetText:
            changeWidget(e, rec, Change::SetText);
            gridTextChanged(e);
            return;
        case ActionType::AddText:
            changeWidget(e, rec, Change::AddText);
            return;
        case ActionType::Show:
            if (topLevel(e.kind)) {
                // Cleared so that showSettled no longer skips the window. A Show that comes before
                // the settle time is up shows the window right away, and shownOnce then keeps the
                // timer from doing it again.
                e.hiddenByRecord = false;
                showWindow(e);
            } else {
                setShown(e, true);
            }
            return;
        case ActionType::Hide:
            if (topLevel(e.kind)) {
                // Remembered as well as acted on: a window hidden within its settle time is not
                // visible yet, and without this flag showSettled would bring it up when the timer
                // fires.
                e.hiddenByRecord = true;
                if (e.widget != nullptr) {
                    e.widget->hide();
                }
            } else {
                setShown(e, false);
            }
            return;
        case ActionType::Enable:
        case ActionType::Disable:
            if (e.widget != nullptr) {
                e.widget->setEnabled(rec.ActionType == ActionType::Enable);
            }
            return;
        case ActionType::Margin:
        case ActionType::Unmargin:
            if (e.widget != nullptr) {
                setMargins(e, rec.ActionType == ActionType::Margin);
            }
            return;
        case ActionType::Pad:
            if (e.widget == nullptr) {
                return;
            }
            if (rec.Expand) {
                setExpand(e);
            } else {
                setPadding(e, true);
            }
            return;
        case ActionType::Unpad:
            if (e.widget != nullptr) {
                setPadding(e, false);
            }
            return;
        default:
            return;  // a Move is the mirror's detach and attach; the rest carry nothing for a view
    }
}

// inGrid is the id of the grid the entry sits in, negative when it is in none. The grid is looked
// up by id each time, so one that has gone is simply not found.
void Builder::gridTextChanged(const Entry& e) {
    if (e.inGrid < 0) {
        return;
    }
    const auto* label = qobject_cast<const QLabel*>(e.widget);
    const Entry* grid = find(e.inGrid);
    if (label != nullptr && grid != nullptr && grid->columns != nullptr) {
        grid->columns->textChanged(label, e.gridRow, e.gridColumn);
    }
}

void Builder::remove(const gui::Action& rec) {
    // Set for the length of the apply call, during which the deleting hook compares each node with
    // it to tell the named node from those below it.
    deleting_ = rec.WidgetId;
    deletingWidget_ = nullptr;
    entries_.apply(rec);
    deleting_ = 0;
    // The widget is due to be deleted, so the pointer must not be kept beyond this record.
    deletingWidget_ = nullptr;
}

void Builder::reset() {
    closed_ = false;
    for (const auto& [id, e] : entries_.nodes()) {
        // Only widgets without a parent widget are deleted here, as their children go with them.
        // The log window is kept for the next Stdout node.
        if (e.widget != nullptr && e.widget != log_ && e.widget->parentWidget() == nullptr) {
            e.widget->hide();
            e.widget->deleteLater();
        }
    }
    log_->hide();
    windows_.clear();
    // settle_ may still be running; with no ids left it fires and shows nothing.
    unshown_.clear();
}

void Builder::closeAll() {
    // Windows are hidden, not deleted, and from here on showWindow refuses them, whether a Show
    // record or the settle timer asks.
    closed_ = true;
    for (const auto& [id, e] : entries_.nodes()) {
        if (e.kind == WidgetType::Window && e.widget != nullptr) {
            e.widget->hide();
        }
    }
    log_->hide();
}

void Builder::scheduleFirstShow(std::int64_t id) {
    if (unshown_.empty()) {
        // Started for the first waiting window only, so later ones do not push the two-second
        // limit back: with windows added at 0 and 1000 ms, both count from 0.
        waiting_.start();
    }
    unshown_.insert(id);
    settle_.start(settleMs_);
}

void Builder::showSettled() {
    // Taken out before any window is shown, so the loop runs over a set nothing else can change. A
    // moved-from set has no promised content, hence the clear() after it.
    const auto ids = std::move(unshown_);
    unshown_.clear();
    for (const std::int64_t id : ids) {
        // Looked up again by id, since the entry may have gone, been shown by a record or been
        // hidden while it waited.
        if (Entry* e = lookup(id); e != nullptr && !e->shownOnce && !e->hiddenByRecord) {
            showWindow(*e);
        }
    }
}

void Builder::showWindow(Entry& e) {
    if (closed_ || e.widget == nullptr) {
        return;
    }
    if (e.kind == WidgetType::Stdout) {
        log_->open();
        return;
    }
    if (!e.shownOnce) {
        e.shownOnce = true;
        // The cast is unchecked: callers pass only windows and the Stdout node, and Stdout has
        // returned above. Calling this with another kind would be undefined behaviour.
        static_cast<Window*>(e.widget)->firstShow();
        return;
    }
    e.widget->show();
    e.widget->raise();
}

void Builder::appendLog(const QString& text) { log_->append(text); }

void Builder::dump(std::int64_t id) {
    const Entry* e = find(id);
    if (e == nullptr) {
        logLine_("vistrel Dump() id = " + std::to_string(id) + " not shown by this toolkit");
        return;
    }
    logLine_(describe(*e, childCount(*e)));
}

// Builds the line from the live widget, not from the node's stored value, so it tells what the
// user sees. An entry without a widget gets a shorter line that ends at "widget = none".
std::string describe(const Entry& e, std::size_t children) {
    std::ostringstream out;
    out << "vistrel Dump() id = " << e.id << " kind = " << String(e.kind) << " name = " << e.name;
    QWidget* w = e.widget;
    if (w == nullptr) {
        out << " widget = none";
        return out.str();
    }
    // isVisible() is false while a window above the widget is hidden, so "shown" can be false for
    // a widget that was never hidden itself.
    out << " widget = " << w->metaObject()->className() << " shown = " << (w->isVisible() ? "true" : "false")
        << " enabled = " << (w->isEnabled() ? "true" : "false") << " children = " << children;
    std::string value;
    // Kept apart from the text because an empty value is still a value: an empty line edit prints
    // "value = " with nothing after it, a label prints no value at all.
    bool hasValue = true;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        value = line->text().toStdString();
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
        value = area->toPlainText().toStdString();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        value = combo->currentText().toStdString();
        out << " choices = " << combo->count();
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        value = check->isChecked() ? "true" : "false";
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        value = std::to_string(slider->value());
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        value = std::to_string(spin->value());
    } else {
        hasValue = false;
    }
    if (hasValue) {
        out << " value = " << (e.password ? gui::passwordMask(value) : value);
    }
    // The corner is mapped to screen coordinates, so positions of widgets in different windows can
    // be compared.
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    out << " at = " << r.x() << "," << r.y() << " size = " << r.width() << "x" << r.height();
    return out.str();
}

}  // namespace vistrel
