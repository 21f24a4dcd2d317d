// The configuration file reader: fields, skipped lines, repeated domains,
// the line limit, CR before LF, and the printed lines (key masked); its
// place, the mode warning, and files that are not small regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/examples/cloudflare/config_file.hpp"
#include "gui/toolkit/mask.hpp"
#include "tests/support/test_hooks.hpp"

namespace {

using panel::ZoneMap;

// Gives each test a directory of its own, named by process id and test name, so that tests running
// at the same time do not share files. The directory and all that a test put in it are removed
// afterwards.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("panel-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes to the same path on every call, so a table of cases reuses one file. The default mode
    // is 0600, which adds no mode warning to the lines a test expects.
    std::string write(const std::string& content,
                      std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write) {
        const auto path = dir_ / "cloudflare";
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the mode changes and before the reader opens it. Binary mode keeps CR and LF as
        // given.
        std::ofstream(path, std::ios::binary) << content;
        std::filesystem::permissions(path, mode);
        return path.string();
    }

    std::filesystem::path dir_;
};

// Flattens the map to one "domain|zoneID|key|email" string per entry, so that a whole map can be
// compared at once. The key is in clear here, unlike in the printed lines.
std::vector<std::string> entries(const ZoneMap& map) {
    std::vector<std::string> out;
    for (const std::string& d : map.domains()) {
        // Used without a check, since d comes from the map's own list of domains.
        const auto c = map.find(d);
        out.push_back(c->domain + "|" + c->zoneID + "|" + c->auth + "|" + c->email);
    }
    return out;
}

TEST(ConfigFields, SplitAtRunsOfWhiteSpace) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    // Some literals are split because the next letter, b or c, is itself a hex digit and would be
    // read as part of the escape. Multi-byte white space is recognised as whole sequences: E2 80
    // 83 is an em space, but E2 80 alone stays part of a word.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t \r", {}},
        {"a b c d", {"a", "b", "c", "d"}},
        {"\t  a\t\tb   c \t d  ", {"a", "b", "c", "d"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\xC2\xA0"
         "b",
         {"a", "b"}},  // no-break space
        {"a\xE3\x80\x80"
         "b\xE2\x80\x83"
         "c",
         {"a", "b", "c"}},                        // ideographic and em space
        {"caf\xC3\xA9 x", {"caf\xC3\xA9", "x"}},  // other multi-byte characters stay
        {"#comment is a word", {"#comment", "is", "a", "word"}},
        {"\xE2\x80", {"\xE2\x80"}},  // a cut-off sequence is not white space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(panel::splitFields(c.line), c.fields);
    }
}

TEST_F(ConfigFile, LinesBecomeEntriesOrAreSkipped) {
    struct Case {
        std::string name;
        std::string content;
        std::vector<std::string> map;    // domain|zoneID|auth|email, in key order
        std::vector<std::string> lines;  // after the "readFileLineByLine() = <file>" line
    };
    // An entry needs four words; with fewer the line is skipped and its words are shown in
    // brackets, so an empty line and one of blanks both print []. The mask has one asterisk per
    // character of the key: k22 gives three, and so does "k\xC3\xA9y", which is four bytes long.
    // When a domain comes twice, both lines are printed though one entry remains.
    const std::vector<Case> cases = {
        {"one entry",
         "example.com 0123 sekret me@example.com\n",
         {"example.com|0123|sekret|me@example.com"},
         {"readFileLineByLine() = example.com 0123 ****** me@example.com"}},
        {"blank and short lines",
         "\n   \na b c\n",
         {},
         {"readFileLineByLine() SKIP = []", "readFileLineByLine() SKIP = []",
          "readFileLineByLine() SKIP = [a b c]"}},
        {"five words keep four", "d z k e lost\n", {"d|z|k|e"}, {"readFileLineByLine() = d z * e"}},
        {"the later line wins",
         "d z1 k1 e1\nd z2 k22 e2\n",
         {"d|z2|k22|e2"},
         {"readFileLineByLine() = d z1 ** e1", "readFileLineByLine() = d z2 *** e2"}},
        {"leading white space", " \t d z k e\n", {"d|z|k|e"}, {"readFileLineByLine() = d z * e"}},
        {"CR before LF dropped, last line without LF",
         "d z k e\r\nf y k\xC3\xA9y e2",
         {"d|z|k|e", "f|y|k\xC3\xA9y|e2"},
         {"readFileLineByLine() = d z * e", "readFileLineByLine() = f y *** e2"}},
        {"a hash is no comment", "# z k e\n", {"#|z|k|e"}, {"readFileLineByLine() = # z * e"}},
        {"case-sensitive keys",
         "D z k e\nd z k e\n",
         {"D|z|k|e", "d|z|k|e"},
         {"readFileLineByLine() = D z * e", "readFileLineByLine() = d z * e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.content);
        // A new map for each row, so entries of an earlier file cannot satisfy a later one.
        ZoneMap map;
        std::optional<std::string> err;
        const auto lines = gui::testing::linesOf([&] { err = panel::readFileLineByLine(file, map); });
        EXPECT_FALSE(err) << *err;
        // The line with the file name comes first in every case, so the table leaves it out.
        std::vector<std::string> expected = {"readFileLineByLine() = " + file};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(entries(map), c.map);
    }
}

TEST_F(ConfigFile, LineLimitIsSixtyFourKibWithItsLineFeed) {
    struct Case {
        std::string name;
        std::string content;
        bool fails;
        std::vector<std::string> domains;
    };
    // "d z k " is 6 bytes, so the line is maxLineBytes - 1 bytes long and its line feed fills the
    // last place. With 65536 that is 6 + 65529 + 1. The padding is the fourth word, which keeps
    // the line a valid entry for d.
    const std::string atLimit = "d z k " + std::string(panel::maxLineBytes - 7, 'x');  // + LF = 64 KiB
    // A line may have maxLineBytes - 1 bytes before its line feed, whether or not the line feed is
    // there. A CR uses one of these bytes although it is later dropped from the entry.
    const std::vector<Case> cases = {
        {"exactly at the limit", "a z k e\n" + atLimit + "\n", false, {"a", "d"}},
        {"one byte over: earlier entries stay, later ones are not read",
         "a z k e\n" + atLimit + "x\nb z k e\n",
         true,
         {"a"}},
        {"a CR counts", "a z k e\n" + atLimit + "\r\n", true, {"a"}},
        {"the last line without LF still leaves room for one", "a z k e\n" + atLimit + "x", true, {"a"}},
        {"the last line without LF at the limit", "a z k e\n" + atLimit, false, {"a", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneMap map;
        std::optional<std::string> err;
        (void)gui::testing::linesOf([&] { err = panel::readFileLineByLine(write(c.content), map); });
        EXPECT_EQ(err.has_value(), c.fails);
        // An error does not empty the map: what was read before the long line stays in it, so
        // callers cannot take an error to mean no entries.
        EXPECT_EQ(map.domains(), c.domains);
    }
}

// A file that cannot be opened prints nothing, not even its name; the returned error is the only
// sign of it.
TEST_F(ConfigFile, MissingFileIsAnErrorWithNoLines) {
    ZoneMap map;
    std::optional<std::string> err;
    const auto missing =
        gui::testing::linesOf([&] { err = panel::readFileLineByLine((dir_ / "none").string(), map); });
    EXPECT_TRUE(err);
    EXPECT_TRUE(missing.empty());
}

// Files an adversary can put at the path: each gives its one line (or none),
// nothing waits, nothing is read that is not a small regular file.
TEST_F(ConfigFile, HostileFilesAreRefusedOrReadWithinTheLimits) {
    namespace fs = std::filesystem;
    const std::string fifo = (dir_ / "fifo").string();
    // Nothing ever opens the other end, so a reader that waited for a writer would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The expected lines call these character devices, not links: the type that counts is that of
    // the link's target.
    fs::create_symlink("/dev/zero", dir_ / "zero");
    fs::create_symlink("/dev/urandom", dir_ / "urandom");
    const std::string huge = (dir_ / "huge").string();
    std::ofstream(huge).close();
    fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: no disk used
    // Readable by the owner alone, so the mode cannot add a warning to the one expected line.
    fs::permissions(huge, fs::perms::owner_read);
    const std::string tenMB = (dir_ / "ten-mb-line").string();
    // 6 bytes, ten million x and a line feed make the 10000007 bytes named in the expected line.
    // The size of the file is what refuses it, before the line limit comes into play.
    std::ofstream(tenMB) << "d z k " << std::string(10'000'000, 'x') << "\n";
    fs::permissions(tenMB, fs::perms::owner_read);

    struct Case {
        std::string name;
        std::string path;
        std::string line;
    };
    // Taken from the constant, so the expected lines follow a change of the limit as long as both
    // files stay above it.
    const std::string limit = std::to_string(panel::maxFileBytes);
    const std::vector<Case> cases = {
        {"a FIFO is not opened for reading and not waited on", fifo, fifo + " is a FIFO, not a regular file"},
        {"a link to /dev/zero", (dir_ / "zero").string(),
         (dir_ / "zero").string() + " is a character device, not a regular file"},
        {"a link to /dev/urandom", (dir_ / "urandom").string(),
         (dir_ / "urandom").string() + " is a character device, not a regular file"},
        {"a directory", dir_.string(), dir_.string() + " is a directory, not a regular file"},
        {"a 1 GB file is refused unread", huge,
         huge + " is " + std::to_string(std::uintmax_t{1} << 30) +
             " bytes; a configuration file may be at most " + limit},
        {"a 10 MB line", tenMB, tenMB + " is 10000007 bytes; a configuration file may be at most " + limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneMap map;
        std::optional<std::string> err;
        const auto lines = gui::testing::linesOf([&] { err = panel::readFileLineByLine(c.path, map); });
        EXPECT_TRUE(err);
        // The refusal is the only line: the usual one with the file name is missing, so the check
        // comes before any reading is announced.
        EXPECT_EQ(lines, std::vector<std::string>{"readFileLineByLine() refused: " + c.line});
        EXPECT_TRUE(map.domains().empty());
    }

    // Binary bytes: read as words within the line limit; no crash.
    std::string binary;
    // 7919 is odd, so the product runs through all 256 byte values in every 256 steps. The 4096
    // bytes hold each value 16 times, NUL and LF included.
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>((i * 7919) % 256);
    }
    // No result is checked for the binary file; the call only has to return. At 4096 bytes in all,
    // no line can reach the line limit.
    ZoneMap map;
    const std::string file = write(binary);
    (void)gui::testing::linesOf([&] { (void)panel::readFileLineByLine(file, map); });

    // Without permission (root reads anyway): no line beyond the caller's.
    if (::geteuid() != 0) {
        // The mode is set after writing, so the content is there but cannot be opened. As with a
        // missing file, an error comes back and no line is printed.
        const std::string closed = write("d z k e\n", fs::perms::none);
        std::optional<std::string> err;
        EXPECT_TRUE(gui::testing::linesOf([&] { err = panel::readFileLineByLine(closed, map); }).empty());
        EXPECT_TRUE(err);
    }
}

TEST_F(ConfigFile, AFileOpenToOthersIsStillReadWithOneWarning) {
    using P = std::filesystem::perms;
    struct Case {
        P mode;
        std::string shown;  // empty: no warning
    };
    // A single permission for group or others is enough for the warning, even write without read
    // (0602). The mode is shown as four octal digits.
    const std::vector<Case> cases = {
        {P::owner_read | P::owner_write, ""},
        {P::owner_read, ""},
        {P::owner_read | P::owner_write | P::group_read | P::others_read, "0644"},
        {P::owner_read | P::group_read, "0440"},
        {P::owner_read | P::owner_write | P::others_write, "0602"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string file = write("d z key e\n", c.mode);
        ZoneMap map;
        const auto lines = gui::testing::linesOf([&] { (void)panel::readFileLineByLine(file, map); });
        // The order is fixed: file name, then the warning if there is one, then the entries. The
        // warning does not stop the reading.
        std::vector<std::string> expected = {"readFileLineByLine() = " + file};
        if (!c.shown.empty()) {
            expected.push_back("readFileLineByLine() warning: " + file +
                               " holds API keys and is open to group or others (mode " + c.shown +
                               "): chmod 600 " + file);
        }
        expected.emplace_back("readFileLineByLine() = d z *** e");
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(map.domains(), std::vector<std::string>{"d"});
    }
}

TEST_F(ConfigFile, ItsPlaceFollowsXdgConfigHomeThenHome) {
    const std::string d = dir_.string();
    // A regular file used as HOME in one row; no path below it can exist.
    std::ofstream(dir_ / "file").close();
    struct Case {
        std::string name;
        std::optional<std::string> xdg, home;
        std::string path;
        bool noHomeLine;
    };
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME with .config is
    // used. When HOME is unset or empty too, the path starts at the root directory and one line
    // reports it.
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME wins", d + "/xdg", d + "/home", d + "/xdg/brel/cloudflare", false},
        {"XDG_CONFIG_HOME without HOME", d + "/xdg", std::nullopt, d + "/xdg/brel/cloudflare", false},
        {"a relative XDG_CONFIG_HOME is ignored", "xdg", d + "/home", d + "/home/.config/brel/cloudflare",
         false},
        {"an empty XDG_CONFIG_HOME is ignored", "", d + "/home", d + "/home/.config/brel/cloudflare", false},
        {"HOME alone", std::nullopt, d + "/home", d + "/home/.config/brel/cloudflare", false},
        {"HOME a file", std::nullopt, d + "/file", d + "/file/.config/brel/cloudflare", false},
        {"no home at all", std::nullopt, std::nullopt, "/.config/brel/cloudflare", true},
        {"an empty HOME", std::nullopt, "", "/.config/brel/cloudflare", true},
    };
    // No value unsets the variable and an empty string sets it to empty; the rows need both, as
    // they are different cases for the code that reads it.
    const auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) {
            ::setenv(name, v->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or unset for every row, so none inherits the values of the row
        // before.
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        std::string path;
        const auto lines = gui::testing::linesOf([&] { path = panel::configPath(); });
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(lines, c.noHomeLine ? std::vector<std::string>{"searchPaths() error. exiting here?"}
                                      : std::vector<std::string>{});
        // A path that leads to no file (HOME a file included): the file name
        // line and nothing after it.
        EXPECT_EQ(gui::testing::linesOf(panel::readConfig).back(), "filename = " + c.path);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

// readConfig takes no arguments: it finds the file through the environment and fills the map that
// panel::config() returns.
TEST_F(ConfigFile, ReadConfigFillsTheZoneMap) {
    std::filesystem::create_directories(dir_ / "brel");
    const std::string file = (dir_ / "brel/cloudflare").string();
    std::ofstream(file) << "example.com z k e\n";
    // Owner-only, so that exactly three lines are expected, with no mode warning.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    const auto lines = gui::testing::linesOf(panel::readConfig);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(lines, (std::vector<std::string>{"filename = " + file, "readFileLineByLine() = " + file,
                                               "readFileLineByLine() = example.com z * e"}));
    EXPECT_TRUE(panel::config().find("example.com"));
}

TEST(PanelMaskedKey, OneAsteriskPerCharacter) {
    EXPECT_EQ(panel::maskedKey(""), "");
    EXPECT_EQ(panel::maskedKey("abc"), "***");
    // Four bytes but three characters, since the ä takes two bytes.
    EXPECT_EQ(panel::maskedKey("s\xC3\xA4k"), "***");
}

// The key's mask and a password entry's mask show the same key alike, valid
// UTF-8 or not: every string of one or two bytes, and longer sequences cut,
// overlong or out of range.
TEST(PanelMaskedKey, CountsAsPasswordEntriesDo) {
    std::vector<std::string> keys;
    for (int a = 0; a < 256; ++a) {
        // Built with a length, or from a list of characters below, so that a NUL byte stays in the
        // key; a C string would end at it.
        keys.emplace_back(1, static_cast<char>(a));
        for (int b = 0; b < 256; ++b) {
            keys.push_back({static_cast<char>(a), static_cast<char>(b)});
        }
    }
    // Mostly pairs on either side of a UTF-8 boundary: E0 80 80 is overlong and E0 A0 80 is the
    // first valid three-byte form; ED 9F BF is the last before the surrogates and ED A0 80 is one;
    // F4 8F BF BF is U+10FFFF and F4 90 80 80 lies beyond it. The last two hold a stray
    // continuation byte and a cut-off sequence.
    for (const char* k : {"\xE0\x80\x80", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF",
                          "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                          "\xF5\x80\x80\x80", "\xE2\x82\xAC\x82x", "k\xF0\x9F\x98"}) {
        keys.emplace_back(k);
    }
    for (const std::string& key : keys) {
        // ASSERT stops at the first difference; with more than 65000 keys, one wrong rule could
        // otherwise print thousands of failures.
        ASSERT_EQ(panel::maskedKey(key), gui::passwordMask(key)) << ::testing::PrintToString(key);
    }
}

}  // namespace
