// The builder: lives on the GUI thread and applies every record the library
// sends to the Qt widgets. Records reach it through queued calls from the
// pump thread; everything here runs on the GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "entry.hpp"
#include "event_sink.hpp"
#include "gui/toolkit/widget.hpp"
#include "widgets.hpp"

class QWidget;

namespace vistrel {

class LogView;

class Builder : public QObject {
    // The Qt widgets kept in step with the mirror's nodes.
    struct Hooks : gui::NoHooks {
        static constexpr bool placesWaitingChildren = true;
        Builder* b;
        void created(Entry& e, const gui::Action& rec);
        void attached(Entry& child, Entry& parent);
        void detached(Entry& child, std::int64_t parent);
        void changed(Entry& e, const gui::Action& rec);
        void deleting(Entry& e);
        void refused(Entry& e, const std::string& line);
    };
    using Entries = gui::Mirror<EntryView, Hooks>;

public:
    // events: where user events go. logLine: where Dump and the record trace
    // write their lines (standard error in the plug-in).
    Builder(EventSink* events, std::function<void(const std::string&)> logLine);
    ~Builder() override;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // [gui-thread] Applies one record, sending no event for what it changes.
    void apply(const gui::Action& rec);
    void applyAll(const std::vector<gui::Action>& recs);

    // [gui-thread] The entry or widget for a widget id; null if none.
    const Entry* find(std::int64_t id) const;
    QWidget* widget(std::int64_t id) const;
    // Every entry, for the geometry file.
    const std::unordered_map<std::int64_t, Entry>& entries() const { return entries_.nodes(); }
    const Entries& mirror() const { return entries_; }
    // How many entries are attached under e.
    std::size_t childCount(const Entry& e) const { return entries_.children(e).size(); }

    LogView* logView() const { return log_; }
    // [gui-thread] Text written to standard error, for the log view.
    void appendLog(const QString& text);
    // Whether CloseToolkit has closed the windows (until the next InitToolkit).
    bool closed() const { return closed_; }
    // How long a new window waits for a pause in its records before its
    // first show (its size is fitted then, once); 0 shows it after the
    // records already waiting. Tests set 0.
    void setSettleMs(int ms) { settleMs_ = ms; }

private:
    void change(Entry& e, const gui::Action& rec);
    void remove(const gui::Action& rec);
    void place(Entry& child, Entry& parent);
    void dump(std::int64_t id);
    // A label in a grid has new text: the grid's columns may size anew.
    void gridTextChanged(const Entry& e);
    void reset();
    void closeAll();
    void showWindow(Entry& e);
    void scheduleFirstShow(std::int64_t id);
    void showSettled();
    Entry* lookup(std::int64_t id);

    Context ctx_;
    std::function<void(const std::string&)> logLine_;
    Hooks hooks_;  // before entries_, which calls it
    Entries entries_;
    std::int64_t deleting_ = 0;                 // the id a Delete names, while it is applied
    QWidget* deletingWidget_ = nullptr;         // and its widget
    std::unordered_set<std::int64_t> windows_;  // the ids of Window entries
    LogView* log_;                              // never deleted; the Stdout node's widget
    bool closed_ = false;
    bool traceRecords_ = false;  // the library's "Toolkit" switch
    // Windows added and not shown yet, and since when the oldest waits.
    std::unordered_set<std::int64_t> unshown_;
    QElapsedTimer waiting_;
    QTimer settle_;
    int settleMs_ = 150;
};

// The plug-in's one-line description of a widget with its number of
// children, as Dump logs it. A password entry's value shows only masked.
std::string describe(const Entry& e, std::size_t children);

}  // namespace vistrel
