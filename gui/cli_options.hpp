// Registering the library's options records with a CLI11 parser, so their
// names, placeholders and help texts are written once (gui/args.hpp,
// gui/log/args.hpp). Header-only: the application links CLI11 itself.
//
//   struct Args { ...; gui::GuiArgs GuiArg; gui::LogArgs LogArg; } args;
//   CLI::App app;
//   app.add_option("--foo", args.Foo);  // the application's own options first
//   gui::addOptions(app, args.GuiArg);  // --gui GUI, --gui-debug, --gui-verbose
//   gui::addOptions(app, args.LogArg);  // --log LOG (one or more values)
//   gui::CommandWords words = gui::commandWords(app, argc, argv);
//   if (!words.error.empty()) { usage, "error: " + words.error, status 255 }
//   app.parse(std::move(words.reversed));
//   if (!args.GuiArg.Gui.empty()) gui::GuiArg.Gui = args.GuiArg.Gui;
//
// The options are added in the order above, which is the order help lists
// them in. Each call returns the options it added, for further settings
// (a formatter of the application's own, groups).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gui/args.hpp"
#include "gui/log/args.hpp"

namespace gui {

inline std::vector<CLI::Option*> addOptions(CLI::App& app, GuiArgs& args) {
    return {
        // Given twice, the last one counts.
        app.add_option(guiOption.name, args.Gui, guiOption.help)
            ->type_name(guiOption.placeholder)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast),
        app.add_flag(guiDebugOption.name, args.GuiDebug, guiDebugOption.help)->disable_flag_override(),
        app.add_flag(guiVerboseOption.name, args.GuiVerbose, guiVerboseOption.help)->disable_flag_override(),
    };
}

inline std::vector<CLI::Option*> addOptions(CLI::App& app, LogArgs& args) {
    // Every occurrence adds its values to the list.
    return {app.add_option(logOption.name, args.Log, logOption.help)
                ->type_name(logOption.placeholder)
                ->expected(1, CLI::detail::expected_max_vector_size)};
}

// A word that names an option rather than a value: a dash and something
// that is not a dash ("-" and "--" stay values).
inline bool looksLikeOption(std::string_view word) {
    return word.size() > 1 && word.front() == '-' && word.find_first_not_of('-') != std::string_view::npos;
}

// The command line as CLI11 is to parse it (last word first, without the
// program's name), or why it is malformed.
struct CommandWords {
    std::vector<std::string> reversed;
    std::string error;  // not empty: the reason to print after "error:"
};

// CLI11 takes an option's required value whatever the next word is, so
// `--user -h` would set User to "-h" and `--gui --bar` would load a toolkit
// named "--bar". Here an option word after an option of app that needs a
// value means the value is missing, whatever follows. `--name=value` is
// split into two words, so `--name=` gives the empty value as `--name ""`
// does, and `--name=-x` gives a value that starts with a dash. A list option
// takes the words up to the next option word. Flags and unknown words are
// left for CLI11 to judge.
inline CommandWords commandWords(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> words;
    const auto word = [&](int i) -> std::string_view { return argv[i] != nullptr ? argv[i] : ""; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view w = word(i);
        const auto eq = w.find('=');
        const std::string name(w.substr(0, eq));
        const CLI::Option* opt = looksLikeOption(name) ? app.get_option_no_throw(name) : nullptr;
        if (opt == nullptr || opt->get_items_expected_min() == 0) {  // a flag, or no option of app
            words.emplace_back(w);
            continue;
        }
        words.push_back(name);
        if (eq != std::string_view::npos) {
            words.emplace_back(w.substr(eq + 1));
            continue;
        }
        if (i + 1 >= argc || looksLikeOption(word(i + 1))) {
            return {{}, name + ": 1 required " + opt->get_type_name() + " missing"};
        }
        words.emplace_back(word(++i));
        while (opt->get_expected_max() > 1 && i + 1 < argc && !looksLikeOption(word(i + 1))) {
            words.emplace_back(word(++i));
        }
    }
    return {{words.rbegin(), words.rend()}, {}};
}

}  // namespace gui
