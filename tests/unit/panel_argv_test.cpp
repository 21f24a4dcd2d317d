// The command line: the options record, the exact help and usage texts, the
// statuses of help and of a malformed line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/examples/cloudflare/argv.hpp"

namespace {

const std::string usage =
    "Usage: brel-cloudflare [--foo FOO] [--bar] [--user USER] [--demo] [--gui GUI] [--gui-debug] "
    "[--gui-verbose] [--log LOG]";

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
        const panel::ParseOutcome out = parse({"--bar", flag}, args);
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
    const std::vector<Case> cases = {
        {{"--nope"}, "error: unknown argument --nope"},
        {{"stray"}, "error: unknown argument stray"},
        {{"-x"}, "error: unknown argument -x"},
        {{"--foo"}, "error: --foo: 1 required FOO missing"},
        {{"--log"}, "error: --log: 1 required LOG missing"},
        {{"--gui"}, "error: --gui: 1 required GUI missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        panel::Args args;
        const panel::ParseOutcome out = parse(c.argv, args);
        ASSERT_TRUE(out.status);
        EXPECT_EQ(*out.status, 255);
        EXPECT_EQ(out.output, usage + "\n" + c.error + "\n");
    }
    panel::Args args;
    const panel::ParseOutcome flagValue = parse({"--bar=3"}, args);
    ASSERT_TRUE(flagValue.status);
    EXPECT_EQ(*flagValue.status, 255);
}

TEST(PanelArgs, FillsTheRecord) {
    ::setenv("USER", "envuser", 1);
    panel::Args none;
    EXPECT_FALSE(parse({}, none).status);
    EXPECT_EQ(none.Foo, "");
    EXPECT_FALSE(none.Bar);
    EXPECT_EQ(none.User, "envuser");
    EXPECT_EQ(none.GuiArg.Gui, "");

    panel::Args all;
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
