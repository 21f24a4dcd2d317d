// The one line the zone tab's dialog shows above the answer box after a
// Save or a Delete: what happened, in the user's words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloudflare/client.hpp"
#include "cloudflare/records.hpp"

namespace panel {

enum class RecordAction { Create, Update, Delete };

// The record as it was sent, for the line when the answer does not repeat it.
struct SentRecord {
    std::string type;
    std::string name;
    std::string content;
};

// "Created A a1.example.com → 192.0.2.77", "Updated …", "Deleted A www.example.com",
// "Refused: 9005 Content for A record is invalid" (every error, "; " between),
// "Refused: HTTP 403" when the API named none, "No answer: <the client's
// error>" when nothing came back. Texts from the server are cut to one line.
std::string outcomeLine(RecordAction action, const cloudflare::PostResult& r, const SentRecord& sent);

// The record a successful create or update answered with (its "result"), or
// none when the answer is not a success or names no record id.
std::optional<cloudflare::RecordEntry> answeredRecord(const cloudflare::PostResult& r);

}  // namespace panel
