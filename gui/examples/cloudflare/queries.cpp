#include "gui/examples/cloudflare/queries.hpp"

#include <cstdio>
#include <string>

#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "gui/examples/cloudflare/report.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/log/log.hpp"

namespace panel {

namespace {

// Prints what went wrong with a query, if anything, and says whether the
// records can be used.
bool reportQuery(std::string_view query, const cloudflare::QueryResult& r) {
    if (r.failure) {
        gui::LogLine(failureLine(query, *r.failure));
        return false;
    }
    if (!r.Errors.empty()) {
        gui::LogLine(apiErrorLine(query, r.Errors));
    }
    if (r.Truncated) {
        gui::LogLine(std::string(query), "stopped after", cloudflare::MaxPages, "pages");
    }
    return r.Records.has_value();
}

void writeStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::optional<cloudflare::DNSRecords> getZones(std::string_view auth, std::string_view email) {
    const std::string& base = cloudflareURL();
    const std::string url = base.empty() ? std::string() : cloudflare::ZoneListURL(base);
    gui::LogLine("getZones()", url);
    if (url.empty()) {
        gui::LogLine(noEndpointLine("getZones()"));
        return std::nullopt;
    }
    gui::LogLine("getZones() auth, email", maskedKey(auth), email);

    const cloudflare::Client client;
    const cloudflare::QueryResult r = client.ListZones(base, auth, email);
    if (!reportQuery("getZones()", r)) {
        return std::nullopt;
    }
    const cloudflare::DNSRecords& records = *r.Records;
    writeStdout(cloudflare::DeepDump(records));

    for (const cloudflare::RecordEntry& entry : records.Result) {
        gui::LogLine(recordDumpLabel, cloudflare::RecordLine(entry));
        gui::LogLine("record:", entry.Name, entry.ID);
        auto c = std::make_shared<configT>();
        c->domain = entry.Name;
        c->zoneID = entry.ID;
        c->auth = std::string(auth);
        c->email = std::string(email);
        config().store(std::move(c));
        if (gui::Node* drop = zonedrop.load()) {
            drop->AddText(entry.Name);
        }
        gui::LogLine("zonedrop.AddText:", entry.Name, entry.ID);
    }
    for (const std::string& domain : config().domains()) {
        gui::LogLine("config entry:", domain);
    }
    return records;
}

std::optional<cloudflare::DNSRecords> getZonefile(const configT& c, std::string* why) {
    const auto failed = [why](std::string line) -> std::optional<cloudflare::DNSRecords> {
        gui::LogLine(line);
        if (why != nullptr) {
            *why = std::move(line);
        }
        return std::nullopt;
    };
    const std::string& base = cloudflareURL();
    const std::string url = base.empty() ? std::string() : cloudflare::RecordListURL(base, c.zoneID);
    gui::LogLine("getZonefile()", c.domain, url);
    if (url.empty()) {
        return failed(noEndpointLine("getZonefile()"));
    }
    gui::LogLine("getZonefile() auth, email", maskedKey(c.auth), c.email);

    const cloudflare::Client client;
    const cloudflare::QueryResult r = client.ListRecords(base, c.zoneID, c.auth, c.email);
    if (r.failure) {
        return failed(failureLine("getZonefile()", *r.failure));
    }
    // An answer with errors did not work, whatever else it holds.
    if (!r.Errors.empty()) {
        return failed(apiErrorLine("getZonefile()", r.Errors));
    }
    if (r.Truncated) {
        gui::LogLine("getZonefile() stopped after", cloudflare::MaxPages, "pages");
    }
    if (!r.Records) {
        return failed("getZonefile() the answer held no records");
    }
    gui::LogLine("getZonefile() worked", cloudflare::RecordsLine(*r.Records));
    return r.Records;
}

}  // namespace panel
