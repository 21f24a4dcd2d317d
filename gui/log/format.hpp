// The default textual form of a value in a log line.
//
// Text as is, integers in decimal, booleans as true/false, floating-point
// numbers in their shortest round-trip form, enumerations by name, lists in
// square brackets, callbacks by address, records by their logString().
#pragma once

#include <atomic>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gui::logfmt {

std::string formatDouble(double v);
std::string formatAddress(const void* p);

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T t) {
    { String(t) } -> std::convertible_to<std::string_view>;
};

template <class T>
concept HasLogString = requires(const T& t) {
    { t.logString() } -> std::convertible_to<std::string>;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... Args>
struct IsFunction<std::function<R(Args...)>> : std::true_type {
    using Plain = R (*)(Args...);
};

template <class T>
void append(std::string& out, const T& v);

template <class T>
void appendList(std::string& out, const T& list) {
    out += '[';
    bool first = true;
    for (const auto& e : list) {
        if (!first) {
            out += ' ';
        }
        first = false;
        append(out, e);
    }
    out += ']';
}

template <class T>
void append(std::string& out, const T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<D, std::atomic<bool>>) {
        out += v.load() ? "true" : "false";
    } else if constexpr (std::is_same_v<D, char>) {
        out += v;
    } else if constexpr (std::is_integral_v<D>) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    } else if constexpr (std::is_floating_point_v<D>) {
        out += formatDouble(static_cast<double>(v));
    } else if constexpr (NamedEnum<D>) {
        out += String(v);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        out += "nil";
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        out += v == nullptr ? "nil" : v;
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
        out += std::string_view(v);
    } else if constexpr (std::is_pointer_v<D> && HasLogString<std::remove_pointer_t<D>>) {
        if (v == nullptr) {
            out += "nil";
        } else {
            out += v->logString();
        }
    } else if constexpr (HasLogString<D>) {
        out += v.logString();
    } else if constexpr (IsFunction<D>::value) {
        // A plain function by its own address, anything else by the address
        // of the callable object (stable while it stays where it is stored).
        using Plain = typename IsFunction<D>::Plain;
        if (!v) {
            out += "nil";
        } else if (auto* f = v.template target<Plain>()) {
            out += formatAddress(reinterpret_cast<const void*>(*f));
        } else {
            out += formatAddress(&v);
        }
    } else if constexpr (IsVector<D>::value) {
        appendList(out, v);
    } else if constexpr (std::is_pointer_v<D>) {
        out += v == nullptr ? std::string("nil") : formatAddress(static_cast<const void*>(v));
    } else {
        static_assert(sizeof(D) == 0, "no log form for this type");
    }
}

// The values joined by single spaces.
template <class... Args>
std::string join(const Args&... args) {
    std::string out;
    bool first = true;
    ((out += first ? "" : " ", first = false, append(out, args)), ...);
    return out;
}

// The name of a value's type, for the line that Sleep writes on a value it
// cannot pause for.
template <class T>
std::string_view typeName() {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, std::atomic<bool>>) {
        return "bool";
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return "nil";
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
        return "string";
    } else if constexpr (NamedEnum<D>) {
        return "enum";
    } else if constexpr (IsVector<D>::value) {
        return "list";
    } else if constexpr (std::is_pointer_v<D>) {
        return "pointer";
    } else {
        return "record";
    }
}

}  // namespace gui::logfmt
