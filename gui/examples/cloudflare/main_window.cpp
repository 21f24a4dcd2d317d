/*
 * Builds the program's window and connects its buttons and drop-down to the queries and the
 * dialog. Widgets that callbacks need later are published through shared handles such as zonedrop
 * and loadButton. A press of "getZones()" stores the answered zones in the shared zone map and
 * adds their names to the drop-down; picking a name copies that zone's entry into the "Zones"
 * tab's lines, and the load button reads those lines back into a new configT for loadDNS. myGui
 * must be set and the configuration read before the window is built, because the preset button and
 * the drop-down take their contents from the zone map at that moment.
 */
#include "gui/examples/cloudflare/main_window.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloudflare/printable.hpp"
#include "gui/event_loop.hpp"
#include "gui/examples/cloudflare/credentials.hpp"
#include "gui/examples/cloudflare/dialog.hpp"
#include "gui/examples/cloudflare/queries.hpp"
#include "gui/examples/cloudflare/records_view.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/examples/cloudflare/zones.hpp"
#include "gui/log/log.hpp"
#include "gui/log/stdout.hpp"

namespace panel {

namespace {

constexpr std::string_view configHelp =
    "If you have an API key with access to list all of /n your zone files, enter it here. \n"
    " \n"
    " Alternatively, you can set the enviroment variables: \n"
    " env $CF_API_KEY \n"
    " env $CF_API_EMAIL\n";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// Runs a button's request with the button disabled, and refuses a press
// while the last one still runs, so one press is one request.
class OneAtATime {
public:
    // Runs the request on the calling task and returns when it is done, so callers may pass
    // lambdas that capture their locals by reference. A null button is accepted: the request still
    // runs, with nothing to disable.
    void run(gui::Node* button, const std::function<void()>& request) {
        // exchange sets the flag and returns its old value in one step, so of two presses arriving
        // together one reads false and runs while the other reads true and leaves. A separate load
        // and store would let both through.
        if (running_.exchange(true)) {
            gui::LogLine(button == nullptr ? "" : button->Name(), "is still running: press ignored");
            return;
        }
        if (button != nullptr) {
            button->Disable();
        }
        request();
        if (button != nullptr) {
            button->Enable();
        }
        // Cleared last, after the button is enabled again: a press that lands between the two
        // still counts as overlapping and is ignored with the log line.
        running_ = false;
    }

private:
    std::atomic<bool> running_{false};
};

// Never destroyed: a callback may still run while the process ends.
OneAtATime& zonesRequest() {
    static auto* const r = new OneAtATime;
    return *r;
}
// A guard of its own, so a running zone query does not block loading a zone's records, nor the
// other way round.
OneAtATime& loadRequest() {
    static auto* const r = new OneAtATime;
    return *r;
}

// The preset zone: the configuration file's first entry when it has one.
struct Preset {
    std::string domain{presetDomain};
    std::string zoneID{presetZoneID};
    std::optional<Credentials> creds;
};

// The preset constants stand unless the zone map's first domain is marked as coming from the
// configuration file. A file entry without a key still replaces domain and zone ID but leaves
// creds empty.
Preset presetZone() {
    Preset p;
    const std::string first = config().firstDomain();
    if (first.empty()) {
        return p;
    }
    if (const auto c = config().find(first); c && c->fromConfigFile) {
        p.domain = c->domain;
        p.zoneID = c->zoneID;
        if (!c->auth.empty()) {
            p.creds = zoneCredentials(c->auth, c->email, Source::ConfigFile);
        }
    }
    return p;
}

// Does nothing while the handle is null, so callers need not know whether the widget has been
// built yet.
void setText(const std::atomic<gui::Node*>& handle, std::string_view text) {
    if (gui::Node* n = handle.load()) {
        n->SetText(text);
    }
}

}  // namespace

void makeCloudflareWindow() {
    gui::LogLine("buttonWindow() START");
    gui::Node* window = myGui.load()->NewWindow(title);
    window->SetText(title);
    mainWindow = window;

    // The tabs are made in this order, so the "getZones()" button exists before zonedrop is set;
    // getZones() therefore checks that handle for null.
    makeConfigTab(window);

    gui::Node* tab = window->NewTab("Zones");
    gui::Node* vbox = tab->NewBox("vBox", false);
    gui::Node* zones = vbox->NewGroup("zones");

    gui::Node* drop = zones->NewDropdown("zone");
    zonedrop = drop;
    drop->AddText(firstSampleDomain);
    for (const std::string& domain : config().domains()) {
        drop->AddText(domain);
    }
    drop->AddText(lastSampleDomain);
    // Attached after the list is filled, so the callback is not in place while the names are being
    // added.
    drop->SetCustom(zoneDropdownChanged);

    gui::Node* data = zones->NewGroup("data");
    more = data;
    showCloudflareCredentials(data);

    makeDebugTab(window);
}

void makeConfigTab(gui::Node* window) {
    gui::Node* tabBox = window->NewTab("Get Zones");
    gui::Node* vbox = tabBox->NewBox("vBox", false);
    gui::Node* group = vbox->NewGroup("Cloudflare API Config");

    group->NewLabel(configHelp);

    gui::Node* grid = group->NewGrid("credsGrid", 2, 4);
    grid->NewLabel("Auth Key");
    gui::Node* key = grid->NewPasswordEntry("CF_API_KEY");
    // A token from the environment goes where the key goes, with no address.
    const std::optional<Credentials> fromEnv = environmentCredentials();
    key->SetText(fromEnv ? fromEnv->key : std::string());
    grid->NewLabel("Email");
    gui::Node* email = grid->NewEntryLine("CF_API_EMAIL");
    // With no usable credentials in the environment, an address set there on its own is still
    // shown. With credentials, their own email is used, which is empty for a token.
    email->SetText(fromEnv ? fromEnv->email : env("CF_API_EMAIL"));
    grid->NewLabel("Cloudflare API");
    grid->NewLabel(cloudflareURL());
    grid->Pad();

    // The callback needs the button's own node, which is known once NewButton has returned. It
    // therefore captures this shared cell, filled by the assignment below; a press before that
    // reads null, which run() accepts.
    auto self = std::make_shared<std::atomic<gui::Node*>>(nullptr);
    *self = vbox->NewButton("getZones()", [key, email, self] {
        gui::LogLine("getZones()");
        zonesRequest().run(self->load(), [&] { (void)getZones(key->GetText(), email->GetText()); });
    });
    // Taken once and captured by value: the label and the dialog keep this zone even when the zone
    // map changes later.
    const Preset preset = presetZone();
    vbox->NewButton("cloudflare " + preset.domain,
                    [preset] { CreateRR(myGui.load(), preset.domain, preset.zoneID, preset.creds); });

    tabBox->Pad();
    tabBox->Margin();
    vbox->Pad();
    vbox->Margin();
    group->Pad();
    group->Margin();
}

void showCloudflareCredentials(gui::Node* box) {
    gui::Node* grid = box->NewGrid("credsGrid", 2, 4);
    grid->NewLabel("Domain");
    domainWidget = grid->NewEntryLine("CF_API_DOMAIN");
    grid->NewLabel("Zone ID");
    zoneWidget = grid->NewEntryLine("CF_API_ZONEID");
    grid->NewLabel("Auth Key");
    authWidget = grid->NewPasswordEntry("CF_API_KEY");
    grid->NewLabel("Email");
    emailWidget = grid->NewEntryLine("CF_API_EMAIL");
    grid->NewLabel("Cloudflare API");
    grid->NewLabel(cloudflareURL());
    grid->Pad();

    loadButton = box->NewButton("Load Cloudflare DNS zonefile", [] {
        // A new configT for each press, filled from the entry lines and not from the zone map, so
        // what the user typed over is what gets loaded. Sharing ownership lets loadDNS keep it
        // beyond this callback.
        auto c = std::make_shared<configT>();
        c->domain = currentText(domainWidget.load());
        c->zoneID = currentText(zoneWidget.load());
        c->auth = currentText(authWidget.load());
        c->email = currentText(emailWidget.load());
        // The labels of the tab's dialog name the file only when the entries
        // still hold what the file gave this domain.
        const auto known = config().find(c->domain);
        // Changing any one of the three counts: a file zone whose email was edited in the tab
        // gives false, although its domain is still in the map.
        c->fromConfigFile = known && known->fromConfigFile && known->zoneID == c->zoneID &&
                            known->auth == c->auth && known->email == c->email;
        loadRequest().run(loadButton.load(), [&] { loadDNS(c); });
    });
}

void makeDebugTab(gui::Node* window) {
    gui::Node* tab = window->NewTab("debug");
    gui::Node* group = tab->NewGroup("debug");

    group->NewButton("Load 'konsel'", [] {
        // ESC ]0; up to BEL is the terminal sequence that sets the window title, here to title
        // followed by "blah ".
        std::string seq = "\x1b]0;";
        seq += title;
        seq += "blah \x07\n";
        gui::WriteStdout(seq);
        myGui.load()->LoadToolkit("konsel");
    });
    group->NewButton("Load 'vistrel'", [] { myGui.load()->LoadToolkit("vistrel"); });
    group->NewButton("gui.DebugWindow()", [] { gui::DebugWindow(); });
    group->NewButton("List all Widgets", [] { gui::ListChildren(myGui.load(), true); });
    group->NewButton("Dump all Widgets", [] { gui::Dump(myGui.load()); });
}

// Both outcomes write all four entry lines, so the key and zone ID of the previously picked zone
// cannot stay beside a new domain.
void zoneDropdownChanged() {
    gui::Node* drop = zonedrop.load();
    const std::string domain = currentText(drop);
    gui::LogLine("custom dropdown() zone (domain name) =", drop == nullptr ? "" : drop->Name(),
                 cloudflare::Printable(domain));
    if (const auto c = config().find(domain)) {
        gui::LogLine("custom dropdown() a =", cloudflare::Printable(c->domain),
                     cloudflare::Printable(c->zoneID), maskedKey(c->auth), cloudflare::Printable(c->email));
        setText(domainWidget, c->domain);
        setText(zoneWidget, c->zoneID);
        setText(authWidget, c->auth);
        setText(emailWidget, c->email);
        return;
    }
    gui::LogLine("custom dropdown() config[domain] = nil for domain =", cloudflare::Printable(domain));
    // A name without a zone map entry, such as a sample domain, still goes into the domain line;
    // the other three are emptied for the user to fill in.
    setText(domainWidget, domain);
    setText(zoneWidget, "");
    setText(authWidget, "");
    setText(emailWidget, "");
}

}  // namespace panel
