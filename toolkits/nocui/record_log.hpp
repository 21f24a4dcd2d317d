// The NOCUI_ACTIONS writer: one JSON line per record received, in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "gui/toolkit/widget.hpp"

namespace nocui {

// Opens once; waiters wake when it opens.
class Latch {
public:
    void open();
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;  // guards open_
    std::condition_variable opened_;
    bool open_ = false;
};

// The caller only queues; a thread of the log's own formats and writes, so
// a slow or stuck file (a full disk, a FIFO nobody reads) never holds up the
// caller. The file is opened on that thread too, for the same reason.
class RecordLog {
public:
    explicit RecordLog(std::string path);
    // Lets the writer finish what is queued and end; it may outlive the log.
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    // Never waits for the file: takes only the queue's lock, briefly.
    void append(gui::Action rec, bool masked);
    // Opens the latch once every record appended before it has been written
    // (or dropped, if the file failed).
    void barrier(std::shared_ptr<Latch> done);

    struct Item {
        gui::Action rec;
        bool masked = false;
        std::shared_ptr<Latch> done;  // set for a barrier, which has no record
    };
    struct Shared {
        std::mutex mutex;  // guards items and stopping
        std::condition_variable ready;
        std::deque<Item> items;
        bool stopping = false;
    };

private:
    std::shared_ptr<Shared> shared_;  // the writer thread holds it too
};

}  // namespace nocui
