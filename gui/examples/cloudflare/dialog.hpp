// The create-record dialog: its state, the request it shows while the user
// edits, and sending it.
//
// Two forms share it. The preset button's dialog has the eight rows, the
// request and the answer box and nothing else. A zone tab's "New record"
// opens it for that zone with more: a "Record" drop-down of the zone's
// loaded records (picking one makes Save an update and offers Delete), a TTL
// choice, a priority for MX, a line naming what the API would refuse, and a
// line saying what the last Save or Delete did.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloudflare/records.hpp"
#include "gui/examples/cloudflare/credentials.hpp"
#include "gui/node.hpp"

namespace panel {

// The state of a create-record dialog; also made per row by the records view.
struct RRT {
    gui::Node* cloudflareW = nullptr;  // the dialog's window; null while none is open
    gui::Node* cloudflareB = nullptr;  // the opener button; nothing stores one
    gui::Node* TypeNode = nullptr;
    gui::Node* NameNode = nullptr;
    gui::Node* ValueNode = nullptr;
    gui::Node* proxyNode = nullptr;
    gui::Node* ttlNode = nullptr;  // the zone tab's TTL choice; none in the preset dialog
    gui::Node* curlNode = nullptr;
    gui::Node* resultNode = nullptr;
    gui::Node* saveNode = nullptr;
    gui::Node* zoneNode = nullptr;
    gui::Node* zoneIdNode = nullptr;
    gui::Node* apiNode = nullptr;
    gui::Node* emailNode = nullptr;
    std::string ID;  // the zone the record goes into
    std::string Type;
    std::string Name;
    std::string Content;
    std::string ProxyS;  // "true" or "false"
    bool Proxied = false;
    bool Proxiable = false;
    std::string Ttl;  // "3600" in the preset dialog; the chosen seconds in a zone tab's

    // The zone tab's dialog only (null or empty in the preset dialog).
    gui::Node* recordNode = nullptr;    // "Record": "new record" or a loaded record
    gui::Node* priorityNode = nullptr;  // MX priority
    gui::Node* warningNode = nullptr;   // what the API would refuse
    gui::Node* outcomeNode = nullptr;   // what the last Save or Delete did
    gui::Node* deleteNode = nullptr;
    std::string Zone;                               // the zone's name, for the warning
    std::string Priority;                           // as typed
    std::string RecordID;                           // the record Save changes; empty: Save creates one
    std::vector<cloudflare::RecordEntry> Records;   // the zone's records as loaded
    std::optional<cloudflare::RecordEntry> Picked;  // the record RecordID names
    std::string Curl;                               // the request as last shown in curlNode
    std::string Warning;                            // the warning line as last shown
    std::string OutcomeRequest;                     // the request shown when Outcome was set
    std::string Outcome;                            // the outcome line as last shown
    bool proxyOffered = true;                       // proxyNode enabled
    bool priorityOffered = true;                    // priorityNode enabled
    bool deleteArmed = false;                       // Delete pressed once; the next press sends

    // The "Record" drop-down only grows: every text it offers, and for the
    // texts that no longer read as a record, the record each was (changed
    // since, or deleted: an ID no longer in Records).
    std::vector<std::string> Entries;
    std::vector<std::pair<std::string, std::string>> Former;  // text, record ID

    // Both forms.
    Credentials creds;  // what Save and Delete send; resolved when the dialog opens
    bool busy = false;  // a Save or Delete of this dialog is running
};

// The dialog's one state record. Edits, saves, the close and new openings
// run on tasks of their own, so every access holds CFdialogLock; it is never
// held while a widget changes (that sends records to the toolkits).
extern RRT CFdialog;
extern std::mutex CFdialogLock;

// The credentials a dialog sends: the environment's when it has any, else
// the zone's (none: nothing is sent).
Credentials dialogCredentials(const std::optional<Credentials>& zone);

// The preset dialog for the zone unless one is open (or being built), which
// prints the "already exists" line instead. zoneCreds: the zone's own
// credentials, used when the environment has none.
void CreateRR(gui::Node* parent, std::string_view zone, std::string_view zoneID,
              const std::optional<Credentials>& zoneCreds = std::nullopt);

// What a zone tab hands its dialog.
struct DialogZone {
    std::string domain;
    std::string zoneID;
    std::optional<Credentials> creds;
    std::vector<cloudflare::RecordEntry> records;
};

// A zone tab's dialog, with the same one-at-a-time rule.
void CreateRR(gui::Node* parent, const DialogZone& zone);

// Copies the dialog's widgets into CFdialog, shows the request in the "curl"
// box, enables "Save"; returns the URL and the one-line body.
std::pair<std::string, std::string> CreateCurlRR();

// POSTs body to url with the dialog's credentials; returns the answer
// re-indented, or empty text on any failure.
std::string curl(const std::string& url, const std::string& body);

}  // namespace panel
