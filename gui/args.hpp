// The library's options record GuiArgs. The application embeds one in its own
// options record, registers it with its parser (gui/cli_options.hpp) and
// copies a given --gui into the library's instance GuiArg before Default().
#pragma once

#include <string>

#include "gui/log/args.hpp"

namespace gui {

inline constexpr OptionText guiOption{"--gui", "GUI", "Use this gui toolkit [vistrel,konsel,nocui]"};
// Accepted and stored; nothing in the library acts on these two.
inline constexpr OptionText guiDebugOption{"--gui-debug", "", "open the GUI debugger"};
inline constexpr OptionText guiVerboseOption{"--gui-verbose", "", "enable all logging"};

struct GuiArgs {
    std::string Gui;  // the toolkit to load; empty: Default() chooses
    bool GuiDebug = false;
    bool GuiVerbose = false;
};

// The instance Default() reads. Written by the application's main thread
// before Default(), read only afterwards.
extern GuiArgs GuiArg;

}  // namespace gui
