// Finding, opening and connecting plug-ins, with real shared objects: a
// working probe and deliberately broken ones.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/plugin.hpp"
#include "gui/plugin_file_internal.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::linesOf;
using ::testing::Not;

// Loads plug-ins built as real shared objects and checks which file was taken, what was logged and
// which records reached the plug-in. The Loader fixture gives a test its own working directory and
// HOME, and copies of the built fixtures are put there before LoadToolkit searches. Afterwards
// listed() finds the plug-in's entry, and received() asks the probe itself for the records it got.
// Records may arrive after the sending call has returned, so tests poll with waitReceived() before
// they look at them. DefaultChoice runs the same fixture over a table of options, and HostileFiles
// over files that must be refused.
const fs::path fixtures = FIXTURE_PLUGINS;

// Reads in binary mode so that an image keeps its bytes unchanged, zeros included. The empty
// braces are the end iterator; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A working directory and HOME of the test's own, with plug-ins placed in the
// search places on request.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory. Leftovers of an earlier run with the same id are removed before anything is
        // created.
        dir = fs::temp_directory_path() / ("loader-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "toolkit");
        home = dir / "home";
        fs::create_directories(home / "brel/src/brelhub/gui/toolkit");
        ::setenv("HOME", home.c_str(), 1);
        // The search uses the relative path toolkit/<name>.so, so the working directory decides
        // which toolkit/ it finds.
        fs::current_path(dir);
    }
    void TearDown() override {
        // Leave the directory before deleting it, or the process would be left in a working
        // directory that no longer exists.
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
        // Gives the first entry with this name, or null when there is none, so callers check the
        // result before using it.
        for (aplug* p : allPlugins()) {
            if (p->name == name) {
                return p;
            }
        }
        return nullptr;
    }

    // What a loaded probe received so far.
    static std::vector<Action> received(aplug* p) {
        // The probe exports probeRecords, looked up through the handle of this very plug-in, so
        // two loaded copies are read separately. The cast has to match the signature in the
        // fixture, as dlsym cannot check it. p must not be null.
        auto* read = reinterpret_cast<void (*)(std::vector<Action>*)>(::dlsym(p->plug, "probeRecords"));
        EXPECT_NE(read, nullptr);
        std::vector<Action> out;
        // The check above does not end the function, so without this test a missing symbol would
        // be called through a null pointer.
        if (read != nullptr) {
            read(&out);
        }
        return out;
    }
    static std::vector<Action> waitReceived(aplug* p, std::size_t n) {
        // Up to 1000 tries with 10 ms between them, about ten seconds at most. It returns as soon
        // as n or more records are there; when time runs out it returns what has come, so the
        // caller's size check fails with the real count.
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
    // The full search order shows here: the embedded set, toolkit/ under the working directory,
    // the tree under HOME, then the two system directories. ElementsAre allows no extra line and
    // no other order.
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("nosuchkit"); });
    EXPECT_THAT(lines,
                ElementsAre("brel/gui plugins/nosuchkit.so was not embedded in the binary. Error: no such "
                            "file in the embedded set",
                            "brel/gui missing plugin nosuchkit as filename toolkit/nosuchkit.so",
                            "brel/gui missing plugin nosuchkit as filename " +
                                (home / "brel/src/brelhub/gui/toolkit/nosuchkit.so").string(),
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
    // Both places hold a working copy, so the relative path proves which one was opened; the copy
    // under HOME would have given an absolute path.
    EXPECT_EQ(listed("kit")->filename, "toolkit/kit.so");
}

// Outside its own folder (an installed program started anywhere), the
// working folder's toolkit/ is not even looked at: the next place serves.
TEST_F(Loader, WorkingFolderIsSkippedOutsideTheProgramsFolder) {
    inToolkit("planted", "kit");  // its initialiser would say so, were it opened
    const fs::path at = inHome("probe", "kit");
    testing::setWorkingFolderSearched(false);
    debugPlugin = true;
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("kit"); });
    debugPlugin = false;
    testing::setWorkingFolderSearched(true);
    EXPECT_THAT(lines,
                Contains("brel/gui searchPaths() skipping toolkit/kit.so as the working directory is not "
                         "the program's folder"));
    // This ending is common to the "Found plugin" and "missing plugin" lines, so neither may
    // appear for the skipped place.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("as filename toolkit/kit.so"))));
    ASSERT_NE(listed("kit"), nullptr);
    EXPECT_EQ(listed("kit")->filename, at.string());
}

TEST_F(Loader, WorkingFolderIsTheProgramsFolderOnlyThere) {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path link = dir / "link-to-program-folder";
    // Entering the program's folder through a symbolic link lands in the same directory, so that
    // case must count as being there.
    fs::create_directory_symlink(exe.parent_path(), link);
    struct Case {
        fs::path cwd;
        bool expected;
    };
    // Being close is not enough: the parent of the program's folder gives false, as do the test's
    // own directory and the root.
    for (const Case& c : {Case{exe.parent_path(), true}, Case{link, true}, Case{dir, false},
                          Case{exe.parent_path().parent_path(), false}, Case{"/", false}}) {
        SCOPED_TRACE(c.cwd.string());
        fs::current_path(c.cwd);
        EXPECT_EQ(detail::workingFolderIsProgramFolder(), c.expected);
    }
}

TEST_F(Loader, DeveloperTreeUnderHomeIsTheThirdPlace) {
    // Third counts the embedded set as the first place and toolkit/ as the second; neither of them
    // has this name here.
    const fs::path at = inHome("probe", "kit");
    me.rootNode->LoadToolkit("kit");
    ASSERT_NE(listed("kit"), nullptr);
    EXPECT_EQ(listed("kit")->filename, at.string());
}

TEST_F(Loader, LoadSendsInitThenTheReplayThenEveryChange) {
    // Made before the plug-in is loaded, so the plug-in can learn of this window only from the
    // replay.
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
    // Six records: InitToolkit at 0, the three nodes that exist from the start at 1 to 3, the
    // window at 4, and the SetText sent after loading at 5.
    const auto got = waitReceived(p, 6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].ActionType, ActionType::InitToolkit);
    EXPECT_EQ(got[4].WidgetId, w->id());
    EXPECT_EQ(got[5].ActionType, ActionType::SetText);
    EXPECT_EQ(got[5].S, "after");
}

TEST_F(Loader, SecondPlugInGetsTheReplayThenEveryRecordAfterTheFirst) {
    // Already connected before the window is made, so it gets the window as a change, while the
    // second plug-in gets it by replay.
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
    // Disable has the same index for the earlier plug-in. Had the replay for the second one also
    // gone to the first, record 5 would be something else.
    ASSERT_TRUE(first.waitFor(6));
    EXPECT_EQ(first.records()[5].ActionType, ActionType::Disable);
}

TEST_F(Loader, SameNameTwiceOnlySkips) {
    inToolkit("probe", "kit");
    me.rootNode->LoadToolkit("kit");
    debugGui = true;
    const auto lines = linesOf([] { me.rootNode->LoadToolkit("kit"); });
    // The second call must stop at the name: ElementsAre leaves no room for any line of a search.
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
    // The plug-in without a queue is the one row that stays listed after its failure. Lines that
    // end in a space or in "err = " are followed by text from the dynamic loader, so each row is
    // compared as a prefix.
    const Row rows[] = {
        {"no_callback", "brel/gui DID NOT FIND: name = nil err = ", false},
        {"wrong_signature",
         "brel/gui function name = PluginChannel names didn't map correctly. Fix the plugin name = "
         "broken_wrong_signature",
         false},
        {"no_queue",
         "brel/gui initToolkit() ERROR PluginChannel() returned nil for plugin: broken_no_queue "
         "toolkit/broken_no_queue.so",
         true},
        {"not_a_shared_object",
         "brel/gui plugin REFUSED = toolkit/broken_not_a_shared_object.so is too short for an ELF header",
         false},
        {"unresolved", "brel/gui plugin FAILED = toolkit/broken_unresolved.so ", false},
    };
    debugGui = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        // The prefix gives each row a name of its own, since a plug-in that stays listed would
        // block a second load under the same name.
        const std::string name = std::string("broken_") + r.fixture;
        inToolkit(r.fixture, name);
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Contains(::testing::StartsWith(r.line)));
        // After the failure the remaining places are still searched.
        EXPECT_THAT(lines, Contains("brel/gui missing plugin " + name + " as filename /usr/local/lib/" +
                                    name + ".so"));
        // Giving the callback to a plug-in is the last step of connecting it, so none of these may
        // get that far.
        EXPECT_THAT(lines, Not(Contains(HasSubstr("Callback was called"))));
        EXPECT_EQ(listed(name) != nullptr, r.listedAfter);
    }
    // The plug-in without a queue is still listed here, so this send has to pass over it and
    // return.
    me.rootNode->NewWindow("the program goes on");
}

TEST_F(Loader, PlugInWithoutQueueIsNeverGivenTheEventQueueNorAReplay) {
    inToolkit("no_queue", "noqueue");
    ::testing::internal::CaptureStderr();
    me.rootNode->LoadToolkit("noqueue");
    me.rootNode->NewWindow("w");  // asked again, still nothing: skipped, no wait
    // Covers the load and the later send together, because the queue is asked for again when the
    // window is made.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, Not(HasSubstr("Callback was called")));
    aplug* p = listed("noqueue");
    ASSERT_NE(p, nullptr);
    // It stays listed with a null queue, which is how the other tests tell a plug-in that cannot
    // be sent to from one that loaded.
    EXPECT_EQ(p->pluginChan, nullptr);
}

// One row for Default(): the environment, the --gui option and the files present, then what has to
// follow. A null display means the variable is unset, which is a different input from an empty
// string, though both rows expect the same result.
struct DefaultCase {
    const char* what;
    const char* display;  // nullptr: unset
    const char* gui;
    std::vector<std::string> fixtures;  // "fixture:name" placed in toolkit/
    std::vector<std::string> tried;     // names in the order they are searched
    std::string loaded;                 // "" when none
    // Expected where konsel is the first choice and fails. With a display and no plug-ins at all,
    // konsel is tried second and fails too, but the line is not logged.
    bool failedKonselLine;
};

// gtest finds this by argument lookup and prints the row's text in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.what; }

// Takes directories and helpers from Loader and adds GetParam(), so each row runs with a fresh
// SetUp and TearDown.
class DefaultChoice : public Loader, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultChoice, PicksByOptionAndDisplay) {
    const DefaultCase& c = GetParam();
    // Set or cleared in every row, as the environment belongs to the process and would otherwise
    // carry over from the row before or from the shell.
    if (c.display == nullptr) {
        ::unsetenv("DISPLAY");
    } else {
        ::setenv("DISPLAY", c.display, 1);
    }
    GuiArg.Gui = c.gui;
    for (const std::string& f : c.fixtures) {
        // Splits "probe:konsel" at the colon, which copies probe.so to toolkit/konsel.so.
        const auto colon = f.find(':');
        inToolkit(f.substr(0, colon), f.substr(colon + 1));
    }
    const auto lines = linesOf([] { me.rootNode->Default(); });
    std::vector<std::string> tried;
    const std::string marker = "brel/gui plugins/";
    // Each search begins with a line about the embedded set, so those lines give the names in the
    // order tried. In "brel/gui plugins/vistrel.so was not embedded" the marker takes 17
    // characters and ".so" starts at 24, which leaves the 7 characters of vistrel.
    for (const std::string& l : lines) {
        if (l.rfind(marker, 0) == 0) {
            tried.push_back(l.substr(marker.size(), l.find(".so") - marker.size()));
        }
    }
    EXPECT_EQ(tried, c.tried);
    const auto plugins = allPlugins();
    if (c.loaded.empty()) {
        // A plug-in without a queue may remain listed, so an empty list is not the only form of
        // "nothing loaded".
        EXPECT_TRUE(plugins.empty() || plugins.back()->pluginChan == nullptr);
    } else {
        ASSERT_FALSE(plugins.empty());
        // The last entry is the one that counts: a graphical toolkit without a queue can stay
        // listed in front of the console that was loaded after it.
        EXPECT_EQ(plugins.back()->name, c.loaded);
        EXPECT_NE(plugins.back()->pluginChan, nullptr);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "brel/gui New() failed to load konsel"),
              c.failedKonselLine ? 1 : 0);
    if (*c.gui != '\0') {
        EXPECT_THAT(lines, Contains(std::string("brel/gui New.Default() try toolkit = ") + c.gui));
    }
}

// With a display vistrel is tried before konsel; without one, konsel alone. The row "--gui has no
// fallback" puts a working konsel in place and still expects only vistrel to be tried, so the
// option must switch the second choice off, not just fail to find it.
INSTANTIATE_TEST_SUITE_P(
    Loader, DefaultChoice,
    ::testing::Values(
        DefaultCase{"no display", nullptr, "", {}, {"konsel"}, "", true},
        DefaultCase{"empty display counts as none", "", "", {}, {"konsel"}, "", true},
        DefaultCase{
            "display: graphical first, console second", ":9", "", {}, {"vistrel", "konsel"}, "", false},
        DefaultCase{"display with a console only",
                    ":9",
                    "",
                    {"probe:konsel"},
                    {"vistrel", "konsel"},
                    "konsel",
                    false},
        DefaultCase{
            "display with both", ":9", "", {"probe:vistrel", "probe:konsel"}, {"vistrel"}, "vistrel", false},
        DefaultCase{
            "no display loads the console", nullptr, "", {"probe:konsel"}, {"konsel"}, "konsel", false},
        DefaultCase{"a graphical one without queue counts as not loaded",
                    ":9",
                    "",
                    {"no_queue:vistrel", "probe:konsel"},
                    {"vistrel", "konsel"},
                    "konsel",
                    false},
        DefaultCase{"--gui has no fallback", nullptr, "vistrel", {"probe:konsel"}, {"vistrel"}, "", false},
        DefaultCase{"--gui names any toolkit", ":9", "mine", {"probe:mine"}, {"mine"}, "mine", false}),
    [](const auto& info) {
        std::string n = info.param.what;
        // gtest takes only letters, digits and underscores in these names, so "--gui names any
        // toolkit" becomes "__gui_names_any_toolkit". Two texts must not become equal this way, as
        // names within a suite have to be unique. The cast is needed because isalnum is undefined
        // for negative values.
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
    // An unknown name gives false and must send nothing; the exact count of six below would be
    // exceeded by a stray record that arrived in time.
    EXPECT_FALSE(me.rootNode->CloseToolkit("other"));
    me.rootNode->NewWindow("after close");  // a closed plug-in stays listed and is sent to
    // InitToolkit and the three starting nodes fill 0 to 3, so the close record is at 4 and the
    // window made after it at 5.
    const auto got = waitReceived(listed("kit"), 6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[4].ActionType, ActionType::CloseToolkit);
    // The close record is about the toolkit as a whole, so it names neither a widget nor a parent.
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
    // Compared as a prefix because the name of the temporary file goes on after this part.
    EXPECT_THAT(p->filename, ::testing::StartsWith(fs::temp_directory_path().string() + "/sample.bytes.so"));
    // The file is deleted once it is open. The mapped code stays valid without it, so filename
    // here is a record of where the image was and cannot be opened again.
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
    EXPECT_THAT(lines,
                Contains("brel/gui LoadToolkitEmbed() loading the embedded plugin file failed for junk"));
    // A failed load leaves no entry behind, so the name is not blocked by the duplicate check.
    EXPECT_EQ(listed("junk"), nullptr);
}

// The embedded image goes to /tmp/<name>.so as a new owner-only file; whatever
// was planted there before is removed, never followed, written or loaded.
TEST_F(Loader, EmbeddedImageIsWrittenAsANewFileOfItsOwn) {
    const std::string image = readFile(fixtures / "probe.so");
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    std::vector<void*> handles;
    // Two things can be in the way: an ordinary file with old content, and a link that would lead
    // a careless write into victim.
    for (const char* planted : {"file", "link"}) {
        SCOPED_TRACE(planted);
        // /tmp is shared, so the process id keeps runs apart, and the word for the kind of file
        // keeps the two rounds from being the same plug-in name.
        const std::string name = std::string("img") + planted + std::to_string(::getpid());
        const fs::path target = "/tmp/" + name + ".so";
        fs::remove(target);
        if (std::string(planted) == "link") {
            fs::create_symlink(victim, target);
        } else {
            std::ofstream(target) << "stale";
        }
        // The key has to have the form plugins/<name>.so, the path under which the search looks in
        // the embedded set.
        me.rootNode->InitEmbed({{"plugins/" + name + ".so", image}});
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Contains("brel/gui write out file here " + name + " " + target.string() + " " +
                                    std::to_string(image.size())));
        aplug* p = listed(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->filename, target.string());
        struct stat st {};
        // lstat does not follow links, so a link left in place would show up as a link and fail
        // the next check; stat would report on victim instead.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(readFile(target), image);
        // Checked in both rounds, but it is the round with the link that could change this file.
        EXPECT_EQ(readFile(victim), "precious");
        fs::remove(target);
        // Removing the file does not close the handle, so the two can still be compared after the
        // loop.
        handles.push_back(p->plug);
    }
    // Each image is an object of its own, though both were opened through a
    // descriptor path of the same form.
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_NE(handles[0], handles[1]);
}

// Files another account could have planted or changed, and files the dynamic
// loader would fault on. Each is refused with one line naming the file and the
// reason, before anything of it runs, and the search goes on to the next place.
struct Hostile {
    const char* what;
    // Makes toolkit/<name>.so (dir is the row's working directory).
    std::function<void(const fs::path& dir, const std::string& name)> plant;
    // A function rather than a string, because a reason may contain the path of the row's
    // directory, which is known only while the row runs.
    std::function<std::string(const fs::path& dir)> reason;  // after "REFUSED = toolkit/<name>.so "
};

// Wraps a fixed text as a reason that ignores the directory. The string is moved into the lambda,
// which then owns it for as long as the row lives.
std::function<std::string(const fs::path&)> saying(std::string reason) {
    return [reason = std::move(reason)](const fs::path&) { return reason; };
}

class HostileFiles : public Loader {
protected:
    // Each row in a working directory of its own, with a working plug-in of
    // the same name at the next place of the search.
    void check(const std::vector<Hostile>& rows) {
        int n = 0;
        for (const Hostile& row : rows) {
            SCOPED_TRACE(row.what);
            // Name and directory share one number, so row 0 uses hostile0 in row0. A new name each
            // time is needed because the working copy of the row before is still loaded.
            const std::string name = "hostile" + std::to_string(n);
            const fs::path rowDir = dir / ("row" + std::to_string(n++));
            fs::create_directories(rowDir / "toolkit");
            fs::current_path(rowDir);
            row.plant(rowDir, name);
            // The good copy has the same name at the next place, so that finding it listed proves
            // the search went on after the refusal.
            const fs::path next = inHome("probe", name);
            const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
            // The reason is compared as the start of the rest of the line, so a row may give just
            // the fixed part, as with "is cut short: ".
            EXPECT_THAT(lines, Contains(::testing::StartsWith("brel/gui plugin REFUSED = toolkit/" + name +
                                                              ".so " + row.reason(rowDir))));
            // The planted fixture announces itself from its initialiser, which runs as soon as the
            // dynamic loader opens it. Its silence shows that the refusal came before opening.
            EXPECT_THAT(lines, Not(Contains(HasSubstr("initialiser ran"))));
            aplug* p = listed(name);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->filename, next.string());
            EXPECT_NE(p->pluginChan, nullptr);
            fs::current_path(dir);
            fs::permissions(rowDir / "toolkit", fs::perms::owner_all);  // so TearDown can remove it
        }
    }

    static void copyFirst(const fs::path& from, const fs::path& to, std::size_t bytes) {
        std::string data = readFile(from);
        // resize() would pad a shorter file with zeros and give a different test case. ASSERT
        // leaves just this function, which is why it returns void.
        ASSERT_GE(data.size(), bytes);
        data.resize(bytes);
        std::ofstream(to, std::ios::binary) << data;
    }
    // A copy of a fixture with the 16-bit header field at offset set to value.
    static void patched(const std::string& fixture, const fs::path& to, std::size_t offset,
                        std::uint16_t value) {
        std::string data = readFile(fixtures / (fixture + ".so"));
        // Writes the two bytes in the machine's own order, which is the order used in the header
        // of a fixture built for this machine. The offset must lie inside the file, as it is not
        // checked here.
        std::memcpy(data.data() + offset, &value, sizeof value);
        std::ofstream(to, std::ios::binary) << data;
    }
    static fs::path so(const fs::path& dir, const std::string& name) {
        return dir / "toolkit" / (name + ".so");
    }
    static void planted(const fs::path& dir, const std::string& name) {
        fs::copy_file(fixtures / "planted.so", so(dir, name));
    }
};

TEST_F(HostileFiles, AreRefusedBeforeAnythingOfThemRuns) {
    using P = fs::perms;
    // Builds a plant function that copies the fixture and then adds the given bits to those it
    // already has, so the row differs from an ordinary file in that one permission.
    const auto addPerms = [](P extra) {
        return [extra](const fs::path& d, const std::string& n) {
            planted(d, n);
            fs::permissions(so(d, n), extra, fs::perm_options::add);
        };
    };
#if defined(__x86_64__)
    // Must differ from the machine the tests are built for; otherwise the patched header would
    // describe a valid plug-in.
    constexpr std::uint16_t otherMachine = 183;  // AArch64
#else
    constexpr std::uint16_t otherMachine = 62;  // x86-64
#endif
    // Offsets 16 and 18 in the ELF header hold the file type and the machine, which the last two
    // rows overwrite. A copy of 40 bytes ends inside the 64-byte header of a 64-bit file. The FIFO
    // has no writer, so a plain open for reading would block and the test would hang instead of
    // failing.
    check({
        {"writable by others", addPerms(P::others_write), saying("is writable by group or others")},
        {"writable by group", addPerms(P::group_write), saying("is writable by group or others")},
        {"a directory", [](const fs::path& d, const std::string& n) { fs::create_directory(so(d, n)); },
         saying("is not a regular file")},
        {"a FIFO, which must not even be opened",
         [](const fs::path& d, const std::string& n) { ASSERT_EQ(::mkfifo(so(d, n).c_str(), 0600), 0); },
         saying("is not a regular file")},
        {"in a directory others can write to",
         [](const fs::path& d, const std::string& n) {
             planted(d, n);
             // Full permissions without the sticky bit let any user replace a file in the
             // directory, whoever owns the file and whatever its own mode is.
             fs::permissions(d / "toolkit", P::all);
         },
         saying("lies in toolkit, which others can write to and which has no sticky bit")},
        {"a link into a directory others can write to",
         [](const fs::path& d, const std::string& n) {
             // toolkit/ itself is in order here. The reason has to come from the directory the
             // link leads to, so the check must look at the resolved path.
             fs::create_directory(d / "open");
             fs::copy_file(fixtures / "planted.so", d / "open" / (n + ".so"));
             fs::permissions(d / "open", P::all);
             fs::create_symlink(d / "open" / (n + ".so"), so(d, n));
         },
         [](const fs::path& d) {
             // The message names the resolved directory, which can differ from d when the
             // temporary path itself contains links.
             return "lies in " + fs::canonical(d / "open").string() +
                    ", which others can write to and which has no sticky bit";
         }},
        {"shorter than an ELF header",
         [](const fs::path& d, const std::string& n) { copyFirst(fixtures / "probe.so", so(d, n), 40); },
         saying("is too short for an ELF header (40 bytes)")},
        {"for another machine",
         [&](const fs::path& d, const std::string& n) { patched("probe", so(d, n), 18, otherMachine); },
         saying("is an ELF file for another machine")},
        {"a program, not a shared object",
         [](const fs::path& d, const std::string& n) { patched("probe", so(d, n), 16, 2 /* ET_EXEC */); },
         saying("is not a shared object")},
    });
}

#ifdef NOCUI_SO
// A real toolkit cut short: mapped, it would raise SIGBUS inside the dynamic loader.
TEST_F(HostileFiles, CutShortCopiesOfARealToolkitAreRefused) {
    std::vector<Hostile> rows;
    // All three sizes are larger than an ELF header, so these copies pass the length check and
    // must be caught by comparing the header with the file's real size. The toolkit has to be at
    // least 100,000 bytes, or copyFirst fails.
    for (const std::size_t bytes : {1'000u, 10'000u, 100'000u}) {
        rows.push_back(
            {"cut short",
             [bytes](const fs::path& d, const std::string& n) { copyFirst(NOCUI_SO, so(d, n), bytes); },
             saying("is cut short: ")});
    }
    check(rows);
}
#endif

TEST_F(HostileFiles, OwnedByAnotherUserAreRefused) {
    // Giving a file to another user takes root's rights, so an ordinary run skips the test instead
    // of failing at chown.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // getpwnam returns a pointer to storage that later calls may overwrite, so the number is
    // copied out and the lambdas capture that.
    const uid_t uid = nobody->pw_uid;
    // Shared by both rows: the file "is owned by uid ...", the directory case "lies in toolkit,
    // which is owned by uid ...".
    const std::string owner = "owned by uid " + std::to_string(uid) + ", neither this user nor root";
    check({
        {"the file",
         [uid](const fs::path& d, const std::string& n) {
             planted(d, n);
             // A group of -1 leaves the group unchanged, so the owner is the one thing that
             // differs.
             ASSERT_EQ(::chown(so(d, n).c_str(), uid, static_cast<gid_t>(-1)), 0);
         },
         saying("is " + owner)},
        {"its directory",
         [uid](const fs::path& d, const std::string& n) {
             planted(d, n);
             ASSERT_EQ(::chown((d / "toolkit").c_str(), uid, static_cast<gid_t>(-1)), 0);
         },
         saying("lies in toolkit, which is " + owner)},
    });
}

TEST_F(Loader, SafePlacesLoad) {
    struct Row {
        const char* what;
        std::function<void()> prepare;
    };
    // The second row names safe1.so directly, which fits only while it is the second one, since
    // the loop numbers the names from 0. A row added in front of it would break that.
    const Row rows[] = {
        {"a shared directory with the sticky bit",
         [&] { fs::permissions(dir / "toolkit", fs::perms::all | fs::perms::sticky_bit); }},
        {"a link to a file in a safe place",
         [&] {
             fs::rename(dir / "toolkit" / "safe1.so", dir / "real.so");
             fs::create_symlink(dir / "real.so", dir / "toolkit" / "safe1.so");
         }},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string name = "safe" + std::to_string(n++);
        // The file has to be there before prepare() runs, because the second row moves it away and
        // leaves a link in its place.
        inToolkit("probe", name);
        r.prepare();
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Not(Contains(HasSubstr("REFUSED"))));
        ASSERT_NE(listed(name), nullptr);
        EXPECT_EQ(listed(name)->filename, "toolkit/" + name + ".so");
        EXPECT_NE(listed(name)->pluginChan, nullptr);
        // Takes write access for others and the sticky bit off again, so the next row tests its
        // link in an ordinary directory.
        fs::permissions(dir / "toolkit",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
}

// An entry point that throws is caught at the boundary: the plug-in is taken
// as one that did not load, and the search goes on.
TEST_F(Loader, ThrowingEntryPointsAreCaughtAndTheSearchGoesOn) {
    struct Row {
        const char* fixture;
        std::string line;
    };
    // The expected lines contain thrower0 and thrower1, names the loop makes from the row's
    // position, so the order here matters.
    const Row rows[] = {
        {"throw_queue", "PluginChannel() of plugin thrower0 toolkit/thrower0.so threw: PluginChannel broke"},
        {"throw_callback",
         "Callback() of plugin thrower1 toolkit/thrower1.so threw: an exception of unknown type"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const std::string name = "thrower" + std::to_string(n++);
        inToolkit(r.fixture, name);
        // A working copy of the same name at the next place, which must be the one listed in the
        // end.
        const fs::path next = inHome("probe", name);
        const auto lines = linesOf([&] { me.rootNode->LoadToolkit(name); });
        EXPECT_THAT(lines, Contains("brel/gui " + r.line));
        ASSERT_NE(listed(name), nullptr);
        EXPECT_EQ(listed(name)->filename, next.string());
        const auto plugins = allPlugins();
        // Exactly one entry: the plug-in that threw must not stay beside the one that took its
        // place.
        EXPECT_EQ(std::count_if(plugins.begin(), plugins.end(), [&](aplug* p) { return p->name == name; }),
                  1);
    }
}

TEST_F(Loader, PluginChannelThrowingAtALaterSendIsNotAskedAgain) {
    inToolkit("throw_later", "later");
    me.rootNode->LoadToolkit("later");  // no queue yet: listed, asked again at sends
    ASSERT_NE(listed("later"), nullptr);
    // Two sends, so a plug-in still being asked would throw, and be logged, twice.
    const auto lines = linesOf([] {
        me.rootNode->NewWindow("first");
        me.rootNode->NewWindow("second");
    });
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "brel/gui PluginChannel() of plugin later toolkit/later.so threw: "
                         "PluginChannel broke on a later call"),
              1);
    // It stays in the list with this mark, in contrast to a plug-in that throws while it is being
    // loaded.
    EXPECT_TRUE(listed("later")->faulted);
}

// A plug-in without a queue earlier in the search order does not shadow a
// working one of the same name further on.
TEST_F(Loader, NameIsListedOnceAndCloseReachesTheOneThatDraws) {
    inToolkit("no_queue", "dup");
    const fs::path working = inHome("probe", "dup");
    // The copy in toolkit/ opens but gives no queue, so the search goes on to HOME, and the
    // working copy takes over the single entry for the name.
    me.rootNode->LoadToolkit("dup");
    EXPECT_THAT(linesOf([] { me.rootNode->ListToolkits(); }),
                ElementsAre("brel/gui ListToolkits() already loaded toolkit plugin = dup"));
    aplug* p = listed("dup");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->filename, working.string());
    // True alone would not show which copy was addressed; the close record read from p below does.
    EXPECT_TRUE(me.rootNode->CloseToolkit("dup"));
    const auto got = waitReceived(p, 5);
    ASSERT_EQ(got.size(), 5u);  // InitToolkit, the three nodes, CloseToolkit
    EXPECT_EQ(got[4].ActionType, ActionType::CloseToolkit);
}

TEST_F(Loader, OnlyPlainToolkitNamesAreTaken) {
    // Planted where the climbing name would lead from the first places.
    const fs::path cwd = dir / "deep" / "cwd";
    fs::create_directories(cwd / "toolkit");
    fs::create_directories(dir / "deep" / "x");
    // From deep/cwd, toolkit/../../x/planted.so leads to deep/x/planted.so, so the first name
    // would reach a real file if it were pasted into a path.
    fs::copy_file(fixtures / "planted.so", dir / "deep" / "x" / "planted.so");
    fs::current_path(cwd);
    // Besides climbing and absolute paths, the list has a dot, an empty name and a line break. The
    // last would put a second line in the log if it were written out as it stands.
    for (const std::string name :
         {"../../x/planted", "../x/planted", "/tmp/x", "a.b", "", "kit\nforged line"}) {
        SCOPED_TRACE(name);
        for (const bool embed : {false, true}) {
            const auto lines = linesOf([&] {
                if (embed) {
                    me.rootNode->LoadToolkitEmbed(name, readFile(fixtures / "probe.so"));
                } else {
                    me.rootNode->LoadToolkit(name);
                }
            });
            // One line means that the name was refused before any place was searched. ASSERT,
            // since lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
            EXPECT_THAT(lines[0], ::testing::StartsWith(std::string("brel/gui ") +
                                                        (embed ? "LoadToolkitEmbed" : "LoadToolkit") +
                                                        "() REFUSING toolkit name \""));
            EXPECT_THAT(lines[0], HasSubstr("as it is not a plain name (letters, digits, - and _ only)"));
        }
    }
    EXPECT_TRUE(allPlugins().empty());
    // Back to the directory where inToolkit() puts its files, so that the relative search finds
    // the next one.
    fs::current_path(dir);
    // An accepted name with everything the rule allows: upper and lower case, a hyphen, an
    // underscore and a digit.
    inToolkit("probe", "Plain-name_2");
    me.rootNode->LoadToolkit("Plain-name_2");
    EXPECT_NE(listed("Plain-name_2"), nullptr);
}

TEST_F(Loader, EmbedWithAnUnusableTemporaryDirectorySaysSo) {
    const char* old = std::getenv("TMPDIR");
    // Copied before the variable is changed, as the pointer from getenv need not stay valid after
    // setenv.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", (dir / "no such directory").c_str(), 1);
    const auto lines = linesOf([] { me.rootNode->LoadToolkitEmbed("bytes", "whatever"); });
    // Restored before the checks, so that a failing ASSERT cannot leave it changed. SetUp of a
    // later test calls temp_directory_path(), which reports an error when TMPDIR names no
    // directory.
    if (old != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The start and the end of the line are checked separately, because the file name can go on
    // after ".so" before the system's error text follows.
    EXPECT_THAT(lines[0],
                ::testing::StartsWith("brel/gui LoadToolkitEmbed() could not create a temporary file " +
                                      (dir / "no such directory/sample.bytes.so").string()));
    EXPECT_THAT(lines[0], ::testing::EndsWith("No such file or directory"));
}

}  // namespace
}  // namespace gui
