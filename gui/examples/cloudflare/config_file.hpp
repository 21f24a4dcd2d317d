// The per-user configuration file: one zone per line, four words (domain,
// zone identifier, API key, e-mail address) separated by white space. Only
// read, never written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/examples/cloudflare/zones.hpp"

namespace panel {

// A line together with its line feed may be at most this long.
inline constexpr std::size_t maxLineBytes = std::size_t{64} * 1024;

// A larger file is refused unread: a configuration of a thousand zones is
// about 100 KB, and a huge one would hold the start-up.
inline constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

// The file's path under $XDG_CONFIG_HOME when that is set (and absolute).
inline constexpr std::string_view configfileXdg = "brel/cloudflare";

// The fields of one line: runs of white space (ASCII and the Unicode spaces)
// separate them; leading and trailing white space gives none.
std::vector<std::string> splitFields(std::string_view line);

// Reads filename into map, printing one line per line of the file. Returns
// the error that stopped reading (cannot open, not a regular file, larger than
// maxFileBytes, read error, a line over the limit), or nothing at the end of
// the file. A FIFO, device or directory is refused with one line and never
// read or waited on; a file open to group or others gets one warning line and
// is still read.
std::optional<std::string> readFileLineByLine(const std::string& filename, ZoneMap& map);

// Where the reader's lines go: the line logger, or nowhere for the fuzzer.
using LinePrinter = void (*)(const std::string& line);

// The reading behind readFileLineByLine, from an open descriptor (not
// closed here), printing the entry and skip lines through print.
std::optional<std::string> readZoneLines(int fd, ZoneMap& map, LinePrinter print);

// "a FIFO", "a directory", ... for a st_mode.
std::string fileKind(unsigned mode);

// $XDG_CONFIG_HOME/brel/cloudflare, else $HOME/.config/brel/cloudflare (with
// one line and the path under "/" when there is no home directory).
std::string configPath();

// configPath() into the zone map; errors are dropped.
void readConfig();

}  // namespace panel
