// The plug-in as the library drives it: loaded with dlopen, fed records on
// its action queue, events taken from the queue handed to Callback.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/toolkit/entry.hpp"
#include "tests/support/records.hpp"
#include "tests/unit/nocui_client.hpp"

namespace {

using namespace std::chrono_literals;
using gui::Action;
using gui::ActionType;
using gui::WidgetType;
using nlohmann::json;
using nocui_test::Client;
using test_records::add;
using test_records::with;

std::string fileText(const std::string& path) {
    std::stringstream all;
    all << std::ifstream(path).rdbuf();
    return all.str();
}

// Fixture that gives each test its own temporary folder, a freshly loaded plug-in and the two
// queues joining them: actions goes in, events comes out. Both queue pointers are null until
// load() has run, so load() must come before replay(), send() or nextEvent().
class Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        // A death test's child runs this again: it must find the parent's
        // folder, which it inherits through the environment.
        if (const char* inherited = std::getenv("NOCUI_TEST_DIR")) {
            dir = inherited;
        } else {
            // mkdtemp writes the chosen name over the six X's in place, so it needs a writable
            // buffer of its own rather than a literal.
            std::string tmpl = (std::filesystem::temp_directory_path() / "nocui-plugin-XXXXXX").string();
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            dir = tmpl;
            // Only the process that made the folder removes it. A death test's child leaves this
            // false, so it cannot take the files away before the parent has looked at them.
            ownsDir = true;
            ::setenv("NOCUI_TEST_DIR", tmpl.c_str(), 1);
        }
        actionsPath = (dir / "actions.jsonl").string();
        socketPath = (dir / "ctl.sock").string();
    }

    void TearDown() override {
        // Null when load() failed early or, as in the parent of the death test, was never called
        // in this process.
        if (events != nullptr) {
            events->close();  // wakes any send a test left waiting
        }
        // The log writer opens its file on its own thread; let it, before the
        // folder goes, or its complaint would land in a later test's output.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Gives up after five seconds, so a plug-in that never creates its file delays the end of
        // the test but does not hang it. With a FIFO made beforehand the path exists already and
        // the loop ends at once.
        while (logging && !std::filesystem::exists(actionsPath) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        if (ownsDir) {
            ::unsetenv("NOCUI_TEST_DIR");
            std::filesystem::remove_all(dir);
        }
    }

    // Loads a private copy, so that every test gets a fresh plug-in even when
    // all of them run in one process, and starts it as the library does. The
    // copy's file name decides which settings it reads.
    void load(bool actionsFile = true, bool socket = true, const std::string& name = "nocui") {
        std::string prefix = name;
        // The settings' names start with the file name in capitals: "nocui" gives NOCUI_ACTIONS
        // and NOCUI_SOCKET, "nocuitwo" gives NOCUITWO_ACTIONS and NOCUITWO_SOCKET.
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), ::toupper);
        // A setting that is off is unset rather than skipped, because the environment outlives a
        // test and could still hold the paths of an earlier one.
        for (const auto& [suffix, on, value] :
             {std::tuple{"_ACTIONS", actionsFile, actionsPath}, std::tuple{"_SOCKET", socket, socketPath}}) {
            if (on) {
                ::setenv((prefix + suffix).c_str(), value.c_str(), 1);
            } else {
                ::unsetenv((prefix + suffix).c_str());
            }
        }
        logging = actionsFile;
        // The process id keeps the copies of a death test's child apart from its parent's in the
        // folder they share. WithoutSettingsItWritesNothing relies on the "copy-" prefix to tell
        // these folders from files the plug-in wrote.
        const auto copies = dir / ("copy-" + std::to_string(::getpid()));
        std::filesystem::create_directory(copies);
        const auto copy = copies / (name + ".so");
        // copy_file throws if the target exists, so one test can load a given name only once.
        std::filesystem::copy_file(NOCUI_SO, copy);
        // The loader recognises a library it already has by its file, so only a separate copy
        // brings separate globals. RTLD_NOW makes a missing symbol fail here, where dlerror can
        // name it. The handle is never closed, since the plug-in's threads may still be running
        // its code.
        void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        const auto* callback = static_cast<const gui::CallbackEntry*>(::dlsym(handle, "Callback"));
        const auto* channel = static_cast<const gui::PluginChannelEntry*>(::dlsym(handle, "PluginChannel"));
        ASSERT_NE(callback, nullptr);
        ASSERT_NE(channel, nullptr);
        // Both headers are compared before either fn is called: a call through a function pointer
        // of the wrong type would be undefined behaviour, not a readable failure.
        ASSERT_TRUE(gui::entryMatches(callback->header, gui::callbackSignature));
        ASSERT_TRUE(gui::entryMatches(channel->header, gui::pluginChannelSignature));
        actions = channel->fn();
        ASSERT_NE(actions, nullptr);
        // Asking again must give the same queue, not a second one that nobody reads.
        ASSERT_EQ(channel->fn(), actions);
        // Room for one event only: a second has to wait until the test takes the first, which the
        // tests of a full queue build on.
        events = new gui::ActionQueue(1);  // never freed, as the library does
        callback->fn(events);
    }

    void send(Action rec) { ASSERT_TRUE(actions->send(std::move(rec))); }

    // What the library sends on start for a tree it already has.
    void replay() {
        send({.ActionType = ActionType::InitToolkit});
        send(add(WidgetType::Root, 0, 0));
        send(add(WidgetType::Window, 1, 0, "main window", "Zones"));
        send(add(WidgetType::Box, 2, 1));
        // The button goes into a named variable because its snapshot is sent twice, first as the
        // Add and later as the Disable. AtW 1 and AtH 2 come back as "cell":[1,2] in the dump.
        Action button = add(WidgetType::Button, 3, 2, "ok button", "OK");
        button.AtW = 1;
        button.AtH = 2;
        send(button);
        send(add(WidgetType::Checkbox, 4, 2, "dnssec"));
        send(add(WidgetType::Dropdown, 5, 2, "record type", "MX"));
        Action entry = add(WidgetType::Textbox, 6, 2, "zone", "example.org");
        entry.X = 1;
        send(entry);
        Action secret = add(WidgetType::Textbox, 7, 2, "key", "hunter2");
        secret.X = 1;
        // Marks widget 7 as a password entry, so its value must appear as asterisks in both the
        // dump and the actions file.
        secret.Password = true;
        send(secret);
        send(add(WidgetType::Slider, 8, 2, "ttl"));
        // Adds a second choice to dropdown 5, after the "MX" it was created with.
        send(with(ActionType::AddText, add(WidgetType::Dropdown, 5, 2, "record type", "A")));
        send(with(ActionType::Disable, button));
        send(with(ActionType::Hide, add(WidgetType::Checkbox, 4, 2, "dnssec")));
    }
    // Must be kept in step with replay(): one InitToolkit, nine Adds, then AddText, Disable and
    // Hide make 13. The tests wait for this many lines, so too high a number runs into the timeout
    // and too low a one lets them look too early.
    static constexpr std::size_t replayRecords = 13;

    // The actions file's lines once it has at least n of them.
    std::vector<json> logLines(std::size_t n) {
        // Reads the whole file afresh every few milliseconds, as the plug-in writes it from
        // another thread. When the time is up it returns the lines there are, so callers must
        // check the size before indexing.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            std::vector<std::string> lines;
            std::ifstream in(actionsPath);
            for (std::string l; std::getline(in, l);) {
                lines.push_back(l);
            }
            if (lines.size() >= n || std::chrono::steady_clock::now() > deadline) {
                std::vector<json> out;
                out.reserve(lines.size());
                for (const auto& l : lines) {
                    out.push_back(json::parse(l));
                }
                return out;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // Polls instead of blocking in receive(), so a missing event ends in nullopt rather than a
    // hang. The queue is tried at least once whatever the timeout, and a short timeout serves to
    // show that no event came.
    std::optional<Action> nextEvent(std::chrono::milliseconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (auto ev = events->tryReceive()) {
                return ev;
            }
            std::this_thread::sleep_for(1ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    // The reader logs a record only after applying it, so once the file has
    // a record's line the mirror has the record too.
    void waitApplied(std::size_t records) { ASSERT_EQ(logLines(records).size(), records); }

    std::filesystem::path dir;
    bool ownsDir = false;
    // Set by load() and read by TearDown(), which waits for the actions file only if one was asked
    // for.
    bool logging = false;
    std::string actionsPath;
    std::string socketPath;
    // The plug-in's own queue, as returned by its PluginChannel entry.
    gui::ActionQueue* actions = nullptr;
    gui::ActionQueue* events = nullptr;
};

TEST_F(Plugin, LogsEveryRecordAsOneLineInTheOrderReceived) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    send({.ActionType = ActionType::Set, .WidgetType = WidgetType::Flag, .B = true, .S = "trace"});
    send({.ActionType = ActionType::Dump, .WidgetId = 3});
    send(with(ActionType::Pad, add(WidgetType::Box, 2, 1)));
    send({.ActionType = ActionType::CloseToolkit});
    const auto lines = logLines(replayRecords + 4);
    ASSERT_EQ(lines.size(), replayRecords + 4);

    std::vector<std::string> types;
    types.reserve(lines.size());
    for (const auto& l : lines) {
        types.push_back(l["ActionType"]);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"InitToolkit", "Add", "Add", "Add", "Add", "Add", "Add", "Add",
                                               "Add", "Add", "AddText", "Disable", "Hide", "Set", "Dump",
                                               "Pad", "CloseToolkit"}));
    // Index 4 is the button's Add, after InitToolkit, Root, Window and Box. The records sent after
    // replay() start at index 13, so 13 is the Set and 14 the Dump.
    EXPECT_EQ(lines[4]["WidgetType"], "Button");
    EXPECT_EQ(lines[4]["Name"], "ok button");
    EXPECT_EQ(lines[4]["AtH"], 2);
    EXPECT_EQ(lines[13]["WidgetType"], "Flag");
    EXPECT_EQ(lines[13]["S"], "trace");
    EXPECT_EQ(lines[13]["B"], true);
    EXPECT_EQ(lines[14]["WidgetId"], 3);
}

TEST_F(Plugin, DumpShowsTheReplayedTree) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    Client c(socketPath);
    ASSERT_TRUE(c.connected());
    // Being connected says nothing about the records, which travel by the queue. Without this wait
    // the dump could show a half-built tree.
    waitApplied(replayRecords);
    const auto tree = json::parse(c.command("dump"));
    // The nine Adds carry ids 0 to 8 and the dump lists them in that order, so below an index into
    // tree is also a widget id.
    ASSERT_EQ(tree.size(), 9u);
    for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i]["id"], i);
    }
    // The root was added with parent 0, its own id, so it is its own parent here.
    EXPECT_EQ(tree[0]["parent"], 0);
    EXPECT_EQ(tree[0]["kind"], "Root");
    // The whole object is compared, so a field added to or dropped from the dump fails here too.
    // "enabled" is false because of the Disable at the end of replay().
    EXPECT_EQ(tree[3], json::parse(R"({"id":3,"parent":2,"kind":"Button","name":"ok button",
        "text":"OK","S":"OK","B":false,"I":0,"X":0,"Y":0,"cell":[1,2],"enabled":false,
        "shown":true,"password":false})"));
    EXPECT_EQ(tree[4]["shown"], false);
    // Hiding and disabling are separate states: the hidden checkbox stays enabled, as the disabled
    // button above stays shown.
    EXPECT_EQ(tree[4]["enabled"], true);
    EXPECT_EQ(tree[5]["choices"], json::array({"MX", "A"}));
    EXPECT_EQ(tree[6]["S"], "example.org");
    EXPECT_EQ(tree[7]["S"], "*******");
    EXPECT_EQ(tree[7]["password"], true);
}

TEST_F(Plugin, PasswordValueIsNeverWrittenInClear) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    Action secret = add(WidgetType::Textbox, 7, 2, "key", "hunter3");
    secret.Password = true;
    send(with(ActionType::SetText, secret));

    Client c(socketPath);
    // The 13 replayed records and the SetText. The set must come after this, or a late SetText
    // could overwrite its value in the mirror.
    waitApplied(replayRecords + 1);
    EXPECT_EQ(c.command("set 7 s3cret"), "ok");
    const auto ev = nextEvent();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->S, "s3cret");  // the library gets what the user typed
    const std::string dump = c.command("dump");
    // "hunter" is the common part of the values used here, so one search finds any of hunter2,
    // hunter3 and hunter4.
    for (const char* clear : {"hunter", "s3cret"}) {
        EXPECT_EQ(dump.find(clear), std::string::npos) << clear;
    }

    // A record that no longer says Password still carries the secret: the
    // mirror knows the widget is a password entry.
    secret.Password = false;
    // A record carries the value in both S and Text, so both must be masked.
    secret.S = secret.Text = "hunter4";
    send(with(ActionType::Set, secret));
    // Two more than the replay, the SetText and this Set: the set typed at the socket goes out as
    // an event and adds no line to the file.
    const auto lines = logLines(replayRecords + 2);
    ASSERT_EQ(lines.size(), replayRecords + 2);
    EXPECT_EQ(lines.back()["S"], "*******");
    EXPECT_EQ(lines.back()["Text"], "*******");
    const std::string file = fileText(actionsPath);
    for (const char* clear : {"hunter", "s3cret"}) {
        EXPECT_EQ(file.find(clear), std::string::npos) << clear;
    }
}

TEST_F(Plugin, SocketCommandsSendEventsAndAnswerQueries) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    Client c(socketPath);
    waitApplied(replayRecords);

    struct Case {
        std::string line;
        ActionType type;
        std::int64_t id;
        WidgetType kind;
        bool B;
        std::int64_t I;
        std::string S;
    };
    const std::vector<Case> cases = {
        {"event 3", ActionType::User, 3, WidgetType::Button, false, 0, ""},
        {"event 1", ActionType::User, 1, WidgetType::Window, false, 0, ""},
        {"event 999", ActionType::User, 999, WidgetType::Unknown, false, 0, ""},
        {"set 4 true", ActionType::Set, 4, WidgetType::Checkbox, true, 0, ""},
        {"set 8 -42", ActionType::Set, 8, WidgetType::Slider, false, -42, ""},
        {R"(set 6 two\nlines \\n)", ActionType::Set, 6, WidgetType::Textbox, false, 0, "two\nlines \\n"},
        {"set 5 AAAA", ActionType::Set, 5, WidgetType::Dropdown, false, 0, "AAAA"},
        {"quit", ActionType::UserQuit, 0, WidgetType::Unknown, false, 0, ""},
        {"debug", ActionType::EnableDebug, 0, WidgetType::Unknown, false, 0, ""},
    };
    // Each event is taken before the next command goes out; otherwise the one-place queue would be
    // full and that command would get no answer.
    for (const auto& k : cases) {
        EXPECT_EQ(c.command(k.line), "ok") << k.line;
        const auto ev = nextEvent();
        ASSERT_TRUE(ev) << k.line;
        EXPECT_EQ(ev->ActionType, k.type) << k.line;
        EXPECT_EQ(ev->WidgetId, k.id) << k.line;
        EXPECT_EQ(ev->WidgetType, k.kind) << k.line;
        EXPECT_EQ(ev->B, k.B) << k.line;
        EXPECT_EQ(ev->I, k.I) << k.line;
        EXPECT_EQ(ev->S, k.S) << k.line;
    }
    EXPECT_FALSE(nextEvent(20ms));

    // Refused in turn for an unknown widget, a slider value that is no number, a missing id and an
    // unknown command. Searching backwards from position 0 can match only at the start, so this
    // tests for the prefix.
    for (const char* bad : {"set 999 x", "set 8 x", "event", "launch"}) {
        EXPECT_EQ(c.command(bad).rfind("error ", 0), 0u) << bad;
    }
    EXPECT_EQ(c.command("find ok button"), "[3]");
    EXPECT_EQ(c.command("find record type"), "[5]");
    const auto tree = json::parse(c.command("dump"));
    // A set changes the plug-in's mirror as well as sending the event, so the dump shows the new
    // values though no record came from the library.
    EXPECT_EQ(tree[4]["B"], true);
    EXPECT_EQ(tree[6]["S"], "two\nlines \\n");
    EXPECT_EQ(tree[8]["I"], -42);
    EXPECT_FALSE(nextEvent(20ms));
}

TEST_F(Plugin, SocketIsReachableByItsOwnerOnly) {
    ASSERT_NO_FATAL_FAILURE(load());
    struct stat st;
    // There is no wait here: the socket must exist, with its final mode, by the time load()
    // returns. lstat looks at the path itself and would not follow a link.
    ASSERT_EQ(::lstat(socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(Plugin, RunsWithoutASocketRatherThanReplaceAFile) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // plug-in meets it.
    std::ofstream(socketPath) << "not a socket";
    ::testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(load());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("nocui:", 0), 0u) << err;
    // One complaint, on one line, and already printed when load() returns, as the capture ends
    // right after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(fileText(socketPath), "not a socket");

    replay();  // and goes on taking records
    EXPECT_EQ(logLines(replayRecords).size(), replayRecords);
}

TEST_F(Plugin, OkComesOnlyOnceTheEventQueueTookTheEvent) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    Client c(socketPath);
    waitApplied(replayRecords);
    // The filler takes the only place in the queue, and its id of -1 tells it apart from the event
    // sent by the client.
    ASSERT_TRUE(events->send({.ActionType = ActionType::User, .WidgetId = -1}));  // now full

    ASSERT_TRUE(c.write("event 3\n"));
    // Silence is the expected result: the command is accepted but its event has nowhere to go yet.
    EXPECT_EQ(c.readLine(300ms), std::nullopt);
    Client other(socketPath);
    EXPECT_EQ(other.command("find ok button"), "[3]");  // queries still answer

    // Taking the filler makes room, which lets the waiting event in and only then releases the
    // "ok".
    const auto filler = events->receive();
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->WidgetId, -1);
    EXPECT_EQ(c.readLine(), "ok");
    const auto ev = nextEvent();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->WidgetId, 3);
}

TEST_F(Plugin, ReaderKeepsTakingRecordsWhileEventsAndTheFileAreStuck) {
    // Nobody reads the FIFO yet, so the log writer cannot even open it.
    ASSERT_EQ(::mkfifo(actionsPath.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(load());
    send({.ActionType = ActionType::InitToolkit});
    ASSERT_TRUE(events->send({.ActionType = ActionType::User, .WidgetId = -1}));
    Client blocked(socketPath);
    ASSERT_TRUE(blocked.write("event 0\n"));
    EXPECT_EQ(blocked.readLine(100ms), std::nullopt);

    constexpr int count = 10000;
    // Detached, so that a stalled reader fails the test instead of hanging it.
    std::packaged_task<bool()> sending([q = actions] {
        for (int id = 1; id <= count; ++id) {
            if (!q->send(add(WidgetType::Label, id, 0, "label " + std::to_string(id)))) {
                return false;
            }
        }
        return true;
    });
    auto sent = sending.get_future();
    std::thread(std::move(sending)).detach();
    ASSERT_EQ(sent.wait_for(60s), std::future_status::ready) << "the reader stalled";
    EXPECT_TRUE(sent.get());

    Client query(socketPath);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string found;
    // A finished send means only that the queue took the record, so the mirror is polled until the
    // last label shows up in it.
    while ((found = query.command("find label 10000")) != "[10000]" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(found, "[10000]");
    EXPECT_EQ(blocked.readLine(0ms), std::nullopt);  // the event is still waiting

    // Once the file is read, every record comes out, in order.
    const int fd = ::open(actionsPath.c_str(), O_RDONLY | O_CLOEXEC);
    // Opening the read end is what lets the writer's own open() finish, and from here on the file
    // is no longer stuck.
    ASSERT_GE(fd, 0);
    std::string data;
    char buf[65536];
    pollfd pfd{fd, POLLIN, 0};
    // Expects 10001 lines, the InitToolkit and 10000 labels. poll() ends the loop if nothing
    // arrives for 20 seconds, so lost records show up as a wrong count below.
    while (std::count(data.begin(), data.end(), '\n') < count + 1 && ::poll(&pfd, 1, 20000) > 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::istringstream in(data);
    std::string l;
    ASSERT_TRUE(std::getline(in, l));
    EXPECT_EQ(json::parse(l)["ActionType"], "InitToolkit");
    int expected = 1;
    for (; std::getline(in, l); ++expected) {
        ASSERT_EQ(json::parse(l)["WidgetId"], expected);
    }
    // Starts at 1 and rises once per label, so after label 10000 it stands at 10001. A gap or a
    // swap would already have stopped the loop above.
    EXPECT_EQ(expected, count + 1);

    ASSERT_TRUE(events->receive());
    EXPECT_EQ(blocked.readLine(), "ok");
}

TEST_F(Plugin, ClientHangingUpMidLineSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    {
        Client quitter(socketPath);
        // No newline, so the command is still unfinished when the client's scope ends and the
        // connection closes.
        ASSERT_TRUE(quitter.write("event 3"));
    }
    Client c(socketPath);
    waitApplied(replayRecords);
    EXPECT_EQ(json::parse(c.command("dump")).size(), 9u);
    EXPECT_EQ(c.command("event 1"), "ok");
    const auto ev = nextEvent();
    ASSERT_TRUE(ev);
    // A leftover event 3 would have been first in the queue, so getting widget 1 here shows that
    // the half line was dropped.
    EXPECT_EQ(ev->WidgetId, 1);
    EXPECT_FALSE(nextEvent(50ms));
}

TEST_F(Plugin, AfterCloseEventsAreRefusedAndQueriesStillWork) {
    ASSERT_NO_FATAL_FAILURE(load());
    replay();
    send({.ActionType = ActionType::CloseToolkit});
    // The 14th line is the CloseToolkit, and a record is logged only after it has been applied, so
    // the commands below meet a closed toolkit.
    ASSERT_EQ(logLines(replayRecords + 1).size(), replayRecords + 1);  // the reader has it
    Client c(socketPath);
    for (const char* line : {"event 3", "set 6 x", "quit", "debug"}) {
        EXPECT_EQ(c.command(line), "error toolkit closed") << line;
    }
    EXPECT_EQ(c.command("find zone"), "[6]");
    EXPECT_EQ(json::parse(c.command("dump")).size(), 9u);
    EXPECT_FALSE(nextEvent(20ms));
}

TEST_F(Plugin, WithoutSettingsItWritesNothing) {
    ::testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(load(false, false));
    replay();
    for (int i = 0; i < 2000; ++i) {  // more than the queue holds: the reader is taking them
        send(with(ActionType::SetText, add(WidgetType::Textbox, 6, 2, "zone", std::to_string(i))));
    }
    send({.ActionType = ActionType::CloseToolkit});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().rfind("copy-", 0), 0u) << entry.path();
    }
}

TEST_F(Plugin, CopyUnderAnotherNameReadsSettingsOfItsOwn) {
    // What the first toolkit, nocui, would be using.
    const std::string firstActions = (dir / "first.jsonl").string();
    const std::string firstSocket = (dir / "first.sock").string();
    ::setenv("NOCUI_ACTIONS", firstActions.c_str(), 1);
    ::setenv("NOCUI_SOCKET", firstSocket.c_str(), 1);
    // Sets the NOCUITWO_ variables and leaves the two above alone. Those stay in the environment
    // afterwards, but a later load() under the default name sets or unsets both.
    ASSERT_NO_FATAL_FAILURE(load(true, true, "nocuitwo"));
    replay();
    Client c(socketPath);
    ASSERT_TRUE(c.connected());
    waitApplied(replayRecords);
    EXPECT_EQ(json::parse(c.command("dump")).size(), 9u);
    EXPECT_EQ(logLines(replayRecords).size(), replayRecords);
    EXPECT_FALSE(std::filesystem::exists(firstActions));
    EXPECT_FALSE(std::filesystem::exists(firstSocket));
}

TEST_F(Plugin, QuickExitFlushesTheFileAndRemovesTheSocket) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Few enough to be written well within the exit's time limit even in a
    // sanitizer build on a busy two-core machine.
    constexpr int count = 500;
    // The block runs in a child process that starts this test again from SetUp(). The parent never
    // loads the plug-in; it only inspects what the child left in the shared folder.
    EXPECT_EXIT(
        {
            load();
            send({.ActionType = ActionType::InitToolkit});
            for (int id = 1; id <= count; ++id) {
                send(add(WidgetType::Label, id, 0));
            }
            send({.ActionType = ActionType::CloseToolkit});
            std::quick_exit(0);  // as the library ends
        },
        ::testing::ExitedWithCode(0), "");
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socketPath)));
    const auto lines = logLines(count + 2);
    // The 500 labels plus InitToolkit and CloseToolkit. The last line matters most, as it was sent
    // just before the exit.
    ASSERT_EQ(lines.size(), count + 2u);
    EXPECT_EQ(lines.back()["ActionType"], "CloseToolkit");
}

}  // namespace
