/*
 * Drives nocui::RecordLog directly on a path in a fresh temporary folder and checks what reaches
 * the disk. append() hands over a record and a flag that says whether to mask it, while the
 * opening and writing happen in the background. A test therefore has to pass a latch to barrier()
 * and wait for it before it looks at the file or at the captured error output. The cases cover
 * order, file mode, links, masking, and a file that is stuck or cannot be opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/records.hpp"
#include "toolkits/nocui/record_log.hpp"

namespace {

using namespace std::chrono_literals;
using gui::Action;
using gui::ActionType;
using gui::WidgetType;
using nlohmann::json;

class RecordLog : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nocui-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "actions.jsonl").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static Action label(std::int64_t id) { return test_records::add(WidgetType::Label, id, 0); }

    // Waits until everything appended so far is on disk.
    static void flush(nocui::RecordLog& log) {
        // Shared ownership, because the log may still hold the latch after a wait that timed out
        // has left this function.
        auto done = std::make_shared<nocui::Latch>();
        log.barrier(done);
        ASSERT_TRUE(done->waitFor(10s));
    }

    [[nodiscard]] std::vector<std::string> lines() const {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(RecordLog, AppendsOneLinePerRecordInOrderToAPrivateFile) {
    {
        // The inner scope destroys the first log before the second one opens the same path.
        nocui::RecordLog log(path);
        for (std::int64_t id = 1; id <= 3; ++id) {
            log.append(label(id), false);
        }
        flush(log);
    }
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    nocui::RecordLog again(path);  // a second run appends
    again.append(label(4), false);
    flush(again);
    const auto got = lines();
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Ids 1 to 3 come from the first log and 4 from the second, so a truncated file or a wrong
        // order fails here.
        EXPECT_EQ(json::parse(got[i])["WidgetId"], i + 1);
    }
}

TEST_F(RecordLog, AFileAlreadyThereIsMadePrivate) {
    std::ofstream(path) << "earlier\n";
    // Set explicitly, since the mode a new file gets depends on the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        nocui::RecordLog log(path);
        log.append(label(1), false);
        flush(log);
    }
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto got = lines();
    ASSERT_EQ(got.size(), 2u);
    // The old line stays first: tightening the mode must not cost the content.
    EXPECT_EQ(got[0], "earlier");
}

// A link planted at the path would send the records into its target.
TEST_F(RecordLog, ALinkAtThePathIsNotFollowed) {
    const std::string target = (dir / "victim").string();
    std::ofstream(target) << "precious";
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_symlink(target, path);
    ::testing::internal::CaptureStderr();
    {
        nocui::RecordLog log(path);
        log.append(label(1), false);
        // The barrier opens even though the file could not be, and by then the complaint has been
        // printed.
        flush(log);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("nocui: cannot open actions file " + path, 0), 0u) << err;
    std::stringstream content;
    content << std::ifstream(target).rdbuf();
    EXPECT_EQ(content.str(), "precious");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mode is checked too, because the log sets 0600 on a file it does open; 0644 shows the
    // target was left alone.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(RecordLog, MaskedRecordNeverReachesTheFileInClear) {
    nocui::RecordLog log(path);
    // The value sits in both Text and S, and the final true asks for masking. The search for
    // asterisks below proves that the line was written at all, as an empty file would pass the
    // first check.
    log.append(Action{.ActionType = ActionType::SetText,
                      .WidgetType = WidgetType::Textbox,
                      .Text = "hunter2",
                      .S = "hunter2",
                      .Password = true},
               true);
    flush(log);
    std::stringstream all;
    all << std::ifstream(path).rdbuf();
    EXPECT_EQ(all.str().find("hunter2"), std::string::npos);
    EXPECT_NE(all.str().find("*******"), std::string::npos);
}

// A FIFO nobody reads holds the writer in open(2): appending must not care.
TEST_F(RecordLog, AppendNeverWaitsForAStuckFile) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    nocui::RecordLog log(path);
    constexpr int count = 10000;
    // The limit is generous for a slow machine, yet a single append that waited for the file would
    // never return, as the reader is opened only further down.
    const auto start = std::chrono::steady_clock::now();
    for (int id = 0; id < count; ++id) {
        log.append(label(id), false);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    auto done = std::make_shared<nocui::Latch>();
    log.barrier(done);
    EXPECT_FALSE(done->waitFor(50ms));  // still stuck

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string data;
    char buf[65536];
    pollfd pfd{fd, POLLIN, 0};
    // Reads until 10000 newlines have come or nothing arrives for ten seconds. The pipe holds far
    // less than this, so the writer can go on only while the test keeps reading.
    while (std::count(data.begin(), data.end(), '\n') < count && ::poll(&pfd, 1, 10000) > 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(done->waitFor(10s));
    ::close(fd);
    std::istringstream in(data);
    // Ids start at 0 here, so the number expected next equals the lines seen so far and ends at
    // count.
    int expected = 0;
    for (std::string l; std::getline(in, l); ++expected) {
        ASSERT_EQ(json::parse(l)["WidgetId"], expected);
    }
    EXPECT_EQ(expected, count);
}

TEST_F(RecordLog, UnopenableFileIsReportedAndRecordsAreDropped) {
    // The parent folder does not exist, so opening fails even for a user whom file modes do not
    // stop.
    const std::string bad = (dir / "missing" / "actions.jsonl").string();
    ::testing::internal::CaptureStderr();
    {
        nocui::RecordLog log(bad);
        log.append(label(1), false);
        flush(log);  // the barrier still opens
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("nocui: cannot open actions file " + bad, 0), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace
