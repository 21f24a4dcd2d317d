// The log facility's options record, and the form every option of the library
// is described in.
#pragma once

#include <string>
#include <vector>

namespace gui {

// One command-line option of the library: its name, the placeholder shown
// after it when it takes a value (empty for a flag), and its help text. The
// application's parser registers these as given (gui/cli_options.hpp).
struct OptionText {
    const char* name;
    const char* placeholder;
    const char* help;
};

// --log LOG...: accepted, read by nothing; every line goes to standard error.
inline constexpr OptionText logOption{"--log", "LOG", "Where to log [syslog,stdout]"};

struct LogArgs {
    std::vector<std::string> Log;  // one or more values
};

}  // namespace gui
