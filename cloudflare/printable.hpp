// Text from the server made safe for a log line, standard output or a
// terminal: it can neither move the cursor, retitle or clear the terminal,
// nor start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace cloudflare {

// s with every byte a terminal would act on written as an escape: \n \r \t,
// other C0 controls and DEL as \xNN, C1 controls (U+0080 to U+009F, which
// some terminals take as ESC sequences) as \u0080 to \u009f, and bytes that are
// not valid UTF-8 as \xNN. Everything else, backslashes included, is kept, so
// ordinary text comes out as it went in.
std::string Printable(std::string_view s);

// Appends Printable(s) to out.
void AppendPrintable(std::string& out, std::string_view s);

}  // namespace cloudflare
