// The configuration file reader: fields, skipped lines, repeated domains,
// the line limit, CR before LF, and the printed lines (key masked).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/examples/cloudflare/config_file.hpp"
#include "tests/support/test_hooks.hpp"

namespace {

using panel::ZoneMap;

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("panel-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& content) {
        const auto path = dir_ / "cloudflare";
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::filesystem::path dir_;
};

std::vector<std::string> entries(const ZoneMap& map) {
    std::vector<std::string> out;
    for (const std::string& d : map.domains()) {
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
        ZoneMap map;
        std::optional<std::string> err;
        const auto lines = gui::testing::linesOf([&] { err = panel::readFileLineByLine(file, map); });
        EXPECT_FALSE(err) << *err;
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
    const std::string atLimit = "d z k " + std::string(panel::maxLineBytes - 7, 'x');  // + LF = 64 KiB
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
        EXPECT_EQ(map.domains(), c.domains);
    }
}

TEST_F(ConfigFile, UnreadableFileIsAnErrorWithNoLines) {
    ZoneMap map;
    std::optional<std::string> err;
    const auto missing =
        gui::testing::linesOf([&] { err = panel::readFileLineByLine((dir_ / "none").string(), map); });
    EXPECT_TRUE(err);
    EXPECT_TRUE(missing.empty());

    // A directory opens but cannot be read: the file line, then the error.
    const auto directory =
        gui::testing::linesOf([&] { err = panel::readFileLineByLine(dir_.string(), map); });
    EXPECT_TRUE(err);
    EXPECT_EQ(directory, std::vector<std::string>{"readFileLineByLine() = " + dir_.string()});
    EXPECT_TRUE(map.domains().empty());
}

TEST_F(ConfigFile, ReadConfigUsesHomeOrTheRoot) {
    std::filesystem::create_directories(dir_ / ".config/brel");
    std::ofstream(dir_ / ".config/brel/cloudflare") << "example.com z k e\n";
    ::setenv("HOME", dir_.c_str(), 1);
    const auto lines = gui::testing::linesOf(panel::readConfig);
    const std::string file = dir_.string() + "/.config/brel/cloudflare";
    EXPECT_EQ(lines, (std::vector<std::string>{"filename = " + file, "readFileLineByLine() = " + file,
                                               "readFileLineByLine() = example.com z * e"}));
    EXPECT_TRUE(panel::config().find("example.com"));

    ::unsetenv("HOME");
    const auto noHome = gui::testing::linesOf(panel::readConfig);
    ASSERT_GE(noHome.size(), 2U);
    EXPECT_EQ(noHome[0], "searchPaths() error. exiting here?");
    EXPECT_EQ(noHome[1], "filename = /.config/brel/cloudflare");
}

TEST(PanelMaskedKey, OneAsteriskPerCharacter) {
    EXPECT_EQ(panel::maskedKey(""), "");
    EXPECT_EQ(panel::maskedKey("abc"), "***");
    EXPECT_EQ(panel::maskedKey("s\xC3\xA4k"), "***");
}

}  // namespace
