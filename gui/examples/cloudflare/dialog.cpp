#include "gui/examples/cloudflare/dialog.hpp"

#include <algorithm>
#include <cstdlib>

#include "cloudflare/body.hpp"
#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/printable.hpp"
#include "gui/examples/cloudflare/outcome.hpp"
#include "gui/examples/cloudflare/record_form.hpp"
#include "gui/examples/cloudflare/report.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/examples/cloudflare/zones.hpp"
#include "gui/log/log.hpp"

namespace panel {

RRT CFdialog;
std::mutex CFdialogLock;

namespace {

// True while CreateRR builds a dialog: the window is not stored yet, but a
// second press must still be refused.
bool building = false;  // guarded by CFdialogLock
// An edit made while the dialog was being built, before Save was there to
// enable: the build enables Save at its end, so an early edit is not lost.
bool editedWhileBuilding = false;  // guarded by CFdialogLock

constexpr std::string_view newRecordEntry = "new record";
// The zone tab's default TTL: the one the preset dialog always sends.
constexpr std::int64_t defaultTTL = 3600;

std::string recordEntryText(const cloudflare::RecordEntry& e) {
    return e.Type + " " + e.Name + " " + e.Content;
}

void editCallback() { (void)CreateCurlRR(); }

// Edits run on tasks of their own, so their widget changes can arrive out
// of order. Whoever changes a widget checks afterwards that CFdialog still
// holds what it showed and shows the newer value if not: the widget ends
// with the latest value whatever the order.
void showLatest(gui::Node* n, std::string RRT::*field, std::string text) {
    while (n != nullptr) {
        n->SetText(text);
        const std::lock_guard lock(CFdialogLock);
        if (CFdialog.*field == text) {
            return;
        }
        text = CFdialog.*field;
    }
}

void offerLatest(gui::Node* n, bool RRT::*field, bool on) {
    while (n != nullptr) {
        on ? n->Enable() : n->Disable();
        const std::lock_guard lock(CFdialogLock);
        if (CFdialog.*field == on) {
            return;
        }
        on = CFdialog.*field;
    }
}

// What one request of the dialog needs, read under the lock at its start.
struct Request {
    gui::Node* window = nullptr;
    gui::Node* result = nullptr;
    gui::Node* outcome = nullptr;
    gui::Node* save = nullptr;
    gui::Node* del = nullptr;
    Credentials creds;
};

// Marks the dialog busy; none when a request of it already runs, so a
// second press sends nothing.
std::optional<Request> begin() {
    const std::lock_guard lock(CFdialogLock);
    RRT& d = CFdialog;
    if (d.busy || d.cloudflareW == nullptr) {
        return std::nullopt;
    }
    d.busy = true;
    return Request{d.cloudflareW, d.resultNode, d.outcomeNode, d.saveNode, d.deleteNode, d.creds};
}

// Ends a request. Its answer goes to the boxes of the dialog that sent it:
// a dialog opened since then starts with its own placeholder.
// request: the request text the outcome is about (empty: the one shown now).
void finish(const Request& rq, const std::string& answer, const std::string& outcome,
            const std::string& request = {}) {
    bool current = false;
    bool picked = false;
    {
        const std::lock_guard lock(CFdialogLock);
        current = CFdialog.cloudflareW == rq.window;
        if (current) {
            CFdialog.busy = false;
            CFdialog.Outcome = outcome;
            CFdialog.OutcomeRequest = request.empty() ? CFdialog.Curl : request;
            picked = !CFdialog.RecordID.empty();
        }
    }
    if (rq.result != nullptr) {
        rq.result->SetText(answer);
    }
    // The buttons come back before the outcome line: once the line is there,
    // the dialog takes the next press.
    if (current && rq.save != nullptr) {
        rq.save->Enable();
    }
    if (current && rq.del != nullptr && picked) {
        rq.del->Enable();
    }
    if (current) {
        showLatest(rq.outcome, &RRT::Outcome, outcome);
    } else if (rq.outcome != nullptr) {
        rq.outcome->SetText(outcome);
    }
}

void disable(const Request& rq) {
    if (rq.save != nullptr) {
        rq.save->Disable();
    }
    if (rq.del != nullptr) {
        rq.del->Disable();
    }
}

// Sends one request with the dialog's credentials, printing the Part's lines.
cloudflare::PostResult send(RecordAction action, const std::string& url, const std::string& body,
                            const Credentials& creds) {
    gui::LogLine("curl() START");
    if (url.empty()) {
        gui::LogLine(noEndpointLine("curl()"));
        return {std::nullopt, cloudflare::Failure{cloudflare::Step::Building, "no API endpoint"}, 0};
    }
    if (creds.empty()) {
        // An empty key header only earns a refusal the user cannot read.
        const std::string why =
            "no API key or token: set CF_API_KEY and CF_API_EMAIL, or CF_API_TOKEN, "
            "or open the dialog from a zone loaded with its key";
        gui::LogLine("curl() building the request failed:", why);
        return {std::nullopt, cloudflare::Failure{cloudflare::Step::Building, why}, 0};
    }
    cloudflare::Client client;
    client.setNotice([](const std::string& line) { gui::LogLine("curl()", cloudflare::Printable(line)); });
    cloudflare::PostResult r;
    switch (action) {
        case RecordAction::Create:
            r = client.CreateRecord(url, body, creds.key, creds.email);
            break;
        case RecordAction::Update:
            r = client.UpdateRecord(url, body, creds.key, creds.email);
            break;
        case RecordAction::Delete:
            r = client.DeleteRecord(url, creds.key, creds.email);
            break;
    }
    if (r.failure) {
        if (r.failure->step == cloudflare::Step::Building) {
            gui::LogLine(failureLine("curl()", *r.failure));
        } else {
            gui::LogLine(oneLine(r.failure->Error));
        }
        return r;
    }
    gui::LogLine("result =", cloudflare::Printable(*r.Body));
    gui::LogLine("curl() END");
    return r;
}

std::string answerText(const cloudflare::PostResult& r) {
    return r.Body ? cloudflare::FormatForDisplay(*r.Body) : std::string();
}

// A record made or changed here joins the zone's list, so it can be picked
// to be changed or deleted in turn. The drop-down has no way to drop or
// rename an entry: a changed record's new text is added, and its old text
// is kept as a former name that picks the record as it is now.
void remember(const Request& rq, RecordAction action, const cloudflare::PostResult& r) {
    const std::optional<cloudflare::RecordEntry> made = answeredRecord(r);
    if (!made) {
        return;
    }
    const std::string text = recordEntryText(*made);
    std::string before;
    bool add = false;
    gui::Node* record = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        RRT& d = CFdialog;
        if (d.cloudflareW != rq.window || d.recordNode == nullptr) {
            return;
        }
        if (action == RecordAction::Update) {
            for (cloudflare::RecordEntry& e : d.Records) {
                if (e.ID == made->ID) {
                    before = recordEntryText(e);
                    e = *made;
                }
            }
            if (d.Picked && d.Picked->ID == made->ID) {
                d.Picked = made;
            }
            if (!before.empty() && before != text) {
                d.Former.emplace_back(before, made->ID);
            }
        } else {
            d.Records.push_back(*made);
        }
        add = std::find(d.Entries.begin(), d.Entries.end(), text) == d.Entries.end();
        if (add) {
            d.Entries.push_back(text);
        }
        record = d.recordNode;
    }
    const std::string shown = currentText(record);
    if (add) {
        record->AddText(text);
    }
    // Adding makes the entry the shown value. A create leaves the form on
    // what it showed; the record just changed shows under its new text.
    if (action == RecordAction::Update && shown == before) {
        record->SetText(text);
    } else if (add) {
        record->SetText(shown);
    }
}

void saveCallback() {
    const std::optional<Request> rq = begin();
    if (!rq) {
        gui::LogLine("Save: the dialog's last request is still running");
        return;
    }
    disable(*rq);
    const auto [url, body] = CreateCurlRR();
    SentRecord sent;
    RecordAction action = RecordAction::Create;
    std::string request;
    {
        const std::lock_guard lock(CFdialogLock);
        sent = {CFdialog.Type, CFdialog.Name, CFdialog.Content};
        action = CFdialog.RecordID.empty() ? RecordAction::Create : RecordAction::Update;
        request = CFdialog.Curl;
    }
    const cloudflare::PostResult r = send(action, url, body, rq->creds);
    remember(*rq, action, r);
    finish(*rq, answerText(r), outcomeLine(action, r, sent), request);
}

void deleteCallback() {
    std::string url;
    std::string ask;
    SentRecord sent;
    gui::Node* outcome = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        RRT& d = CFdialog;
        if (d.busy || !d.Picked) {
            return;
        }
        sent = {d.Picked->Type, d.Picked->Name, d.Picked->Content};
        if (!d.deleteArmed) {
            d.deleteArmed = true;
            ask = oneLine("press Delete again to delete " + sent.type + " " + sent.name);
            d.Outcome = ask;
            d.OutcomeRequest = d.Curl;
            outcome = d.outcomeNode;
        }
        const std::string& base = cloudflareURL();
        url = base.empty() ? std::string() : cloudflare::RecordURL(base, d.ID, d.RecordID);
    }
    if (!ask.empty()) {
        showLatest(outcome, &RRT::Outcome, ask);
        return;
    }
    const std::optional<Request> rq = begin();
    if (!rq) {
        return;
    }
    disable(*rq);
    gui::LogLine("http DELETE url =", url);
    const cloudflare::PostResult r = send(RecordAction::Delete, url, {}, rq->creds);
    const std::string line = outcomeLine(RecordAction::Delete, r, sent);
    bool deleted = line.starts_with("Deleted");
    gui::Node* record = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.deleteArmed = false;
        if (deleted && CFdialog.cloudflareW == rq->window) {
            std::erase_if(CFdialog.Records,
                          [&](const cloudflare::RecordEntry& e) { return e.ID == CFdialog.RecordID; });
            CFdialog.Former.emplace_back(recordEntryText(*CFdialog.Picked), CFdialog.RecordID);
            CFdialog.RecordID.clear();
            CFdialog.Picked.reset();
            record = CFdialog.recordNode;
        } else {
            deleted = false;
        }
    }
    if (deleted && record != nullptr) {
        // The record is gone: Save creates again, as the request now shows.
        record->SetText(newRecordEntry);
        (void)CreateCurlRR();
    }
    finish(*rq, answerText(r), line);
}

// The record an entry of "Record" reads as: a loaded one, or through a
// former text the record it became. gone: the text names a deleted record.
std::optional<cloudflare::RecordEntry> pickedRecord(const RRT& d, const std::string& text, bool& gone) {
    gone = false;
    auto byText = [&](const cloudflare::RecordEntry& e) { return recordEntryText(e) == text; };
    if (auto it = std::find_if(d.Records.begin(), d.Records.end(), byText); it != d.Records.end()) {
        return *it;
    }
    // The latest former use of the text counts.
    for (auto f = d.Former.rbegin(); f != d.Former.rend(); ++f) {
        if (f->first != text) {
            continue;
        }
        auto byID = [&](const cloudflare::RecordEntry& e) { return e.ID == f->second; };
        if (auto it = std::find_if(d.Records.begin(), d.Records.end(), byID); it != d.Records.end()) {
            return *it;
        }
        gone = true;
        break;
    }
    return std::nullopt;
}

namespace {

// Fills the form from the entry shown in "Record" when the fill began.
// Callbacks run on tasks of their own, so two quick picks can fill at the
// same time and the earlier one finish last: a fill stops writing as soon as
// "Record" shows another text, whose own fill (begun after that text was
// shown) writes the form. Returns false when overtaken.
bool fillFromPick(gui::Node* record) {
    const std::string picked = currentText(record);
    std::string expected = picked;
    const auto current = [&] { return currentText(record) == expected; };
    std::optional<cloudflare::RecordEntry> entry;
    bool gone = false;
    gui::Node* type = nullptr;
    gui::Node* name = nullptr;
    gui::Node* value = nullptr;
    gui::Node* proxy = nullptr;
    gui::Node* ttl = nullptr;
    gui::Node* priority = nullptr;
    gui::Node* del = nullptr;
    gui::Node* outcome = nullptr;
    bool busy = false;
    {
        const std::lock_guard lock(CFdialogLock);
        RRT& d = CFdialog;
        if (!current()) {
            return false;
        }
        entry = pickedRecord(d, picked, gone);
        d.Picked = entry;
        d.RecordID = entry ? entry->ID : std::string();
        d.deleteArmed = false;
        type = d.TypeNode;
        name = d.NameNode;
        value = d.ValueNode;
        proxy = d.proxyNode;
        ttl = d.ttlNode;
        priority = d.priorityNode;
        del = d.deleteNode;
        outcome = d.outcomeNode;
        busy = d.busy;
    }
    // Each write only while the pick is still the one shown.
    const auto set = [&](gui::Node* n, const std::string& text) {
        if (!current()) {
            return false;
        }
        n->SetText(text);
        return true;
    };
    if (entry) {
        // A former text shows as the record's text of now.
        if (const std::string now = recordEntryText(*entry); now != picked) {
            if (!set(record, now)) {
                return false;
            }
            expected = now;
        }
        const std::string priorityText =
            entry->Priority && takesPriority(entry->Type) ? std::to_string(*entry->Priority) : std::string();
        if (!set(type, entry->Type) || !set(name, entry->Name) || !set(value, entry->Content) ||
            !set(proxy, entry->Proxied ? "On" : "Off") || !set(ttl, ttlChoiceText(entry->TTL)) ||
            !set(priority, priorityText)) {
            return false;
        }
    } else if (gone) {
        if (!set(record, std::string(newRecordEntry))) {
            return false;
        }
        expected = newRecordEntry;
    }
    if (!current()) {
        return false;
    }
    if (del != nullptr && !busy) {
        entry ? del->Enable() : del->Disable();
    }
    (void)CreateCurlRR();
    if (gone) {
        // Said after the form's request is shown, so this request keeps it.
        const std::string line = oneLine("Already deleted: " + picked);
        {
            const std::lock_guard lock(CFdialogLock);
            CFdialog.Outcome = line;
            CFdialog.OutcomeRequest = CFdialog.Curl;
        }
        showLatest(outcome, &RRT::Outcome, line);
    }
    return true;
}

}  // namespace

// Picking an entry of "Record" fills the form from that record. An
// overtaken fill stops without filling again: by then the later pick's fill
// may be done and the user typing into the form.
void recordPicked() {
    gui::Node* record = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        record = CFdialog.recordNode;
    }
    if (record == nullptr) {
        return;
    }
    if (!fillFromPick(record)) {
        gui::LogLine("recordPicked() overtaken by a later pick:", currentText(record));
    }
}

// A combo box or drop-down of the grid: entries, then the callback, then the
// initial text.
gui::Node* choice(gui::Node* grid, std::string_view label, bool dropdown, std::string_view name,
                  const std::vector<std::string>& entries, std::string_view initial, gui::Node* RRT::*slot,
                  std::function<void()> callback = editCallback) {
    grid->NewLabel(label);
    gui::Node* n = dropdown ? grid->NewDropdown(name) : grid->NewCombobox(name);
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.*slot = n;
    }
    for (const std::string& e : entries) {
        n->AddText(e);
    }
    n->SetCustom(std::move(callback));
    n->SetText(initial);
    return n;
}

gui::Node* fixedLabel(gui::Node* grid, std::string_view label, std::string_view name, std::string_view text,
                      gui::Node* RRT::*slot) {
    grid->NewLabel(label);
    gui::Node* n = grid->NewLabel(name);
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.*slot = n;
    }
    n->SetText(text);
    return n;
}

void build(gui::Node* parent, std::string_view zone, std::string_view zoneID, const Credentials& creds,
           const std::vector<cloudflare::RecordEntry>* records) {
    bool refused = false;
    {
        const std::lock_guard lock(CFdialogLock);
        refused = CFdialog.cloudflareW != nullptr || building;
        if (!refused) {
            building = true;
            editedWhileBuilding = false;
        }
    }
    if (refused) {
        gui::LogLine("createRR() the cloudflare window already exists");
        return;
    }
    const bool tab = records != nullptr;

    gui::Node* window = parent->NewWindow("cloudflare " + std::string(zone) + " API");
    {
        const std::lock_guard lock(CFdialogLock);
        RRT& d = CFdialog;
        d.cloudflareW = window;
        d.ID = std::string(zoneID);
        d.Zone = std::string(zone);
        d.creds = creds;
        d.busy = false;
        d.Records = tab ? *records : std::vector<cloudflare::RecordEntry>{};
        d.RecordID.clear();
        d.Picked.reset();
        d.Entries.clear();
        d.Former.clear();
        d.deleteArmed = false;
        d.Warning.clear();
        d.Curl.clear();
        d.OutcomeRequest.clear();
        d.Outcome.clear();
        d.proxyOffered = true;
        d.priorityOffered = true;
        d.recordNode = d.priorityNode = d.warningNode = d.outcomeNode = d.deleteNode = d.ttlNode = nullptr;
    }
    window->SetCustom([window] {
        gui::LogLine("createRR() don't really exit here");
        const std::lock_guard lock(CFdialogLock);
        // Only this dialog's own close clears it: a repeated close report of
        // an older dialog must not let a second dialog open beside this one.
        if (CFdialog.cloudflareW == window) {
            CFdialog.cloudflareW = nullptr;
        }
    });

    gui::Node* group = window->NewGroup("Create a new DNS Resource Record (rr)");
    gui::Node* grid = group->NewGrid("gridnuts", 2, 3);
    fixedLabel(grid, "zone", "zone", zone, &RRT::zoneNode);
    fixedLabel(grid, "zone ID", "zoneID", zoneID, &RRT::zoneIdNode);
    fixedLabel(grid, creds.emailLabel, "type", creds.email, &RRT::emailNode);
    fixedLabel(grid, creds.keyLabel, "type", maskedKey(creds.key), &RRT::apiNode);
    if (tab) {
        std::vector<std::string> entries{std::string(newRecordEntry)};
        for (const cloudflare::RecordEntry& e : *records) {
            entries.push_back(recordEntryText(e));
        }
        {
            const std::lock_guard lock(CFdialogLock);
            CFdialog.Entries = entries;
        }
        choice(grid, "Record", true, "record", entries, newRecordEntry, &RRT::recordNode, recordPicked);
    }
    choice(grid, "Record Type", false, "type", {"A", "AAAA", "CNAME", "TXT", "MX", "NS"}, "AAAA",
           &RRT::TypeNode);
    choice(grid, "Name (usually the hostname)", false, "name", {"www", "mail", "git", "go", "blog", "ns1"},
           "www", &RRT::NameNode);
    choice(grid, "Cloudflare Proxy", true, "proxy", {"On", "Off"}, "Off", &RRT::proxyNode);
    gui::Node* priority = nullptr;
    if (tab) {
        std::vector<std::string> ttls;
        for (const TTLChoice& c : ttlChoices()) {
            ttls.emplace_back(c.label);
        }
        choice(grid, "TTL", true, "ttl", ttls, ttlChoiceText(defaultTTL), &RRT::ttlNode);
        priority = choice(grid, "Priority (MX)", false, "priority", {"10", "20"}, "", &RRT::priorityNode);
    }
    choice(grid, "Value", false, "value", {"127.0.0.1", std::string(sampleIPv6), std::string(sampleHostname)},
           "127.0.0.1", &RRT::ValueNode)
        ->Expand();
    if (priority != nullptr) {
        // Offered for MX only; the form starts as AAAA.
        priority->Disable();
        const std::lock_guard lock(CFdialogLock);
        CFdialog.priorityOffered = false;
    }

    gui::Node* warning = nullptr;
    if (tab) {
        warning = group->NewLabel("warning");
        warning->SetText("");
    }
    group->NewLabel("curl");
    gui::Node* curlBox = group->NewTextbox("curl");
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.curlNode = curlBox;
        CFdialog.warningNode = warning;
    }
    curlBox->SetCustom(editCallback);
    curlBox->SetText("put the curl text here");

    if (tab) {
        gui::Node* outcome = group->NewLabel("outcome");
        outcome->SetText("");
        const std::lock_guard lock(CFdialogLock);
        CFdialog.outcomeNode = outcome;
    }
    gui::Node* result = group->NewTextbox("result");
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.resultNode = result;
    }
    result->SetText("API response will show here");

    gui::Node* save = group->NewButton("Save", saveCallback);
    // Disabled before edits can see it, so an edit's Enable always comes after.
    save->Disable();
    bool edited = false;
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.saveNode = save;
        edited = editedWhileBuilding;
    }
    if (edited) {
        save->Enable();
    }
    if (tab) {
        gui::Node* del = group->NewButton("Delete", deleteCallback);
        del->Disable();  // until a record is picked
        const std::lock_guard lock(CFdialogLock);
        CFdialog.deleteNode = del;
    }

    group->Pad();
    grid->Pad();
    grid->Expand();

    const std::lock_guard lock(CFdialogLock);
    building = false;
}

// The zone tab's extra state, brought in line with the type chosen.
struct FormChanges {
    std::optional<bool> proxy;     // enable (true) or disable the proxy choice
    std::optional<bool> priority;  // likewise the priority
    std::optional<std::string> warning;
    bool clearOutcome = false;
};

}  // namespace

Credentials dialogCredentials(const std::optional<Credentials>& zone) {
    if (auto env = environmentCredentials()) {
        return *env;
    }
    if (zone && !zone->empty()) {
        return *zone;
    }
    // Nothing anywhere: the labels the environment's variables would have.
    return Credentials{"", "", "shell env $CF_API_EMAIL", "shell env $CF_API_KEY"};
}

void CreateRR(gui::Node* parent, std::string_view zone, std::string_view zoneID,
              const std::optional<Credentials>& zoneCreds) {
    build(parent, zone, zoneID, dialogCredentials(zoneCreds), nullptr);
}

void CreateRR(gui::Node* parent, const DialogZone& zone) {
    build(parent, zone.domain, zone.zoneID, dialogCredentials(zone.creds), &zone.records);
}

std::pair<std::string, std::string> CreateCurlRR() {
    gui::Node* save = nullptr;
    bool busy = false;
    {
        const std::lock_guard lock(CFdialogLock);
        save = CFdialog.saveNode;
        busy = CFdialog.busy;
        if (save == nullptr && building) {
            editedWhileBuilding = true;
        }
    }
    // A running request keeps Save disabled until it ends.
    if (save != nullptr && !busy) {
        save->Enable();
    }

    std::string url;
    std::string body;
    std::string method;
    cloudflare::Formatted pretty;
    std::string curlText;
    gui::Node* curlBox = nullptr;
    gui::Node* proxy = nullptr;
    gui::Node* priority = nullptr;
    gui::Node* warning = nullptr;
    gui::Node* outcome = nullptr;
    FormChanges changes;
    {
        const std::lock_guard lock(CFdialogLock);
        RRT& d = CFdialog;
        if (d.TypeNode != nullptr) {
            d.Type = d.TypeNode->GetText();
        }
        if (d.NameNode != nullptr) {
            d.Name = d.NameNode->GetText();
        }
        if (d.proxyNode != nullptr) {
            d.ProxyS = d.proxyNode->GetText() == "On" ? "true" : "false";
        }
        if (d.ValueNode != nullptr) {
            d.Content = d.ValueNode->GetText();
        }
        const std::string& base = cloudflareURL();
        if (d.ttlNode == nullptr) {
            d.Ttl = "3600";
            url = base.empty() ? std::string() : cloudflare::RecordCreateURL(base, d.ID);
            body = cloudflare::RequestBody(d.Content, d.Name, d.Type, 3600, d.ProxyS == "true");
        } else {
            const std::int64_t ttl = ttlFromText(d.ttlNode->GetText()).value_or(defaultTTL);
            d.Ttl = std::to_string(ttl);
            d.Priority = d.priorityNode == nullptr ? std::string() : d.priorityNode->GetText();
            cloudflare::RecordFields f{d.Content, d.Name, d.Type, ttl, std::nullopt, std::nullopt};
            const bool canProxy = proxiable(d.Type);
            if (canProxy) {
                f.proxied = d.ProxyS == "true";
            }
            if (takesPriority(d.Type)) {
                f.priority = priorityFromText(d.Priority);
            }
            body = cloudflare::RequestBody(f);
            if (!base.empty()) {
                url = d.RecordID.empty() ? cloudflare::RecordCreateURL(base, d.ID)
                                         : cloudflare::RecordURL(base, d.ID, d.RecordID);
            }
            method = d.RecordID.empty() ? "" : "PUT ";
            if (canProxy != d.proxyOffered) {
                d.proxyOffered = canProxy;
                changes.proxy = canProxy;
            }
            if (takesPriority(d.Type) != d.priorityOffered) {
                d.priorityOffered = takesPriority(d.Type);
                changes.priority = d.priorityOffered;
            }
            std::string w = refusalWarning(d.Type, d.Name, d.Content, d.Priority, d.Zone);
            if (w != d.Warning) {
                d.Warning = w;
                changes.warning = std::move(w);
            }
        }
        pretty = cloudflare::formatJSON(body);
        curlText = "URL: " + method + url + "\n" + pretty.Text;
        // An edit that changed the request after a Save or a first Delete
        // press: the outcome no longer describes the form, and Delete asks
        // again. An edit's task that ends only after the Save (with the
        // request the Save sent) changes neither.
        if (d.ttlNode != nullptr && curlText != d.OutcomeRequest) {
            d.deleteArmed = false;
            if (!d.Outcome.empty() && !d.busy) {
                d.Outcome.clear();
                changes.clearOutcome = true;
            }
        }
        d.Curl = curlText;
        curlBox = d.curlNode;
        proxy = d.proxyNode;
        priority = d.priorityNode;
        warning = d.warningNode;
        outcome = d.outcomeNode;
    }

    if (changes.proxy) {
        offerLatest(proxy, &RRT::proxyOffered, *changes.proxy);
    }
    if (changes.priority) {
        offerLatest(priority, &RRT::priorityOffered, *changes.priority);
    }
    if (changes.warning) {
        showLatest(warning, &RRT::Warning, *changes.warning);
    }
    if (changes.clearOutcome) {
        showLatest(outcome, &RRT::Outcome, "");
    }

    gui::LogLine("http PUT url =", url);
    gui::LogLine("http URL =", url);
    gui::LogLine("http PUT data =", pretty.Text);
    showLatest(curlBox, &RRT::Curl, curlText);
    return {url, body};
}

std::string curl(const std::string& url, const std::string& body) {
    Credentials creds;
    {
        const std::lock_guard lock(CFdialogLock);
        creds = CFdialog.creds;
    }
    return answerText(send(RecordAction::Create, url, body, creds));
}

}  // namespace panel
