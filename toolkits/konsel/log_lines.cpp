/*
 * Cuts raw bytes into lines, holding an unfinished tail in partial_ until its newline comes, and
 * drops the oldest lines past keep_.
 */
#include "log_lines.hpp"

namespace konsel {

void LogLines::append(std::string_view bytes) {
    for (;;) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            partial_.append(bytes);
            return;
        }
        partial_.append(bytes.substr(0, nl));
        appendLine(std::move(partial_));
        // A moved-from string has unspecified content, so it is emptied before the next line is
        // gathered.
        partial_.clear();
        bytes.remove_prefix(nl + 1);
    }
}

void LogLines::appendLine(std::string line) {
    // A carriage return or tab would move the cursor in the pane.
    for (char& c : line) {
        if (c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    lines_.push_back(std::move(line));
    while (lines_.size() > keep_) {
        lines_.pop_front();
    }
}

const std::string& LogLines::line(std::size_t i) const { return i < lines_.size() ? lines_[i] : partial_; }

}  // namespace konsel
