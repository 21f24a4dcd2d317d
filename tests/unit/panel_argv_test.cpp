// The command line: the options record, the exact help and usage texts, the
// statuses of help and of a malformed line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/examples/cloudflare/argv.hpp"

namespace {

// Shared by the help text and the error output, so both are held to the same usage line.
const std::string usage =
    "Usage: brel-cloudflare [--foo FOO] [--bar] [--user USER] [--demo] [--gui GUI] [--gui-debug] "
    "[--gui-verbose] [--log LOG]";

// Puts a program path first, because parseArgs expects a full argv; the expected texts show only
// its last part. argv is a copy, so the callers' tables stay unchanged. An empty status in the
// outcome means the line was accepted and args is filled; a set status is the exit status, with
// the text to print in output.
panel::ParseOutcome parse(std::vector<const char*> argv, panel::Args& args) {
    argv.insert(argv.begin(), "/some/dir/brel-cloudflare");
    return panel::parseArgs(static_cast<int>(argv.size()), argv.data(), args);
}

TEST(PanelArgs, HelpTextIsExact) {
    const std::string help = usage +
                             "\n\nOptions:\n"
                             "  --foo FOO\n"
                             "  --bar\n"
                             "  --user USER [env: USER]\n"
                             "  --demo                 run a demo\n"
                             "  --gui GUI              Use this gui toolkit [vistrel,konsel,nocui]\n"
                             "  --gui-debug            open the GUI debugger\n"
                             "  --gui-verbose          enable all logging\n"
                             "  --log LOG              Where to log [syslog,stdout]\n"
                             "  --help, -h             display this help and exit\n";
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        panel::Args args;
        // --bar comes first to show that an option before the help flag does not suppress the
        // help.
        const panel::ParseOutcome out = parse({"--bar", flag}, args);
        // ASSERT, because the next line dereferences the status.
        ASSERT_TRUE(out.status);
        EXPECT_EQ(*out.status, 0);
        EXPECT_EQ(out.output, help);
    }
}

TEST(PanelArgs, MalformedLinesGiveUsageAndErrorWith255) {
    struct Case {
        std::vector<const char*> argv;
        std::string error;
    };
    // The error names the first option that lacks its value. In "--log a --gui --log", the second
    // --log cannot serve as the value of --gui, so --gui is reported. For the same reason "--foo
    // --help" is an error with status 255 and not a request for help.
    const std::vector<Case> cases = {
        {{"--nope"}, "error: unknown argument --nope"},
        {{"stray"}, "error: unknown argument stray"},
        {{"-x"}, "error: unknown argument -x"},
        {{"--foo"}, "error: --foo: 1 required FOO missing"},
        {{"--log"}, "error: --log: 1 required LOG missing"},
        {{"--gui"}, "error: --gui: 1 required GUI missing"},
        // A missing value is missing whatever follows: an option word is
        // never taken as the value.
        {{"--user", "-h"}, "error: --user: 1 required USER missing"},
        {{"--gui", "--bar"}, "error: --gui: 1 required GUI missing"},
        {{"--foo", "--help"}, "error: --foo: 1 required FOO missing"},
        {{"--log", "--version"}, "error: --log: 1 required LOG missing"},
        {{"--foo", "x", "--user"}, "error: --user: 1 required USER missing"},
        {{"--log", "a", "--gui", "--log"}, "error: --gui: 1 required GUI missing"},
        {{"--bar", "--gui", "-V"}, "error: --gui: 1 required GUI missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        panel::Args args;
        const panel::ParseOutcome out = parse(c.argv, args);
        ASSERT_TRUE(out.status);
        EXPECT_EQ(*out.status, 255);
        // The whole output is compared: usage, one error line and a final line feed.
        EXPECT_EQ(out.output, usage + "\n" + c.error + "\n");
    }
    panel::Args args;
    // A flag refuses a value given with "=". Only the status is checked here, not the wording.
    const panel::ParseOutcome flagValue = parse({"--bar=3"}, args);
    ASSERT_TRUE(flagValue.status);
    EXPECT_EQ(*flagValue.status, 255);
}

// USER is set first, so the expected user does not depend on who runs the tests: rows without
// --user expect "envuser".
TEST(PanelArgs, ValueForms) {
    ::setenv("USER", "envuser", 1);
    // An empty expected string stands both for an option that was not given and for one given an
    // empty value; only the list can tell them apart.
    struct Case {
        std::vector<const char*> argv;
        std::string foo, user, gui;
        std::vector<std::string> log;
    };
    // "--log=" adds one empty entry, so the list is {""} and not {}. A value is split off at the
    // first "=": "--foo=a=b" gives "a=b". A lone dash counts as a value, also inside the list.
    const std::vector<Case> cases = {
        // A repeated option takes its last value.
        {{"--foo", "a", "--foo", "b"}, "b", "envuser", "", {}},
        {{"--user", "u1", "--bar", "--user", "u2"}, "", "u2", "", {}},
        {{"--gui", "vistrel", "--gui", "nocui"}, "", "envuser", "nocui", {}},
        // The list gathers the values of every occurrence.
        {{"--log", "a", "b", "--log", "c"}, "", "envuser", "", {"a", "b", "c"}},
        // --name= is the empty value, as --name "" is; the empty --user still
        // wins over USER.
        {{"--foo="}, "", "envuser", "", {}},
        {{"--foo", "a", "--foo="}, "", "envuser", "", {}},
        {{"--user="}, "", "", "", {}},
        {{"--user", ""}, "", "", "", {}},
        {{"--gui=", "--log="}, "", "envuser", "", {""}},
        // With = a value may start with a dash; alone, "-" is a value.
        {{"--foo=-h", "--user=--bar"}, "-h", "--bar", "", {}},
        {{"--foo=a=b", "--gui=konsel"}, "a=b", "envuser", "konsel", {}},
        {{"--foo", "-", "--log", "-", "x"}, "-", "envuser", "", {"-", "x"}},
    };
    for (const Case& c : cases) {
        // The rows have no name, so the joined arguments identify a failing one.
        std::string row;
        for (const char* a : c.argv) {
            row += std::string(a) + ' ';
        }
        SCOPED_TRACE(row);
        panel::Args args;
        const panel::ParseOutcome out = parse(c.argv, args);
        ASSERT_FALSE(out.status) << out.output;
        EXPECT_EQ(args.Foo, c.foo);
        EXPECT_EQ(args.User, c.user);
        EXPECT_EQ(args.GuiArg.Gui, c.gui);
        EXPECT_EQ(args.LogArg.Log, c.log);
    }
    // Repeating a flag must not be refused as a duplicate.
    for (const std::vector<const char*>& argv : std::vector<std::vector<const char*>>{
             {"--bar", "--bar"},
             {"--demo", "--gui-debug", "--demo", "--gui-debug", "--gui-verbose", "--gui-verbose"}}) {
        panel::Args args;
        const panel::ParseOutcome out = parse(argv, args);
        EXPECT_FALSE(out.status) << out.output;  // a repeated flag is still set
    }
}

TEST(PanelArgs, VersionNamesTheBuildAndItsLibraries) {
    for (const std::vector<const char*>& argv :
         std::vector<std::vector<const char*>>{{"--version"}, {"-V"}, {"--bar", "--version"}}) {
        // The version flag is the last word of each row, so it names the case.
        SCOPED_TRACE(argv.back());
        panel::Args args;
        const panel::ParseOutcome out = parse(argv, args);
        ASSERT_TRUE(out.status);
        EXPECT_EQ(*out.status, 0);
        // The numbers are matched by pattern, so a new release or library version does not break
        // the test. MatchesRegex must match the entire output, so an extra line before the first
        // would fail. The toolkit line says none is loaded, because only the arguments are parsed
        // here.
        EXPECT_THAT(out.output,
                    ::testing::MatchesRegex("brel-cloudflare [0-9]+\\.[0-9]+\\.[0-9]+ \\([^)]+\\)\n"
                                            "libcurl [0-9.]+\n"
                                            "simdjson [0-9.]+\n"
                                            "toolkit: none loaded; .*\n"));
    }
}

TEST(PanelArgs, FillsTheRecord) {
    ::setenv("USER", "envuser", 1);
    // With no arguments the strings are empty and the flag is off, except that User falls back to
    // the environment.
    panel::Args none;
    EXPECT_FALSE(parse({}, none).status);
    EXPECT_EQ(none.Foo, "");
    EXPECT_FALSE(none.Bar);
    EXPECT_EQ(none.User, "envuser");
    EXPECT_EQ(none.GuiArg.Gui, "");

    panel::Args all;
    // --log stands last because it takes every following word that is not an option; here it
    // gathers two.
    const auto out = parse({"--foo", "f", "--bar", "--user", "given", "--demo", "--gui", "konsel",
                            "--gui-debug", "--gui-verbose", "--log", "syslog", "stdout"},
                           all);
    EXPECT_FALSE(out.status) << out.output;
    EXPECT_EQ(all.Foo, "f");
    EXPECT_TRUE(all.Bar);
    EXPECT_EQ(all.User, "given");  // the option wins over USER
    EXPECT_TRUE(all.Demo);
    EXPECT_EQ(all.GuiArg.Gui, "konsel");
    EXPECT_TRUE(all.GuiArg.GuiDebug);
    EXPECT_TRUE(all.GuiArg.GuiVerbose);
    EXPECT_EQ(all.LogArg.Log, (std::vector<std::string>{"syslog", "stdout"}));
}

}  // namespace
