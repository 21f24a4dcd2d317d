// The create-record dialog: one dialog however many presses race, a closed
// dialog opens afresh with its defaults, and the request shown while editing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/examples/cloudflare/dialog.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace {

// The trailing slash is needed: the expected request URL is this text with "zid/dns_records" put
// straight after it.
constexpr const char* base = "https://api.example.test/client/v4/zones/";
// dialogs() finds windows by this exact name, so the tests have to open the dialog for
// example.com; one opened for another zone would not be counted.
constexpr const char* dialogTitle = "cloudflare example.com API";

// Looks only at the root's direct children and returns them in child order, so a later dialog
// comes after an earlier one. A closed window is still among them: the count is of windows made,
// not of windows open.
std::vector<gui::Node*> dialogs() {
    std::vector<gui::Node*> out;
    for (gui::Node* n : gui::me.rootNode->children) {
        if (n->WidgetType() == gui::WidgetType::Window && n->Name() == dialogTitle) {
            out.push_back(n);
        }
    }
    return out;
}

// The pointer to member picks which field of the shared dialog to read. The lock covers only that
// read; what a caller does with the returned node runs after it is released.
gui::Node* current(gui::Node* panel::RRT::*slot) {
    const std::lock_guard lock(panel::CFdialogLock);
    return panel::CFdialog.*slot;
}

// What the event loop runs when the toolkit reports the window closed.
void closeDialog(gui::Node* window) {
    // The handler is copied out first, so the function being run stays alive even if the call
    // changes window->Custom. With no handler set, the call would throw std::bad_function_call.
    std::function<void()> close = window->Custom;
    close();
}

class Dialog : public ::testing::Test {
protected:
    void SetUp() override { panel::setCloudflareURL(base); }
};

TEST_F(Dialog, RacingPressesOpenOneDialog) {
    constexpr int presses = 8;
    std::atomic<int> ready{0};
    const auto lines = gui::testing::linesOf([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < presses; ++i) {
            threads.emplace_back([&] {
                ++ready;
                // Each thread counts itself in and spins until all eight have arrived, so that the
                // presses overlap instead of running one after another as the threads start.
                while (ready.load() < presses) {
                    std::this_thread::yield();
                }
                panel::CreateRR(gui::me.rootNode, "example.com", "zid");
            });
        }
        // Joined inside the lambda, so that each press has finished, and written its line, before
        // linesOf stops collecting.
        for (auto& t : threads) {
            t.join();
        }
    });
    EXPECT_EQ(dialogs().size(), 1U);
    int refused = 0;
    for (const auto& l : lines) {
        // Only lines equal to this text count. Of eight presses one opens the window, so seven
        // must be refused.
        refused += l == "createRR() the cloudflare window already exists" ? 1 : 0;
    }
    EXPECT_EQ(refused, presses - 1);
}

TEST_F(Dialog, ClosingLetsANewDialogOpenWithItsDefaults) {
    auto& plugin = gui::testing::RecordingPlugin::add("recorder");
    panel::CreateRR(gui::me.rootNode, "example.com", "zid");
    gui::Node* first = dialogs().at(0);
    // Moves the first dialog off its defaults. Without this, the "Off" expected of the second
    // dialog could be a value carried over.
    current(&panel::RRT::proxyNode)->SetText("On");
    (void)panel::CreateCurlRR();

    const auto closing = gui::testing::linesOf([&] { closeDialog(first); });
    EXPECT_EQ(closing, std::vector<std::string>{"createRR() don't really exit here"});
    // Marks where the records of the second dialog can begin; the scan below starts here and still
    // filters by widget id, as other widgets' records come in between.
    const std::size_t before = plugin.records().size();
    panel::CreateRR(gui::me.rootNode, "example.com", "zid");
    // Two, because the closed window is still a child of the root. It is an ASSERT because at(1)
    // below would throw if there were only one.
    ASSERT_EQ(dialogs().size(), 2U);
    gui::Node* second = dialogs().at(1);
    EXPECT_EQ(current(&panel::RRT::cloudflareW), second);

    EXPECT_EQ(current(&panel::RRT::TypeNode)->GetText(), "AAAA");
    EXPECT_EQ(current(&panel::RRT::NameNode)->GetText(), "www");
    EXPECT_EQ(current(&panel::RRT::proxyNode)->GetText(), "Off");
    EXPECT_EQ(current(&panel::RRT::ValueNode)->GetText(), "127.0.0.1");
    EXPECT_EQ(current(&panel::RRT::curlNode)->GetText(), "put the curl text here");
    EXPECT_EQ(current(&panel::RRT::resultNode)->GetText(), "API response will show here");
    // The new dialog's Save goes out disabled and is not enabled again.
    const std::int64_t save = current(&panel::RRT::saveNode)->id();
    // The wait comes before records() is read: a copy taken too early could miss the Add or the
    // Disable of the Save button.
    ASSERT_TRUE(
        plugin.waitForLast([&](const gui::Action& a) { return a.ActionType == gui::ActionType::Pad; }));
    std::vector<gui::ActionType> saveRecords;
    const auto records = plugin.records();
    for (std::size_t i = before; i < records.size(); ++i) {
        if (records[i].WidgetId == save) {
            saveRecords.push_back(records[i].ActionType);
        }
    }
    // The whole list is compared, so a later Enable fails the test just as a missing Disable does.
    EXPECT_EQ(saveRecords, (std::vector<gui::ActionType>{gui::ActionType::Add, gui::ActionType::Disable}));

    // A repeated close of the first dialog leaves the second one open.
    (void)gui::testing::linesOf([&] { closeDialog(first); });
    EXPECT_EQ(current(&panel::RRT::cloudflareW), second);
    // Shows that the late close did not free the place of the open dialog: if it had, this press
    // would open a third window instead of being refused.
    const auto refused =
        gui::testing::linesOf([] { panel::CreateRR(gui::me.rootNode, "example.com", "zid"); });
    EXPECT_EQ(refused, std::vector<std::string>{"createRR() the cloudflare window already exists"});
}

// One dialog serves all the cases. Each sets only the proxy and the value, so name, type and TTL
// keep their defaults in each expected body.
TEST_F(Dialog, RequestShownWhileEditing) {
    panel::CreateRR(gui::me.rootNode, "example.com", "zid");
    const std::string url = std::string(base) + "zid/dns_records";
    struct Case {
        std::string name;
        std::string proxy;
        std::string value;
        std::string body;
        // The exact text of the curl box after its URL line, with the keys in alphabetical order,
        // unlike the body that is sent. Empty means only the start of the box is checked.
        std::string shown;
    };
    // Only the exact text "On" gives proxied true; "on" gives false. In the last case each quote
    // and each backslash of the value gains a backslash in the body.
    const std::vector<Case> cases = {
        {"defaults", "Off", "127.0.0.1",
         R"({"content": "127.0.0.1", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, "comment": "BREL DNS Control Panel"})",
         "{\n    \"comment\": \"BREL DNS Control Panel\",\n    \"content\": \"127.0.0.1\",\n    \"name\": "
         "\"www\",\n"
         "    \"proxied\": false,\n    \"ttl\": 3600,\n    \"type\": \"AAAA\"\n}"},
        {"proxy on", "On", "127.0.0.1",
         R"({"content": "127.0.0.1", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": true, "comment": "BREL DNS Control Panel"})",
         ""},
        {"any other proxy text is false", "on", "x",
         R"({"content": "x", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, "comment": "BREL DNS Control Panel"})",
         ""},
        {"double quotes escaped", "Off", R"(v="1" \ok)",
         R"({"content": "v=\"1\" \\ok", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, "comment": "BREL DNS Control Panel"})",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current(&panel::RRT::proxyNode)->SetText(c.proxy);
        current(&panel::RRT::ValueNode)->SetText(c.value);
        std::pair<std::string, std::string> request;
        std::vector<std::string> lines;
        // Other log lines are dropped, so the count of three below concerns only those that begin
        // with "http ". The request itself leaves the lambda through the captured variable.
        for (const std::string& l : gui::testing::linesOf([&] { request = panel::CreateCurlRR(); })) {
            if (l.rfind("http ", 0) == 0) {
                lines.push_back(l);
            }
        }
        EXPECT_EQ(request.first, url);
        EXPECT_EQ(request.second, c.body);
        const std::string box = current(&panel::RRT::curlNode)->GetText();
        ASSERT_EQ(box.rfind("URL: " + url + "\n{\n", 0), 0U) << box;
        if (!c.shown.empty()) {
            EXPECT_EQ(box, "URL: " + url + "\n" + c.shown);
        }
        // The re-indented body runs over several lines; its first one is here.
        ASSERT_EQ(lines.size(), 3U);
        EXPECT_EQ(lines[0], "http PUT url = " + url);
        EXPECT_EQ(lines[1], "http URL = " + url);
        EXPECT_EQ(lines[2], "http PUT data = {");
    }
    // The fields are read directly here, so the lock is held for both. The TTL is kept as text,
    // "3600", though the body carries it as a number.
    const std::lock_guard lock(panel::CFdialogLock);
    EXPECT_EQ(panel::CFdialog.Ttl, "3600");
    EXPECT_EQ(panel::CFdialog.ID, "zid");
}

// Six threads write v0 to v5 into the same node. Which one ends up last is open, so the test
// compares the request with the stored content instead of a fixed value.
TEST_F(Dialog, EditsRacingEachOtherLeaveOneWholeRequest) {
    panel::CreateRR(gui::me.rootNode, "example.com", "zid");
    gui::Node* value = current(&panel::RRT::ValueNode);
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([value, i] {
            value->SetText("v" + std::to_string(i));
            (void)panel::CreateCurlRR();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Built after the joins and before the lock is taken, so no edit runs alongside it and the
    // call is not made under a lock this thread holds.
    const auto [url, body] = panel::CreateCurlRR();
    const std::lock_guard lock(panel::CFdialogLock);
    // Position 0 means the body starts with the stored content, for example {"content": "v3". The
    // closing quote makes the whole value count, not just its beginning.
    EXPECT_EQ(body.find(R"({"content": ")" + panel::CFdialog.Content + "\""), 0U) << body;
}

}  // namespace
