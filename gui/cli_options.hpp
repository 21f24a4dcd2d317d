// Registering the library's options records with a CLI11 parser, so their
// names, placeholders and help texts are written once (gui/args.hpp,
// gui/log/args.hpp). Header-only: the application links CLI11 itself.
//
//   struct Args { ...; gui::GuiArgs GuiArg; gui::LogArgs LogArg; } args;
//   CLI::App app;
//   app.add_option("--foo", args.Foo);  // the application's own options first
//   gui::addOptions(app, args.GuiArg);  // --gui GUI, --gui-debug, --gui-verbose
//   gui::addOptions(app, args.LogArg);  // --log LOG (one or more values)
//   CLI11_PARSE(app, argc, argv);
//   if (!args.GuiArg.Gui.empty()) gui::GuiArg.Gui = args.GuiArg.Gui;
//
// The options are added in the order above, which is the order help lists
// them in. Each call returns the options it added, for further settings
// (a formatter of the application's own, groups).
#pragma once

#include <CLI/CLI.hpp>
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

}  // namespace gui
