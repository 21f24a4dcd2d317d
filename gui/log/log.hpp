// The log facility every message of the library goes through.
//
// Log(values...) writes one line to standard error: local date and time, then
// the values separated by single spaces. A boolean first value is a switch:
// false drops the line, true is replaced by the prefix Where. Any other first
// value prints unconditionally (only LOGOFF silences it). Safe from any thread;
// each line is written whole with one write(2).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "gui/log/format.hpp"

namespace gui {

// The facility's own settings.
inline std::atomic<bool> LOGOFF{false};        // true: Log prints nothing at all
inline std::atomic<bool> LogError{true};       // switch of the line Exit writes
inline std::atomic<bool> LogSleep{false};      // switch of the line Sleep writes
inline std::atomic<bool> debugToolkit{false};  // true: DEEPDUMP calls dump to stdout

// Put first in a Log call to ask for a deep dump instead of a line.
struct DeepDumpMarker {
    bool a = false;
};
inline constexpr DeepDumpMarker DEEPDUMP{};

// The prefix of switched lines; the library sets it to "brel/gui".
std::string Where();
void SetWhere(std::string_view where);

// The library's switches, named by topic.
inline std::atomic<bool> debugNow{true};
inline std::atomic<bool> debugGui{false};
inline std::atomic<bool> debugError{true};
inline std::atomic<bool> debugDump{false};
inline std::atomic<bool> debugNode{false};
inline std::atomic<bool> debugTabs{false};
inline std::atomic<bool> debugFlags{false};
inline std::atomic<bool> debugChange{false};
inline std::atomic<bool> debugPlugin{false};
inline std::atomic<bool> logNow{true};
inline std::atomic<bool> logError{true};
inline std::atomic<bool> logWarn{false};
inline std::atomic<bool> logInfo{false};
inline std::atomic<bool> logVerbose{false};
// Not a log switch: whether the debug views open as windows of their own.
inline std::atomic<bool> makeTabs{true};

// Indentation of tree listings.
inline constexpr const char* defaultPadding = "  ";
inline std::atomic<std::int64_t> listChildrenDepth{0};

namespace logdetail {
// Writes "date time text\n" with one write(2) under the line logger's lock.
void writeLine(std::string_view text);
// Appends "date time text\n" to out, for writeLines.
void appendLine(std::string& out, std::string_view text);
// Writes whole lines made by appendLine with one write(2) under the lock.
void writeLines(std::string_view lines);
void writeDeepDump(const std::string& text);
// Flushes, runs the leak check in sanitizer builds and ends the process with
// std::quick_exit(status), so plug-ins' at_quick_exit handlers run but no
// static destructor does. The first caller ends the process; a caller racing
// it from another thread waits for that end, and one re-entering from an
// exit handler ends at once without the handlers.
[[noreturn]] void endProcess(int status);
void pause(std::chrono::milliseconds d);

template <class T>
constexpr bool isSwitch =
    std::is_same_v<std::remove_cvref_t<T>, bool> || std::is_same_v<std::remove_cvref_t<T>, std::atomic<bool>>;

template <class T>
bool switchValue(const T& v) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, bool>) {
        return v;
    } else {
        return v.load();
    }
}
}  // namespace logdetail

// The line logger: one line of values, no switch, no prefix.
template <class... Args>
void LogLine(const Args&... values) {
    logdetail::writeLine(logfmt::join(values...));
}

template <class First, class... Rest>
void Log(const First& first, const Rest&... rest) {
    if (LOGOFF.load()) {
        return;
    }
    if constexpr (logdetail::isSwitch<First>) {
        if (!logdetail::switchValue(first)) {
            return;
        }
        LogLine(Where(), rest...);
    } else if constexpr (std::is_same_v<First, DeepDumpMarker>) {
        if (debugToolkit.load()) {
            logdetail::writeDeepDump(logfmt::join(Where(), rest...));
        }
    } else {
        LogLine(first, rest...);
    }
}
inline void Log() {}

// The line Log(values...) would write, appended to out (or nothing, as Log
// would write nothing), so a caller that logs many lines in a row can write
// them at once with logdetail::writeLines: each line stays whole and in order.
template <class First, class... Rest>
void appendLog(std::string& out, const First& first, const Rest&... rest) {
    if (LOGOFF.load()) {
        return;
    }
    if constexpr (logdetail::isSwitch<First>) {
        if (logdetail::switchValue(first)) {
            logdetail::appendLine(out, logfmt::join(Where(), rest...));
        }
    } else {
        static_assert(!std::is_same_v<First, DeepDumpMarker>, "a deep dump is not a line");
        logdetail::appendLine(out, logfmt::join(first, rest...));
    }
}

// Pauses the calling thread by its first value: a floating-point number is
// seconds (to the millisecond, truncated), an integer whole seconds, nothing
// one second. Any other type does not pause and logs its type. Negative
// values return at once.
inline void Sleep() { logdetail::pause(std::chrono::seconds(1)); }

template <class First, class... Rest>
void Sleep(const First& first, const Rest&...) {
    Log(LogSleep, "sleep", first);
    using D = std::remove_cvref_t<First>;
    if constexpr (std::is_floating_point_v<D>) {
        const double ms = static_cast<double>(first) * 1000.0;
        if (ms > 0) {
            logdetail::pause(std::chrono::milliseconds(static_cast<std::int64_t>(ms)));
        }
    } else if constexpr (std::is_integral_v<D> && !logdetail::isSwitch<D>) {
        if (first > 0) {
            logdetail::pause(std::chrono::seconds(first));
        }
    } else {
        Log("sleep a[0], type = ", first, logfmt::typeName<First>());
    }
}

// Logs "exit" and the values as one list under LogError, flushes standard
// output and standard error, and ends the process with status 0 without
// running static destructors (plug-in threads may still be drawing).
template <class... Args>
[[noreturn]] void Exit(const Args&... values) {
    // Appended, not concatenated: GCC 12 at -O3 warns falsely on the latter.
    std::string list = "[";
    list += logfmt::join(values...);
    list += ']';
    Log(LogError, "exit", list);
    logdetail::endProcess(0);
}

// The library's logging: sets the prefix, then Log.
template <class... Args>
void log(const Args&... values) {
    SetWhere("brel/gui");
    Log(values...);
}

template <class B, class... Args>
void logindent(const B& b, std::int64_t depth, std::string_view unit, const Args&... values) {
    std::string indent;
    for (std::int64_t i = 0; i <= depth; ++i) {
        indent += unit;
    }
    Log(b, indent, values...);
}

template <class B, class... Args>
void Indent(const B& b, const Args&... values) {
    logindent(b, listChildrenDepth.load(), defaultPadding, values...);
}

}  // namespace gui
