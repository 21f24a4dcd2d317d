/*
 * Builds one zone's tab in a single pass: widgets first, then the query, then a grid row for each
 * record. The query runs on the calling task, so the status label carries the progress and any
 * failure. The records reach the "New record" callback through a mutex-guarded holder that both
 * sides own, and that button stays disabled until the holder is filled or the query has failed.
 */
#include "gui/examples/cloudflare/records_view.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "cloudflare/printable.hpp"
#include "gui/examples/cloudflare/credentials.hpp"
#include "gui/examples/cloudflare/dialog.hpp"
#include "gui/examples/cloudflare/queries.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/log/log.hpp"

namespace panel {

namespace {

// What a tab's "New record" hands its dialog; written by the load, read by
// the button's callback on another task.
struct TabRecords {
    std::mutex mu;  // guards records
    std::vector<cloudflare::RecordEntry> records;
};

std::string progressText(std::size_t n, std::size_t total) {
    return "Loading \u2026 " + std::to_string(n) + " of " + std::to_string(total) + " records";
}

std::string countText(std::size_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

}  // namespace

std::string ttlText(std::int64_t ttl) { return ttl == 1 ? "Auto" : std::to_string(ttl); }

void loadDNS(const std::shared_ptr<const configT>& c) {
    gui::LogLine("adding DNS record", cloudflare::Printable(c->domain));
    // The main window handle must be set before this call; it is used here without a null test.
    gui::Node* tab = mainWindow.load()->NewTab(c->domain);
    gui::Node* vbox = tab->NewBox("vBox", false);
    gui::Node* group = vbox->NewGroup("more zoneID = " + c->zoneID);
    gui::Node* grid = group->NewGrid("gridnuts", 6, gridH);
    for (const char* header : {"RR type", "hostname", "Proxy", "TTL", "Value", "Save"}) {
        grid->NewLabel(header);
    }

    gui::Node* save = vbox->NewButton("Master Save", [] { gui::LogLine("save stuff to cloudflare"); });
    masterSave = save;
    save->Disable();

    auto loaded = std::make_shared<TabRecords>();
    std::optional<Credentials> creds;
    // A zone without a key leaves creds empty, and the dialog receives it that way.
    if (!c->auth.empty()) {
        creds =
            zoneCredentials(c->auth, c->email, c->fromConfigFile ? Source::ConfigFile : Source::MainWindow);
    }
    // The captures are copies and shared pointers, so a press long after loadDNS has returned
    // still finds its zone and records.
    gui::Node* newRecord = vbox->NewButton("New record", [c, creds, loaded] {
        DialogZone zone{c->domain, c->zoneID, creds, {}};
        {
            // The lock covers only the copy, so it is not held while CreateRR runs.
            const std::lock_guard lock(loaded->mu);
            zone.records = loaded->records;
        }
        CreateRR(myGui.load(), zone);
    });
    // Its dialog lists the zone's records: not before they are all here.
    newRecord->Disable();
    gui::Node* status = vbox->NewLabel("status");
    status->SetText("Loading \u2026");

    std::string why;
    const auto records = getZonefile(*c, &why);
    if (!records) {
        status->SetText("Loading failed: " + why);
    } else {
        const std::size_t total = records->Result.size();
        // Each text change is a record for every toolkit, with its pause: at
        // most one a second.
        auto shown = std::chrono::steady_clock::now();
        status->SetText(progressText(0, total));
        std::size_t n = 0;
        for (const cloudflare::RecordEntry& entry : records->Result) {
            // Shared with the row's "Load" callback, which outlives this loop and the query's
            // answer.
            auto rr = std::make_shared<RRT>();
            rr->ID = entry.ID;
            rr->Type = entry.Type;
            rr->Name = entry.Name;
            rr->Content = entry.Content;
            rr->Proxied = entry.Proxied;
            rr->Proxiable = entry.Proxiable;

            // Six widgets per record, in the order of the six headers and matching the grid's
            // width of 6.
            grid->NewLabel(entry.Type);
            grid->NewLabel(entry.Name);
            grid->NewLabel("proxy")->SetText(entry.Proxied ? "On" : "Off");
            grid->NewLabel(ttlText(entry.TTL));
            grid->NewLabel("Value")->SetText(entry.Content);
            gui::Node* load = grid->NewButton("Load", nullptr);
            load->SetCustom(
                [rr] { gui::LogLine("save stuff to cloudflare for " + cloudflare::Printable(rr->ID)); });

            ++n;
            const auto now = std::chrono::steady_clock::now();
            // The last record is left out because the final count replaces the progress text right
            // after the loop. A fill of 2.5 seconds shows at most two of these updates.
            if (n < total && now - shown >= std::chrono::seconds(1)) {
                shown = now;
                status->SetText(progressText(n, total));
            }
        }
        status->SetText(countText(total));
        // Stored before the button is enabled, so the first press already sees the whole list.
        const std::lock_guard lock(loaded->mu);
        loaded->records = records->Result;
    }
    grid->Pad();
    // Reached after a failed query too; the dialog then opens with an empty record list.
    newRecord->Enable();
}

}  // namespace panel
