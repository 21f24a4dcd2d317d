// The decoded answer of the zone list and record list requests, and the two
// ways the panel prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloudflare {

// One entry of "result": a zone (ID and Name used) or a DNS record.
struct RecordEntry {
    std::string ID;          // "id"
    std::string Type;        // "type"
    std::string Name;        // "name"
    std::string Content;     // "content"
    bool Proxied = false;    // "proxied"
    bool Proxiable = false;  // "proxiable"
    std::int64_t TTL = 0;    // "ttl"
    // "priority" (MX and the like): 0 to 65535; empty when missing or null,
    // which is not the same as 0. Not part of the printed forms.
    std::optional<std::uint16_t> Priority;

    bool operator==(const RecordEntry&) const = default;
};

struct DNSRecords {
    std::vector<RecordEntry> Result;  // "result", in the answer's order

    bool operator==(const DNSRecords&) const = default;
};

// One member of an error answer's "errors" list.
struct APIError {
    std::int64_t Code = 0;  // "code"
    std::string Message;    // "message"
    // The reasons nested in "error_chain", depth first and flattened (their
    // own Chain empty); at most MaxErrorChain of them, MaxErrorChainDepth deep.
    std::vector<APIError> Chain;

    bool operator==(const APIError&) const = default;
};

// "result_info" of a paged answer.
struct ResultInfo {
    std::int64_t Page = 0;        // "page"
    std::int64_t PerPage = 0;     // "per_page"
    std::int64_t Count = 0;       // "count"
    std::int64_t TotalCount = 0;  // "total_count"
    std::int64_t TotalPages = 0;  // "total_pages"
};

// Everything one answer body gives: the records, and beside them what the
// paging and the error report need. Only Records is subject to the strict
// type rules; the other members are read leniently (a wrongly typed
// "success", "errors" or "result_info" is treated as absent, never as a
// decode failure, since the panel's data does not depend on them).
struct DecodedAnswer {
    DNSRecords Records;
    std::optional<bool> Success;     // "success", when it is a boolean
    std::vector<APIError> Errors;    // "errors" members that are objects
    std::optional<ResultInfo> Info;  // "result_info", when it is an object
};

// Outcome of DecodeDNSRecords: Answer when Error is empty.
struct DecodeResult {
    DecodedAnswer Answer;
    std::string Error;     // empty on success, else a one-line reason
    bool TooMany = false;  // failed for more than maxRecords entries

    bool ok() const { return Error.empty(); }
};

// Decodes an answer body. Rules: a missing or null key leaves its field empty
// (empty text, false, 0); a missing or null "result" gives an empty list; a
// value of the wrong type (a "ttl" that is a string or a fraction, a "name"
// that is a number, a "priority" outside 0 to 65535, a "result" that is an
// object) fails the whole decode;
// invalid UTF-8 bytes become U+FFFD; nesting deeper than MaxDepth fails; text
// that is not one JSON value (empty, whitespace, HTML, trailing bytes) fails,
// and such a failure is the one reported when the text also holds a type
// error. Numbers of any size and unpaired surrogate escapes (U+FFFD) read.
// Of a repeated key in an entry each value is applied in turn (a later null
// keeps the earlier value). Never throws, never recurses on the input's nesting.
DecodeResult DecodeDNSRecords(std::string_view body);
// The same, for a body followed by at least `readable` bytes the caller owns
// and that may be read (a string's spare capacity): with 64 or more the text
// is parsed where it is, without a padded copy.
DecodeResult DecodeDNSRecords(std::string_view body, std::size_t readable);
// The padding the form above needs to parse without a copy.
std::size_t DecodePadding();

// What one decode may make at most.
struct DecodeLimits {
    std::size_t maxRecords = SIZE_MAX;  // entries of "result"
};
// The same with limits: a "result" of more than limits.maxRecords entries
// fails (TooMany); no more than limits.maxRecords entries are ever made.
DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits);
// Both: limits, and `readable` bytes after the body as above.
DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits, std::size_t readable);

inline constexpr std::size_t MaxErrorChain = 16;
inline constexpr int MaxErrorChainDepth = 8;

// Deepest nesting the decoders accept (objects and arrays counted alike).
inline constexpr std::size_t MaxDepth = 10000;

// The one-line form of an entry: its seven values in field order, separated
// by single spaces, in braces: "{id A www.example.com 192.0.2.1 false true 3600}".
// An empty text leaves nothing between its two separating spaces.
std::string RecordLine(const RecordEntry& entry);

// "{[" + the entries' one-line forms separated by single spaces + "]}".
std::string RecordsLine(const DNSRecords& records);

// The deep dump written to standard output after a zone query: the type, then
// every field's name and value, nested entries indented by one space per
// level. Ends with a line break.
std::string DeepDump(const DNSRecords& records);

}  // namespace cloudflare
