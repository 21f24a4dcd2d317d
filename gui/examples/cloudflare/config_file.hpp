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

// The fields of one line: runs of white space (ASCII and the Unicode spaces)
// separate them; leading and trailing white space gives none.
std::vector<std::string> splitFields(std::string_view line);

// Reads filename into map, printing one line per line of the file. Returns
// the error that stopped reading (cannot open, read error, a line over the
// limit), or nothing at the end of the file.
std::optional<std::string> readFileLineByLine(const std::string& filename, ZoneMap& map);

// Where the reader's lines go: the line logger, or nowhere for the fuzzer.
using LinePrinter = void (*)(const std::string& line);

// The reading behind readFileLineByLine, from an open descriptor (not
// closed here), printing the entry and skip lines through print.
std::optional<std::string> readZoneLines(int fd, ZoneMap& map, LinePrinter print);

// $HOME/.config/brel/cloudflare into the zone map; errors are dropped.
void readConfig();

}  // namespace panel
