#include "terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "text.hpp"

namespace konsel {
namespace {

std::atomic<int> winchWake{-1};
// Set by the handler on any thread, taken by the UI thread: a lock-free
// atomic, which a signal handler may touch.
std::atomic<int> winchSeen{0};

extern "C" void onWinch(int /*sig*/) {
    const int saved = errno;
    winchSeen.store(1);
    const int fd = winchWake.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
    errno = saved;
}

// ncurses installs handlers for these where the host left the default.
constexpr int handledSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGHUP, SIGTTIN, SIGTTOU};

// Colour pairs, when the terminal has colours and NO_COLOR is not set.
constexpr short accentPair = 1;
constexpr short alertPair = 2;
std::atomic<bool> colour{false};

attr_t toCurses(std::uint8_t a) {
    attr_t out = A_NORMAL;
    if ((a & Accent) != 0 && colour.load(std::memory_order_relaxed)) {
        out |= COLOR_PAIR(accentPair);
    }
    if ((a & Alert) != 0) {
        out |= colour.load(std::memory_order_relaxed) ? COLOR_PAIR(alertPair) : A_BOLD;
    }
    if ((a & Bold) != 0) {
        out |= A_BOLD;
    }
    if ((a & Reverse) != 0) {
        out |= A_REVERSE;
    }
    if ((a & Dim) != 0) {
        out |= A_DIM;
    }
    if ((a & Underline) != 0) {
        out |= A_UNDERLINE;
    }
    return out;
}

std::optional<Key> mapKey(int status, wint_t ch) {
    if (status == OK) {
        switch (ch) {
            case 9:
                return Key{KeyCode::Tab, 0};
            case 10:
            case 13:
                return Key{KeyCode::Enter, 0};
            case 27:
                return Key{KeyCode::Escape, 0};
            case 8:
            case 127:
                return Key{KeyCode::Backspace, 0};
            case 3:   // ^C: raw mode makes it a key, not a signal
            case 17:  // ^Q
                return Key{KeyCode::Quit, 0};
            case 23:  // ^W
                return Key{KeyCode::Close, 0};
            default:
                if (ch < 0x20) {
                    return std::nullopt;
                }
                return Key{KeyCode::Char, static_cast<char32_t>(ch)};
        }
    }
    switch (ch) {
        case KEY_BTAB:
            return Key{KeyCode::BackTab, 0};
        case KEY_ENTER:
            return Key{KeyCode::Enter, 0};
        case KEY_UP:
            return Key{KeyCode::Up, 0};
        case KEY_DOWN:
            return Key{KeyCode::Down, 0};
        case KEY_LEFT:
            return Key{KeyCode::Left, 0};
        case KEY_RIGHT:
            return Key{KeyCode::Right, 0};
        case KEY_HOME:
            return Key{KeyCode::Home, 0};
        case KEY_END:
            return Key{KeyCode::End, 0};
        case KEY_PPAGE:
            return Key{KeyCode::PageUp, 0};
        case KEY_NPAGE:
            return Key{KeyCode::PageDown, 0};
        case KEY_BACKSPACE:
            return Key{KeyCode::Backspace, 0};
        case KEY_DC:
            return Key{KeyCode::Delete, 0};
        case KEY_F(2):
            return Key{KeyCode::Debug, 0};
        case KEY_F(3):
            return Key{KeyCode::Windows, 0};
        case KEY_F(4):
            return Key{KeyCode::ToggleLog, 0};
        case KEY_F(6):
            return Key{KeyCode::LogUp, 0};
        case KEY_F(7):
            return Key{KeyCode::LogDown, 0};
        case KEY_F(8):
            return Key{KeyCode::Close, 0};
        case KEY_F(10):
            return Key{KeyCode::Quit, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace

locale_t Terminal::utf8Locale() {
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
                return l;
            }
        }
        return static_cast<locale_t>(nullptr);
    }();
    return loc;
}

bool Terminal::open(int wakeFd) {
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        return false;
    }
    if (::tcgetattr(fd_, &original_) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    file_ = ::fdopen(fd_, "r+");
    if (file_ == nullptr) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // Our SIGWINCH handler goes in first, so ncurses leaves that signal to
    // us; the others it would take are put back as the host had them.
    struct sigaction saved[std::size(handledSignals)];
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        ::sigaction(handledSignals[i], nullptr, &saved[i]);
    }
    winchWake.store(wakeFd);
    struct sigaction winch {};
    winch.sa_handler = onWinch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &oldWinch_);

    const locale_t loc = utf8Locale();
    const locale_t before = loc != nullptr ? ::uselocale(loc) : nullptr;
    SCREEN* s = ::newterm(nullptr, file_, file_);
    if (before != nullptr) {
        ::uselocale(before);
    }
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        ::sigaction(handledSignals[i], &saved[i], nullptr);
    }
    if (s == nullptr) {
        ::sigaction(SIGWINCH, &oldWinch_, nullptr);
        winchWake.store(-1);
        ::tcsetattr(fd_, TCSANOW, &original_);
        std::fclose(file_);
        file_ = nullptr;
        fd_ = -1;
        return false;
    }
    screen_ = s;
    ::raw();
    ::noecho();
    ::nonl();
    ::keypad(stdscr, TRUE);
    ::nodelay(stdscr, TRUE);
    ::set_escdelay(25);
    ::mouseinterval(0);
    ::mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    ::curs_set(0);
    // Colour only where terminfo says the terminal has it, and never when
    // the user asked for none (NO_COLOR set and not empty).
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read on the loading thread
    const char* noColor = std::getenv("NO_COLOR");
    if (::has_colors() && (noColor == nullptr || *noColor == '\0') && ::start_color() == OK) {
        ::use_default_colors();
        ::init_pair(accentPair, COLOR_CYAN, -1);
        ::init_pair(alertPair, COLOR_RED, -1);
        colour.store(true);
    }
    return true;
}

bool Terminal::isStdout() const {
    // /dev/tty is the controlling terminal under a device number of its own
    // (5,0), so comparing device numbers never matches; tcgetsid succeeds only
    // when the descriptor is the controlling terminal itself.
    return ::isatty(1) != 0 && ::tcgetsid(1) != -1;
}

bool Terminal::takeResize() { return winchSeen.exchange(0) != 0; }

void Terminal::resize(int& width, int& height) {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        ::resize_term(ws.ws_row, ws.ws_col);
    }
    width = COLS;
    height = LINES;
    shown_.clear();  // everything is drawn again
    ::clearok(curscr, TRUE);
}

std::vector<Input> Terminal::read() {
    std::vector<Input> out;
    for (;;) {
        wint_t ch = 0;
        const int status = ::wget_wch(stdscr, &ch);
        if (status == ERR) {
            return out;
        }
        if (status == KEY_CODE_YES && ch == KEY_MOUSE) {
            // Reports that arrive together give one KEY_MOUSE, and getmouse()
            // hands their events back newest first: they are put back in
            // the order they were made, or a press pairs with the next
            // click's release.
            const std::size_t first = out.size();
            MEVENT ev{};
            while (::getmouse(&ev) == OK) {
                Mouse m{MouseKind::Release, ev.x, ev.y};
                if ((ev.bstate & BUTTON4_PRESSED) != 0) {
                    m.kind = MouseKind::WheelUp;
                } else if ((ev.bstate & BUTTON5_PRESSED) != 0) {
                    m.kind = MouseKind::WheelDown;
                } else if ((ev.bstate & BUTTON1_PRESSED) != 0) {
                    m.kind = MouseKind::Press;
                } else if ((ev.bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED)) == 0) {
                    continue;
                }
                out.push_back({std::nullopt, m});
            }
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            continue;
        }
        if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
            continue;
        }
        if (status == OK && ch == 27) {
            // Alt-1..9 arrives as Esc and the digit together.
            wint_t next = 0;
            const int more = ::wget_wch(stdscr, &next);
            if (more == OK && next >= '1' && next <= '9') {
                out.push_back({Key{KeyCode::TabNumber, static_cast<char32_t>(next - '0')}, std::nullopt});
                continue;
            }
            out.push_back({Key{KeyCode::Escape, 0}, std::nullopt});
            // Anything else is read again as a key of its own.
            if (more == OK) {
                ::unget_wch(static_cast<wchar_t>(next));
            } else if (more == KEY_CODE_YES) {
                ::ungetch(static_cast<int>(next));
            }
            continue;
        }
        if (auto k = mapKey(status, ch)) {
            out.push_back({k, std::nullopt});
        }
    }
}

void Terminal::draw(const Canvas& c) {
    const int w = std::min(c.width(), COLS);
    const int h = std::min(c.height(), LINES);
    if (shownW_ != w || shownH_ != h || shown_.size() != static_cast<std::size_t>(w * h)) {
        shown_.assign(static_cast<std::size_t>(w * h), Cell{"\x01", 0xFF});
        shownW_ = w;
        shownH_ = h;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Cell& cell = c.at(x, y);
            Cell& old = shown_[static_cast<std::size_t>(y * w + x)];
            if (cell == old) {
                continue;
            }
            old = cell;
            if (cell.glyph.empty()) {
                continue;  // the right half of a wide character
            }
            // A base character and the combining marks that joined it.
            wchar_t glyph[CCHARW_MAX + 1] = {};
            std::size_t n = 0;
            for (std::size_t pos = 0; pos < cell.glyph.size() && n < CCHARW_MAX;) {
                glyph[n++] = static_cast<wchar_t>(decodeAt(cell.glyph, pos));
            }
            if (charWidth(static_cast<char32_t>(glyph[0])) == 2 && x + 1 >= w) {
                glyph[0] = L' ';
                glyph[1] = L'\0';
            }
            cchar_t cc{};
            const attr_t attrs = toCurses(cell.attr);
            ::setcchar(&cc, glyph, attrs & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attrs)), nullptr);
            mvwadd_wch(stdscr, y, x, &cc);
        }
    }
    const int visible = c.cursorX >= 0 && c.cursorX < w && c.cursorY >= 0 && c.cursorY < h ? 1 : 0;
    if (visible != cursorVisible_) {
        ::curs_set(visible);
        cursorVisible_ = visible;
    }
    ::leaveok(stdscr, visible == 0 ? TRUE : FALSE);
    if (visible != 0) {
        ::wmove(stdscr, c.cursorY, c.cursorX);
    }
    ::wnoutrefresh(stdscr);
    ::doupdate();
}

void Terminal::restore() {
    if (restored_ || screen_ == nullptr) {
        return;
    }
    restored_ = true;
    ::mousemask(0, nullptr);
    ::curs_set(1);
    ::endwin();
    std::fflush(file_);
    // Mouse reporting off and the cursor on, whatever the terminal
    // description said.
    static constexpr char extra[] = "\033[?1000l\033[?1002l\033[?1006l\033[?25h";
    [[maybe_unused]] const ssize_t n = ::write(fd_, extra, sizeof extra - 1);
    // endwin puts back the modes it found at newterm; make sure of it, and of
    // what some terminals keep after rmcup.
    ::tcsetattr(fd_, TCSADRAIN, &original_);
    ::sigaction(SIGWINCH, &oldWinch_, nullptr);
    winchWake.store(-1);
}

}  // namespace konsel
