// The lines the log pane shows: what was written to standard error (and to
// standard output when it is the terminal) while konsel had the terminal,
// konsel's own Dump lines among them. Owned by the UI thread.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace konsel {

class LogLines {
public:
    explicit LogLines(std::size_t keep = 10000) : keep_(keep) {}

    // Appends raw bytes; a line is complete at its '\n'.
    void append(std::string_view bytes);
    void appendLine(std::string line);

    std::size_t size() const { return lines_.size() + (partial_.empty() ? 0 : 1); }
    // Line i of size(), the unfinished last one included.
    const std::string& line(std::size_t i) const;

private:
    std::size_t keep_;
    std::deque<std::string> lines_;
    std::string partial_;
};

}  // namespace konsel
