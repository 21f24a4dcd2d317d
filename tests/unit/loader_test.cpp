// Finding, opening and connecting plug-ins, with real shared objects: a
// working probe and deliberately broken ones.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/plugin.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::linesOf;

const fs::path fixtures = FIXTURE_PLUGINS;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A working directory and HOME of the test's own, with plug-ins placed in the
// search places on request.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("loader-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "toolkit");
        home = dir / "home";
        fs::create_directories(home / "brel/src/brelhub/gui/toolkit");
        ::setenv("HOME", home.c_str(), 1);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path("/");
        fs::remove_all(dir);
    }
    // Copies fixture `fixture` to `place` as <name>.so; a copy, so that each
    // name is a shared object of its own.
    fs::path place(const std::string& fixture, const std::string& name, const fs::path& at) {
        const fs::path target = at / (name + ".so");
        fs::copy_file(fixtures / (fixture + ".so"), target, fs::copy_options::overwrite_existing);
        return target;
    }
    fs::path inToolkit(const std::string& fixture, const std::string& name) {
        return place(fixture, name, dir / "toolkit");
    }
    fs::path inHome(const std::string& fixture, const std::string& name) {
        return place(fixture, name, home / "brel/src/brelhub/gui/toolkit");
    }

    static aplug* listed(std::string_view name) {
        for (aplug* p : allPlugins()) {
            if (p->name == name) {
                return p;
            }
        }
        return nullptr;
    }

    // What a loaded probe received so far.
    static std::vector<Action> received(aplug* p) {
        auto* read = reinterpret_cast<void (*)(std::vector<Action>*)>(::dlsym(p->plug, "probeRecords"));
        EXPECT_NE(read, nullptr);
        std::vector<Action> out;
        if (read != nullptr) {
            read(&out);
        }
        return out;
    }
    static std::vector<Action> waitReceived(aplug* p, std::size_t n) {
        for (int i = 0; i < 1000; ++i) {
            auto got = received(p);
            if (got.size() >= n) {
                return got;
            }
            ::usleep(10'000);
        }
        return received(p);
    }

    fs::path dir;
    fs::path home;
};

TEST_F(Loader, MissingEverywhereLogsEachPlaceAndGoesOn) {
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("nosuchkit"); });
    EXPECT_THAT(lines, ElementsAre(
        "brel/gui plugins/nosuchkit.so was not embedded in the binary. Error: no such file in the embedded set",
        "brel/gui missing plugin nosuchkit as filename toolkit/nosuchkit.so",
        "brel/gui missing plugin nosuchkit as filename " + (home / "brel/src/brelhub/gui/toolkit/nosuchkit.so").string(),
        "brel/gui missing plugin nosuchkit as filename /usr/lib/brelkit/nosuchkit.so",
        "brel/gui missing plugin nosuchkit as filename /usr/local/lib/nosuchkit.so"));
    EXPECT_TRUE(allPlugins().empty());
}

TEST_F(Loader, FirstPlaceOfTheSearchWins) {
    inToolkit("probe", "kit");
    inHome("probe", "kit");
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("kit"); });
    EXPECT_THAT(lines, Contains("brel/gui Found plugin kit as filename toolkit/kit.so"));
    ASSERT_NE(listed("kit"), nullptr);
    EXPECT_EQ(listed("kit")->filename, "toolkit/kit.so");
}

TEST_F(Loader, DeveloperTreeUnderHomeIsTheThirdPlace) {
    const fs::path at = inHome("probe", "kit");
    me.rootNode->LoadToolkit("kit");
    ASSERT_NE(listed("kit"), nullptr);
    EXPECT_EQ(listed("kit")->filename, at.string());
}

TEST_F(Loader, LoadSendsInitThenTheReplayThenEveryChange) {
    Node* w = me.rootNode->NewWindow("w");
    inToolkit("probe", "kit");
    logInfo = true;
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("kit"); });
    EXPECT_THAT(lines, Contains("brel/gui LoadToolkit() START for name = kit"));
    EXPECT_THAT(lines, Contains("brel/gui LoadToolkit() sending InitToolkit action to the plugin channel"));
    EXPECT_THAT(lines, Contains("brel/gui LoadToolkit() END for name = kit"));
    w->SetText("after");
    aplug* p = listed("kit");
    ASSERT_NE(p, nullptr);
    const auto got = waitReceived(p, 6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].ActionType, ActionType::InitToolkit);
    EXPECT_EQ(got[4].WidgetId, w->id);
    EXPECT_EQ(got[5].ActionType, ActionType::SetText);
    EXPECT_EQ(got[5].S, "after");
}

TEST_F(Loader, SecondPlugInGetsTheReplayThenEveryRecordAfterTheFirst) {
    auto& first = testing::RecordingPlugin::add("first");
    Node* w = me.rootNode->NewWindow("w");
    inToolkit("probe", "second");
    me.rootNode->LoadToolkit("second");
    w->Disable();
    aplug* second = listed("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(allPlugins()[0]->name, "first");
    const auto got = waitReceived(second, 6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].ActionType, ActionType::InitToolkit);
    EXPECT_EQ(got[1].WidgetId, 0);
    EXPECT_EQ(got[5].ActionType, ActionType::Disable);
    ASSERT_TRUE(first.waitFor(6));
    EXPECT_EQ(first.records()[5].ActionType, ActionType::Disable);
}

TEST_F(Loader, SameNameTwiceOnlySkips) {
    inToolkit("probe", "kit");
    me.rootNode->LoadToolkit("kit");
    debugGui = true;
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("kit"); });
    EXPECT_THAT(lines, ElementsAre("brel/gui initPlugin() already loaded toolkit plugin = kit",
                                   "brel/gui initPlugin() SKIPPING kit as you can't load it twice"));
    EXPECT_EQ(allPlugins().size(), 1u);
    EXPECT_EQ(waitReceived(listed("kit"), 4).size(), 4u);  // one InitToolkit, one replay
}

TEST_F(Loader, BrokenPlugInsAreRefusedAndTheSearchGoesOn) {
    struct Row {
        const char* fixture;
        std::string line;
        bool listedAfter;
    };
    const Row rows[] = {
        {"no_callback", "brel/gui DID NOT FIND: name = nil err = ", false},
        {"wrong_signature",
         "brel/gui function name = PluginChannel names didn't map correctly. Fix the plugin name = broken_wrong_signature",
         false},
        {"no_queue", "brel/gui initToolkit() ERROR PluginChannel() returned nil for plugin: broken_no_queue toolkit/broken_no_queue.so",
         true},
        {"not_a_shared_object", "brel/gui plugin FAILED = toolkit/broken_not_a_shared_object.so ", false},
    };
    debugGui = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const std::string name = std::string("broken_") + r.fixture;
        inToolkit(r.fixture, name);
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Contains(::testing::StartsWith(r.line)));
        // After the failure the remaining places are still searched.
        EXPECT_THAT(lines, Contains("brel/gui missing plugin " + name + " as filename /usr/local/lib/" + name + ".so"));
        EXPECT_THAT(lines, Not(Contains(HasSubstr("Callback was called"))));
        EXPECT_EQ(listed(name) != nullptr, r.listedAfter);
    }
    me.rootNode->NewWindow("the program goes on");
}

TEST_F(Loader, PlugInWithoutQueueIsNeverGivenTheEventQueueNorAReplay) {
    inToolkit("no_queue", "noqueue");
    ::testing::internal::CaptureStderr();
    me.rootNode->LoadToolkit("noqueue");
    me.rootNode->NewWindow("w");  // asked again, still nothing: skipped, no wait
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, Not(HasSubstr("Callback was called")));
    aplug* p = listed("noqueue");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pluginChan, nullptr);
}

struct DefaultCase {
    const char* what;
    const char* display;  // nullptr: unset
    const char* gui;
    std::vector<std::string> fixtures;  // "fixture:name" placed in toolkit/
    std::vector<std::string> tried;     // names in the order they are searched
    std::string loaded;                 // "" when none
    bool failedKonselLine;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.what; }

class DefaultChoice : public Loader, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultChoice, PicksByOptionAndDisplay) {
    const DefaultCase& c = GetParam();
    if (c.display == nullptr) {
        ::unsetenv("DISPLAY");
    } else {
        ::setenv("DISPLAY", c.display, 1);
    }
    GuiArg.Gui = c.gui;
    for (const std::string& f : c.fixtures) {
        const auto colon = f.find(':');
        inToolkit(f.substr(0, colon), f.substr(colon + 1));
    }
    const auto lines = linesOf([] { me.rootNode->Default(); });
    std::vector<std::string> tried;
    const std::string marker = "brel/gui plugins/";
    for (const std::string& l : lines) {
        if (l.rfind(marker, 0) == 0) {
            tried.push_back(l.substr(marker.size(), l.find(".so") - marker.size()));
        }
    }
    EXPECT_EQ(tried, c.tried);
    const auto plugins = allPlugins();
    if (c.loaded.empty()) {
        EXPECT_TRUE(plugins.empty() || plugins.back()->pluginChan == nullptr);
    } else {
        ASSERT_FALSE(plugins.empty());
        EXPECT_EQ(plugins.back()->name, c.loaded);
        EXPECT_NE(plugins.back()->pluginChan, nullptr);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "brel/gui New() failed to load konsel"),
              c.failedKonselLine ? 1 : 0);
    if (*c.gui != '\0') {
        EXPECT_THAT(lines, Contains(std::string("brel/gui New.Default() try toolkit = ") + c.gui));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, DefaultChoice,
    ::testing::Values(
        DefaultCase{"no display", nullptr, "", {}, {"konsel"}, "", true},
        DefaultCase{"empty display counts as none", "", "", {}, {"konsel"}, "", true},
        DefaultCase{"display: graphical first, console second", ":9", "", {}, {"vistrel", "konsel"}, "", false},
        DefaultCase{"display with a console only", ":9", "", {"probe:konsel"}, {"vistrel", "konsel"}, "konsel", false},
        DefaultCase{"display with both", ":9", "", {"probe:vistrel", "probe:konsel"}, {"vistrel"}, "vistrel", false},
        DefaultCase{"no display loads the console", nullptr, "", {"probe:konsel"}, {"konsel"}, "konsel", false},
        DefaultCase{"a graphical one without queue counts as not loaded", ":9", "",
                    {"no_queue:vistrel", "probe:konsel"}, {"vistrel", "konsel"}, "konsel", false},
        DefaultCase{"--gui has no fallback", nullptr, "vistrel", {"probe:konsel"}, {"vistrel"}, "", false},
        DefaultCase{"--gui names any toolkit", ":9", "mine", {"probe:mine"}, {"mine"}, "mine", false}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

TEST_F(Loader, CloseToolkitSendsCloseToTheNamedPlugInOnly) {
    inToolkit("probe", "kit");
    me.rootNode->LoadToolkit("kit");
    debugNow = true;
    std::vector<std::string> lines;
    lines = linesOf([&] { EXPECT_TRUE(me.rootNode->CloseToolkit("kit")); });
    EXPECT_THAT(lines, Contains("brel/gui CloseToolkit() sending close kit"));
    EXPECT_FALSE(me.rootNode->CloseToolkit("other"));
    me.rootNode->NewWindow("after close");  // a closed plug-in stays listed and is sent to
    const auto got = waitReceived(listed("kit"), 6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[4].ActionType, ActionType::CloseToolkit);
    EXPECT_EQ(got[4].WidgetId + got[4].ParentId, 0);
    EXPECT_EQ(got[5].Name, "after close");
}

TEST_F(Loader, ListToolkitsNamesEachInLoadOrder) {
    inToolkit("probe", "one");
    inToolkit("probe", "two");
    me.rootNode->LoadToolkit("one");
    me.rootNode->LoadToolkit("two");
    EXPECT_THAT(linesOf([] { me.rootNode->ListToolkits(); }),
                ElementsAre("brel/gui ListToolkits() already loaded toolkit plugin = one",
                            "brel/gui ListToolkits() already loaded toolkit plugin = two"));
}

TEST_F(Loader, EmbedFromBytesLoadsAndRemovesItsTemporaryFile) {
    const std::string image = readFile(fixtures / "probe.so");
    me.rootNode->LoadToolkitEmbed("bytes", image);
    aplug* p = listed("bytes");
    ASSERT_NE(p, nullptr);
    EXPECT_THAT(p->filename, ::testing::StartsWith(fs::temp_directory_path().string() + "/sample.bytes.so"));
    EXPECT_FALSE(fs::exists(p->filename));
    EXPECT_NE(p->pluginChan, nullptr);
    me.rootNode->NewWindow("w");
    const auto got = waitReceived(p, 1);  // no InitToolkit, no replay: just the change
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Name, "w");
    EXPECT_THAT(linesOf([&] { me.rootNode->LoadToolkitEmbed("bytes", image); }),
                Contains("brel/gui LoadToolkitEmbed() SKIPPING bytes as you can't load it twice"));
}

TEST_F(Loader, EmbedOfBytesThatAreNoPlugInSaysSo) {
    const auto lines = linesOf([] { me.rootNode->LoadToolkitEmbed("junk", "not a shared object"); });
    EXPECT_THAT(lines, Contains("brel/gui LoadToolkitEmbed() loading the embedded plugin file failed for junk"));
    EXPECT_EQ(listed("junk"), nullptr);
}

// The embedded image goes to /tmp/<name>.so as a new owner-only file; whatever
// was planted there before is removed, never followed, written or loaded.
TEST_F(Loader, EmbeddedImageIsWrittenAsANewFileOfItsOwn) {
    const std::string image = readFile(fixtures / "probe.so");
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    for (const char* planted : {"file", "link"}) {
        SCOPED_TRACE(planted);
        const std::string name = std::string("img") + planted + std::to_string(::getpid());
        const fs::path target = "/tmp/" + name + ".so";
        fs::remove(target);
        if (std::string(planted) == "link") {
            fs::create_symlink(victim, target);
        } else {
            std::ofstream(target) << "stale";
        }
        me.rootNode->InitEmbed({{"plugins/" + name + ".so", image}});
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Contains("brel/gui write out file here " + name + " " + target.string() + " " +
                                    std::to_string(image.size())));
        aplug* p = listed(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->filename, target.string());
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(readFile(target), image);
        EXPECT_EQ(readFile(victim), "precious");
        fs::remove(target);
    }
}

}  // namespace
}  // namespace gui
