// What --version prints.
#pragma once

#include <string>

namespace panel {

// "brel-cloudflare <version> (<commit>)", then one line each for the
// libraries a bug report needs: libcurl as loaded, simdjson as compiled in,
// and the toolkits' libraries as the plug-ins were built against (--version
// loads no plug-in: vistrel would connect to the display). Ends in a line
// break.
std::string versionText();

}  // namespace panel
