/*
 * Checks how the library's command-line options, registered on a CLI11 app, fill the gui and log
 * records, which lines they refuse, and how help shows them. The first two tests go through
 * parse(), which builds a new app and new records on each call, so no case sees values from
 * another. The help test registers the options itself because it needs the app afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/cli_options.hpp"

namespace {

struct Parsed {
    gui::GuiArgs gui;
    gui::LogArgs log;
};

// Parses argv (without the program name) with only the library's options.
Parsed parse(std::vector<std::string> argv) {
    CLI::App app{"test", "prog"};
    Parsed out;
    gui::addOptions(app, out.gui);
    gui::addOptions(app, out.log);
    std::reverse(argv.begin(), argv.end());  // CLI11 takes the arguments last-first
    // Throws CLI::ParseError on a malformed line; parse() lets it through for the refusal test.
    app.parse(argv);
    return out;
}

TEST(OptionsTest, FillsTheRecords) {
    struct Case {
        std::vector<std::string> argv;
        std::string gui;
        bool debug;
        bool verbose;
        std::vector<std::string> log;
    };
    // --log takes words up to the next option, so "syslog" "stdout" fills two entries and "syslog"
    // "--gui" only one.
    const Case cases[] = {
        {{}, "", false, false, {}},
        {{"--gui", "konsel"}, "konsel", false, false, {}},
        {{"--gui=nocui", "--gui-debug"}, "nocui", true, false, {}},
        {{"--gui-verbose", "--log", "syslog", "stdout"}, "", false, true, {"syslog", "stdout"}},
        {{"--log", "syslog", "--gui", "vistrel"}, "vistrel", false, false, {"syslog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        const Parsed p = parse(c.argv);
        EXPECT_EQ(p.gui.Gui, c.gui);
        EXPECT_EQ(p.gui.GuiDebug, c.debug);
        EXPECT_EQ(p.gui.GuiVerbose, c.verbose);
        EXPECT_EQ(p.log.Log, c.log);
    }
}

TEST(OptionsTest, RefusesMissingValuesAndValuesOnFlags) {
    // An option needs its value, and a flag takes none, not even after "=".
    const std::vector<std::vector<std::string>> bad = {
        {"--gui"}, {"--log"}, {"--gui-debug=yes"}, {"--gui-verbose=1"}};
    for (const auto& argv : bad) {
        SCOPED_TRACE(testing::PrintToString(argv));
        EXPECT_THROW(parse(argv), CLI::ParseError);
    }
}

TEST(OptionsTest, HelpNamesEachOptionWithItsPlaceholderAndText) {
    CLI::App app{"test", "prog"};
    Parsed out;
    gui::addOptions(app, out.gui);
    gui::addOptions(app, out.log);
    const std::string help = app.help();
    for (const char* text :
         {"--gui GUI", "Use this gui toolkit [vistrel,konsel,nocui]", "--gui-debug", "open the GUI debugger",
          "--gui-verbose", "enable all logging", "--log LOG", "Where to log [syslog,stdout]"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text << " not in\n" << help;
    }
    // Registered in the order help lists them.
    EXPECT_LT(help.find("--gui GUI"), help.find("--gui-debug"));
    // Compares the positions of the first matches. "--gui" alone would not do as a search text,
    // since it also begins the other two names.
    EXPECT_LT(help.find("--gui-debug"), help.find("--gui-verbose"));
    EXPECT_LT(help.find("--gui-verbose"), help.find("--log LOG"));
}

}  // namespace
