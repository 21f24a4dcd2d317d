// The structural index of a JSON text: where each of its tokens starts
// (brackets, braces, commas, colons, strings and other scalars), made by the
// parsing library's first pass, which also checks the UTF-8, that every
// string is closed and that no control byte stands unescaped in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace simdjson::internal {
class dom_parser_implementation;
}

namespace cloudflare::jsonindex {

// The bytes that must be readable after a text given to Index::build.
std::size_t Padding();

// One index, reused: its buffer grows to the largest text indexed. Not for
// two threads at once.
class Index {
public:
    Index();
    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // Indexes text, which is followed by Padding() readable bytes. Empty on
    // success, else the reason.
    std::string build(std::string_view text);

    // The token starts, in the text's order, then two entries equal to the
    // text's length.
    const std::uint32_t* starts() const;
    std::uint32_t count() const;

    // Gives the memory of the starts before `before` back to the system (in
    // whole pages); they must not be read again. A walk that calls it as it
    // goes holds little more than the text and what it builds. Only for a
    // large text that made the index grow: a size met for the first time is
    // likely a one-off, while one met again keeps its pages, as a reused
    // index should (faulting them in on every build costs more than holding
    // them).
    void release(std::uint32_t before);

private:
    std::unique_ptr<simdjson::internal::dom_parser_implementation> impl_;
    std::size_t capacity_ = 0;
    std::uintptr_t released_ = 0;
    bool grown_ =
        false;  // whether the last build() grew the index  // the end of what release() gave back since build()
};

}  // namespace cloudflare::jsonindex
