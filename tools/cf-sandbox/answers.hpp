// The JSON the API writes and reads: zones and records as it answers them,
// error answers, and a record request's body.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "store.hpp"

namespace sandbox {

void WriteZone(std::string& out, const Zone& z);
void WriteRecord(std::string& out, const Zone& z, const Record& r);
// {"success":false,"errors":[...],"messages":[],"result":null}
std::string ErrorBody(const std::vector<APIError>& errors);

// Reads a record body (POST, PUT, PATCH): leniently as to members it does not
// know, strictly as to the types of those it does. The reason when it cannot.
std::optional<std::string> ParseRecordInput(const std::string& body, RecordInput& out);

}  // namespace sandbox
