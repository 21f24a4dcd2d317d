// The create-record dialog: its state, the request it shows while the user
// edits, and sending it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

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
    gui::Node* ttlNode = nullptr;  // no widget is ever stored here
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
    std::string Ttl;  // always "3600"
};

// The dialog's one state record. Edits, saves, the close and new openings
// run on tasks of their own, so every access holds CFdialogLock; it is never
// held while a widget changes (that sends records to the toolkits).
extern RRT CFdialog;
extern std::mutex CFdialogLock;

// Opens the dialog for the zone unless one is open (or being built), which
// prints the "already exists" line instead.
void CreateRR(gui::Node* parent, std::string_view zone, std::string_view zoneID);

// Copies the dialog's widgets into CFdialog, shows the request in the "curl"
// box, enables "Save"; returns the URL and the one-line body.
std::pair<std::string, std::string> CreateCurlRR();

// POSTs body to url with CF_API_KEY and the dialog's e-mail address; returns
// the answer re-indented, or empty text on any failure.
std::string curl(const std::string& url, const std::string& body);

}  // namespace panel
