#include "record_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"
#include "json.hpp"

namespace nocui {

void Latch::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

bool Latch::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, timeout, [&] { return open_; });
}

namespace {

void writerLoop(const std::shared_ptr<RecordLog::Shared>& shared, const std::string& path) {
    // A link planted at the path is not followed (the records would go to
    // its target), and a file that was already there is made private, as a
    // new one is.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "nocui: cannot open actions file %s: %s\n", path.c_str(),
                     std::generic_category().message(errno).c_str());
    } else if (struct stat st{};
               ::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        std::fprintf(stderr, "nocui: cannot make actions file %s private: %s\n", path.c_str(),
                     std::generic_category().message(errno).c_str());
    }
    std::deque<RecordLog::Item> batch;
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            shared->ready.wait(lock, [&] { return shared->stopping || !shared->items.empty(); });
            if (shared->items.empty()) {
                break;  // stopping, and all written
            }
            batch.swap(shared->items);
        }
        // The lines of a batch go out in few write(2)s of whole lines, so a
        // reader never sees half a record and a burst does not cost one
        // system call per record. A barrier is opened only after every line
        // before it is written.
        std::string out;
        const auto flush = [&] {
            if (fd >= 0 && !out.empty() && !gui::writeAll(fd, out)) {
                std::fprintf(stderr, "nocui: cannot write actions file %s: %s\n", path.c_str(),
                             std::generic_category().message(errno).c_str());
                ::close(fd);
                fd = -1;
            }
            out.clear();
        };
        for (auto& item : batch) {
            if (item.done) {
                flush();
                item.done->open();
                continue;
            }
            if (fd < 0) {
                continue;  // keep draining so the queue cannot grow without end
            }
            appendRecordLine(out, item.rec, item.masked);
            out += '\n';
            if (out.size() >= std::size_t{256} * 1024) {
                flush();
            }
        }
        flush();
        batch.clear();
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace

RecordLog::RecordLog(std::string path) : shared_(std::make_shared<Shared>()) {
    gui::spawnDetached("nocui-writer",
                       [shared = shared_, path = std::move(path)] { writerLoop(shared, path); });
}

RecordLog::~RecordLog() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->ready.notify_one();
}

void RecordLog::append(gui::Action rec, bool masked) {
    rec.A.reset();  // never written, and may hold anything
    {
        std::lock_guard lock(shared_->mutex);
        shared_->items.push_back(Item{std::move(rec), masked, nullptr});
    }
    shared_->ready.notify_one();
}

void RecordLog::barrier(std::shared_ptr<Latch> done) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->items.push_back(Item{{}, false, std::move(done)});
    }
    shared_->ready.notify_one();
}

}  // namespace nocui
