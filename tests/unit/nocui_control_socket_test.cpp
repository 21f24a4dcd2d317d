/*
 * Drives a line-based server on a Unix stream socket end to end: tests open it on a path in a
 * fresh temporary directory, talk to it through a client, and check the replies, what lies on disk
 * and what reaches stderr. The handler records each line in a state held by shared pointer, behind
 * a mutex, because it runs outside the test's own thread. A promise in that state lets a test hold
 * one client's handler while others carry on. Teardown closes the server first and deletes the
 * directory after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "tests/unit/nocui_client.hpp"
#include "toolkits/nocui/control_socket.hpp"

namespace {

using namespace std::chrono_literals;
using nocui::ControlSocket;
using nocui_test::Client;

// Answers "echo LINE"; remembers every line it was given.
class ControlSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nocui-sock-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so tmpl has to be a mutable string and dir
        // can be set only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "ctl.sock").string();
    }
    void TearDown() override {
        // The server goes first, so that it still finds its directory when it removes its own
        // path.
        server.reset();
        std::filesystem::remove_all(dir);
    }

    // Shared with the client threads, which may outlive the test.
    struct State {
        std::mutex mutex;  // guards seen
        std::vector<std::string> seen;
        // Can be fulfilled once per fixture. A test that sends "wait" has to fulfil it, since the
        // blocked handler itself keeps this state alive and the promise cannot break on its own.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
    };

    // Opens the server on whatever path holds at the moment. The lambda copies the shared pointer
    // instead of capturing this, so a late handler call does not touch a destroyed fixture. A
    // failed assertion in here returns from start() only, not from the calling test.
    void start() {
        server = ControlSocket::open(path, [state = state](std::string_view line) {
            {
                // The lock is dropped before the wait below; held any longer, one waiting client
                // would block the other handlers and seenLines().
                std::lock_guard lock(state->mutex);
                state->seen.emplace_back(line);
            }
            if (line == "wait") {
                state->released.wait();  // holds this client's thread only
            }
            return "echo " + std::string(line);
        });
        ASSERT_NE(server, nullptr);
    }

    std::vector<std::string> seenLines() {
        std::lock_guard lock(state->mutex);
        return state->seen;
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<ControlSocket> server;
    std::shared_ptr<State> state = std::make_shared<State>();
};

TEST_F(ControlSocketTest, ListensOnAPrivateSocketAndAnswersEachLine) {
    start();
    struct stat st;
    // lstat does not follow links, so a symlink to a socket would fail the next check.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Nothing is left behind under the temporary name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);

    Client c(path);
    ASSERT_TRUE(c.connected());
    // One write carries three whole lines and the start of a fourth. The "\r" before a newline is
    // dropped, the empty line gets its own answer, and "three" has to wait for its newline.
    ASSERT_TRUE(c.write("one\ntwo\r\n\nthree"));
    EXPECT_EQ(c.readLine(), "echo one");
    EXPECT_EQ(c.readLine(), "echo two");
    EXPECT_EQ(c.readLine(), "echo ");
    ASSERT_TRUE(c.write(" parts\n"));  // a line may arrive in pieces
    EXPECT_EQ(c.readLine(), "echo three parts");
}

// Any path that fits sun_path works, however little room its file name
// leaves for the temporary name beside it.
TEST_F(ControlSocketTest, EveryPathThatFitsWorks) {
    // One byte of sun_path is kept for the terminating NUL.
    constexpr std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
    struct Case {
        std::size_t length;
        std::string file;
    };
    const std::vector<Case> cases = {{longest, "s"}, {longest, "ctl.sock"}, {102, "n.sock"}, {60, "x"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + c.file);
        // A directory of its own whose name pads the path to the length.
        const std::string prefix = dir.string() + "/" + std::to_string(n++);
        // Guards the unsigned subtraction below against wrapping and leaves room for at least one
        // 'd'.
        ASSERT_LT(prefix.size() + 1 + c.file.size(), c.length);
        // With length 60, a 30-character prefix and the file "x", this adds 60 - 30 - 1 - 1 = 28
        // letters; sub is then 58 long, and "/x" makes 60.
        const std::string sub = prefix + std::string(c.length - prefix.size() - 1 - c.file.size(), 'd');
        std::filesystem::create_directory(sub);
        path = sub + "/" + c.file;
        ASSERT_EQ(path.size(), c.length);
        start();
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(sub), std::filesystem::directory_iterator()),
            1);
        Client client(path);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.write("hi\n"));
        EXPECT_EQ(client.readLine(), "echo hi");
        server.reset();
    }
    path = (dir / "ctl.sock").string();
    // With 108 bytes in sun_path, longest is 107, so a 30-character path gains 78 letters and ends
    // at 108, with no room left for the NUL.
    path += std::string(longest + 1 - path.size(), 'x');  // one byte too many
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ControlSocket::open(path, [](std::string_view) { return std::string(); }), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
}

TEST_F(ControlSocketTest, RefusesToReplaceAnythingButASocket) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path, const std::filesystem::path& dir);
    };
    const Case cases[] = {
        {"regular file",
         [](const std::string& p, const std::filesystem::path&) { std::ofstream(p) << "keep me"; }},
        {"directory",
         [](const std::string& p, const std::filesystem::path&) { std::filesystem::create_directory(p); }},
        {"symlink",
         [](const std::string& p, const std::filesystem::path& d) {
             // The target does not exist, so a check that follows links would take the path for
             // free. That is also why the types here are read with symlink_status.
             std::filesystem::create_symlink(d / "elsewhere", p);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(path);
        c.make(path, dir);
        const auto before = std::filesystem::symlink_status(path).type();
        ::testing::internal::CaptureStderr();
        auto refused = ControlSocket::open(path, [](std::string_view) { return "ok"; });
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, nullptr) << c.what;
        // rfind with position 0 matches only at the start, so this is a prefix test; the count
        // after it pins the message to one line.
        EXPECT_EQ(err.rfind("nocui:", 0), 0u) << c.what;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before) << c.what;
    }
}

TEST_F(ControlSocketTest, RegularFileKeepsItsContent) {
    std::ofstream(path) << "keep me";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ControlSocket::open(path, [](std::string_view) { return "ok"; }), nullptr);
    ::testing::internal::GetCapturedStderr();
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(ControlSocketTest, ReplacesAStaleSocket) {
    // Closing a bound socket leaves its file behind with nobody listening, which is the stale
    // state wanted here.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(stale);

    start();
    Client c(path);
    EXPECT_EQ(c.command("hi"), "echo hi");
}

TEST_F(ControlSocketTest, LeavesASocketSomeoneListensOnAlone) {
    start();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ControlSocket::open(path, [](std::string_view) { return "second"; }), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("nocui:", 0), 0u) << err;
    Client c(path);
    EXPECT_EQ(c.command("still"), "echo still");
}

TEST_F(ControlSocketTest, OverlongLineIsAnsweredOnceAndSkipped) {
    start();
    Client c(path);
    const std::string longest(ControlSocket::maxLine, 'x');
    EXPECT_EQ(c.command(longest), "echo " + longest);
    // Over the cap both when it arrives in one piece and when its end comes
    // only after the cap was passed.
    ASSERT_TRUE(c.write(longest + "y\n"));
    EXPECT_EQ(c.readLine(), "error line too long");
    // Twice the cap with no newline: the error comes before the line has ended. The rest, up to
    // the newline sent next, is dropped silently, so the next reply read is already "echo after".
    ASSERT_TRUE(c.write(longest + longest));
    EXPECT_EQ(c.readLine(), "error line too long");
    ASSERT_TRUE(c.write(longest + "\n"));
    EXPECT_EQ(c.command("after"), "echo after");
    // Only the line of exactly maxLine characters and "after" got to the handler.
    EXPECT_EQ(seenLines().size(), 2u);
}

TEST_F(ControlSocketTest, ClientHangingUpMidLineDisturbsNoOne) {
    start();
    Client other(path);
    ASSERT_EQ(other.command("before"), "echo before");
    {
        Client quitter(path);
        ASSERT_TRUE(quitter.write("half a li"));
    }
    {
        Client rude(path);
        // The answer may be written to a connection already closed. By default such a write raises
        // SIGPIPE, which would end the whole test process.
        ASSERT_TRUE(rude.write("ask\n"));
        rude.hangUp();  // before reading the answer
    }
    EXPECT_EQ(other.command("after"), "echo after");
    Client late(path);
    EXPECT_EQ(late.command("new"), "echo new");
    for (const auto& l : seenLines()) {
        EXPECT_NE(l, "half a li");
    }
}

TEST_F(ControlSocketTest, ClientsAreServedAtTheSameTime) {
    start();
    Client slow(path);
    ASSERT_TRUE(slow.write("wait\n"));
    Client quick(path);
    EXPECT_EQ(quick.command("go"), "echo go");
    // The quick client has been answered while the slow one's handler is still blocked, so no
    // reply may arrive within the timeout.
    EXPECT_FALSE(slow.readLine(50ms));
    state->release.set_value();
    EXPECT_EQ(slow.readLine(), "echo wait");
}

TEST_F(ControlSocketTest, RemovesOnlyItsOwnSocket) {
    start();
    server->removePath();
    EXPECT_FALSE(std::filesystem::exists(path));

    // A foreign file now sits at the same path; neither a second removePath() nor closing the
    // server may delete it.
    std::ofstream(path) << "someone else's";
    server->removePath();
    server.reset();
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ControlSocketTest, ClosingStopsListeningAndRemovesThePath) {
    start();
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    Client c(path);
    EXPECT_FALSE(c.connected());
}

}  // namespace
