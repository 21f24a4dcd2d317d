// The panel's command line: the options record, its parser and the exact
// usage and help texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/args.hpp"
#include "gui/log/args.hpp"

namespace panel {

// The options record: its fields become the options, in this order.
struct Args {
    std::string Foo;
    bool Bar = false;
    std::string User;
    bool Demo = false;
    gui::GuiArgs GuiArg;
    gui::LogArgs LogArg;  // accepted; nothing reads it
};

// What the parser decided: go on with the options, or end the process with
// `status` after writing `output` to standard output.
struct ParseOutcome {
    std::optional<int> status;  // empty: start the program
    std::string output;
};

// Parses argv into args. Never exits and never prints; the caller does both.
// Help gives status 0, a malformed command line 255 (usage and an "error:"
// line).
ParseOutcome parseArgs(int argc, const char* const* argv, Args& args);

// "Usage: NAME [--foo FOO] ..." without a line break.
std::string usageLine(std::string_view program);
// The whole --help text, ending in a line break.
std::string helpText(std::string_view program);

}  // namespace panel
