/*
 * Runs the two read queries, the zone list and one zone's records, and logs their course. Both
 * stop before any request when no API address is set, mask the key in the log and pass server text
 * through Printable before logging it. getZones() feeds the shared zone map and the drop-down;
 * getZonefile() changes no shared state and hands its records, or the reason there are none, to
 * the caller.
 */
#include "gui/examples/cloudflare/queries.hpp"

#include <cstdio>
#include <string>

#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "cloudflare/printable.hpp"
#include "gui/examples/cloudflare/report.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/log/log.hpp"
#include "gui/log/stdout.hpp"

namespace panel {

namespace {

using cloudflare::Printable;

// Prints what went wrong with a query, if anything, and says whether the
// records can be used.
bool reportQuery(std::string_view query, const cloudflare::QueryResult& r) {
    if (auto line = queryProblem(query, r)) {
        gui::LogLine(*line);
        return false;
    }
    return true;
}

// A client whose progress lines (waits before a retry, every tenth page)
// are printed under the query's name.
cloudflare::Client clientFor(std::string_view query) {
    cloudflare::Client client;
    // The callback owns a copy of the name, because the client keeps the callback after this
    // function returns and a string_view could by then point at nothing.
    client.setNotice([q = std::string(query)](const std::string& line) { gui::LogLine(q, Printable(line)); });
    return client;
}

void listZoneMap() {
    for (const std::string& domain : config().domains()) {
        gui::LogLine("config entry:", Printable(domain));
    }
}

void writeStdout(const std::string& text) { gui::WriteStdout(text); }

}  // namespace

std::optional<cloudflare::DNSRecords> getZones(std::string_view auth, std::string_view email) {
    const std::string& base = cloudflareURL();
    const std::string url = base.empty() ? std::string() : cloudflare::ZoneListURL(base);
    gui::LogLine("getZones()", url);
    if (url.empty()) {
        gui::LogLine(noEndpointLine("getZones()"));
        return std::nullopt;
    }
    gui::LogLine("getZones() auth, email", maskedKey(auth), Printable(email));

    const cloudflare::Client client = clientFor("getZones()");
    const cloudflare::QueryResult r = client.ListZones(base, auth, email);
    if (!reportQuery("getZones()", r)) {
        // The API said no (wrong credentials, say): the zone map is listed
        // still, as it was, so the user sees what is known.
        if (r.Refused)
            listZoneMap();
        return std::nullopt;
    }
    const cloudflare::DNSRecords& records = *r.Records;
    writeStdout(cloudflare::DeepDump(records));

    // The zone list arrives in the same type as DNS records: here an entry's Name is the zone's
    // domain and its ID the zone ID.
    for (const cloudflare::RecordEntry& entry : records.Result) {
        gui::LogLine(recordDumpLabel, cloudflare::RecordLine(entry));
        gui::LogLine("record:", Printable(entry.Name), Printable(entry.ID));
        auto c = std::make_shared<configT>();
        c->domain = entry.Name;
        c->zoneID = entry.ID;
        // The credentials that listed the zone are stored with it, so picking it in the drop-down
        // fills in the key and address that found it.
        c->auth = std::string(auth);
        c->email = std::string(email);
        config().store(std::move(c));
        // Null until the "Zones" tab is built; the zone is in the map by then, and the drop-down
        // takes its first names from there.
        if (gui::Node* drop = zonedrop.load()) {
            drop->AddText(entry.Name);
        }
        gui::LogLine("zonedrop.AddText:", Printable(entry.Name), Printable(entry.ID));
    }
    listZoneMap();
    return records;
}

// Returns none on failure, with the logged line also copied to why when the caller passed one. On
// success why is left as it was, so judge by the return value and not by the text.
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
    gui::LogLine("getZonefile()", Printable(c.domain), Printable(url));
    if (url.empty()) {
        return failed(noEndpointLine("getZonefile()"));
    }
    gui::LogLine("getZonefile() auth, email", maskedKey(c.auth), Printable(c.email));

    const cloudflare::Client client = clientFor("getZonefile()");
    const cloudflare::QueryResult r = client.ListRecords(base, c.zoneID, c.auth, c.email);
    if (auto line = queryProblem("getZonefile()", r)) {
        return failed(*line);
    }
    gui::LogLine("getZonefile() worked", cloudflare::RecordsLine(*r.Records));
    return r.Records;
}

}  // namespace panel
