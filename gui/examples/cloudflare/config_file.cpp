/*
 * Loads the panel's zone records from a text file into a ZoneMap. readConfig() finds the path,
 * readFileLineByLine() opens and checks the file, readZoneLines() cuts its bytes into lines, and
 * handleLine() turns a line into a record. Failures travel back as a reason text, with an empty
 * optional for success. Lines are stored as they are read, so records from before a failure stay
 * in the map.
 */
#include "gui/examples/cloudflare/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "gui/examples/cloudflare/credentials.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/log/log.hpp"

namespace panel {

namespace {

// The length of the white-space character at s[0], 0 if there is none.
std::size_t spaceAt(std::string_view s) {
    // Unsigned, because a plain char may be signed and would then never equal a value such as
    // 0xC2.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // s must not be empty; splitFields() tests its position against the size before each call.
    switch (b(0)) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return 1;
        default:
            break;
    }
    if (s.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) {
        return 2;  // U+0085, U+00A0
    }
    // The remaining forms are three bytes long, so a shorter rest cannot match, and the tests
    // below may read b(2).
    if (s.size() < 3) {
        return 0;
    }
    if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) {
        return 3;  // U+1680
    }
    // U+2003 is E2 80 83 and falls in the range; U+200B, E2 80 8B, lies just past it and counts as
    // text.
    if (b(0) == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
        return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) {
        return 3;  // U+205F
    }
    if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) {
        return 3;  // U+3000
    }
    return 0;
}

// Joins the fields for the skip message: a and b give "[a b]", no fields give "[]".
std::string bracketed(const std::vector<std::string>& fields) {
    std::string out = "[";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += fields[i];
    }
    return out + "]";
}

// Stores one line as a record. The fields are domain, zone id, key and address, in that order;
// further ones are ignored. A blank line has no fields and is skipped like any short one.
void handleLine(std::string_view line, ZoneMap& map, LinePrinter print) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() < 4) {
        print(gui::logfmt::join("readFileLineByLine() SKIP =", bracketed(fields)));
        return;
    }
    auto c = std::make_shared<configT>();
    c->domain = std::move(fields[0]);
    c->zoneID = std::move(fields[1]);
    c->auth = std::move(fields[2]);
    c->email = std::move(fields[3]);
    c->fromConfigFile = true;
    // Printed before the address is cleared below, so the log shows the "-" as the file has it.
    print(gui::logfmt::join("readFileLineByLine() =", c->domain, c->zoneID, maskedKey(c->auth), c->email));
    // "-" for the address marks the key as an API token.
    if (c->email == tokenEmailWord) {
        c->email.clear();
    }
    map.store(std::move(c));
}

// Owns an open descriptor. It must not be copied, as each copy would close the same number again.
struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
};

}  // namespace

// Splits at runs of white space, so no field is ever empty: two spaces, a, a tab, b and a space
// give just a and b.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t n = spaceAt(line.substr(i));
        if (n > 0) {
            i += n;
            continue;
        }
        const std::size_t start = i;
        // Stepping by single bytes is enough: in UTF-8 the later bytes of a character never equal
        // one of the first bytes spaceAt() looks for.
        while (i < line.size() && spaceAt(line.substr(i)) == 0) {
            ++i;
        }
        fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

std::optional<std::string> readFileLineByLine(const std::string& filename, ZoneMap& map) {
    // O_NONBLOCK: a FIFO at the path must not hold the start-up until someone
    // writes to it; it is refused below like any file that is not regular.
    const int fd = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::string("open ") + filename + ": " + std::generic_category().message(errno);
    }
    const Fd closer{fd};  // closed on every path out
    struct stat st {};
    // Asks about the open descriptor, not the path, so the checks below hold for the very file
    // that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        return std::string("stat ") + filename + ": " + std::generic_category().message(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        const std::string why = filename + " is " + fileKind(st.st_mode) + ", not a regular file";
        gui::LogLine("readFileLineByLine() refused:", why);
        return why;
    }
    // A file of exactly maxFileBytes is still accepted.
    if (st.st_size > static_cast<off_t>(maxFileBytes)) {
        const std::string why = filename + " is " + std::to_string(st.st_size) +
                                " bytes; a configuration file may be at most " + std::to_string(maxFileBytes);
        gui::LogLine("readFileLineByLine() refused:", why);
        return why;
    }
    gui::LogLine("readFileLineByLine() =", filename);
    // A warning only; reading goes on. Mode 0640 triggers it through the group's read bit, 0600
    // does not.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        // The mask leaves at most four octal digits, which fit the buffer with their terminator.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        gui::LogLine("readFileLineByLine() warning:", filename,
                     "holds API keys and is open to group or others (mode",
                     std::string(mode) + "): chmod 600", filename);
    }
    return readZoneLines(fd, map, [](const std::string& line) { gui::LogLine(line); });
}

// The phrases bring their own article because they complete the sentence "NAME is ..., not a
// regular file".
std::string fileKind(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return "a directory";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        case S_IFREG:
            return "a regular file";
        default:
            return "of an unknown kind";
    }
}

// Reads fd to its end and passes on whole lines; closing fd is left to the caller. A line split
// between two reads waits in `pending` until its rest arrives.
std::optional<std::string> readZoneLines(int fd, ZoneMap& map, LinePrinter print) {
    std::string pending;  // bytes read but not yet part of a whole line
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            return std::string("read: ") + std::generic_category().message(errno);
        }
        const bool atEnd = got == 0;
        pending.append(chunk, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (;;) {
            const std::size_t lf = pending.find('\n', start);
            if (lf == std::string::npos) {
                break;
            }
            // The line feed counts towards the limit, so the longest text allowed is maxLineBytes
            // - 1 bytes, the same as for an unfinished line below.
            if (lf - start + 1 > maxLineBytes) {
                return std::string("line too long");
            }
            // Points into `pending`, so it must be used before the erase below; handleLine()
            // copies the fields out.
            std::string_view line(pending.data() + start, lf - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            handleLine(line, map, print);
            start = lf + 1;
        }
        // One erase per read, after its lines are done, moves the unfinished rest to the front
        // once instead of once per line.
        pending.erase(0, start);
        // Even without its line feed a line must leave room for one.
        if (pending.size() >= maxLineBytes) {
            return std::string("line too long");
        }
        if (atEnd) {
            // A last line without a line feed still counts.
            if (!pending.empty()) {
                std::string_view line(pending);
                if (line.back() == '\r') {
                    line.remove_suffix(1);
                }
                handleLine(line, map, print);
            }
            return std::nullopt;
        }
    }
}

std::string configPath() {
    // An XDG base directory that is not absolute is to be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value falls through to HOME, just like an unset one.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/" + std::string(configfileXdg);
    }
    const char* home = std::getenv("HOME");
    std::string dir;
    if (home == nullptr || *home == '\0') {
        gui::LogLine("searchPaths() error. exiting here?");
    } else {
        dir = home;
    }
    return dir + "/" + std::string(configfile);
}

// Fills the shared config() map. The returned reason is dropped, so a missing file does not stop
// the program; it merely adds no records.
void readConfig() {
    const std::string filename = configPath();
    gui::LogLine("filename =", filename);
    (void)readFileLineByLine(filename, config());
}

}  // namespace panel
