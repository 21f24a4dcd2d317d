#include "gui/examples/cloudflare/main_window.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cloudflare/printable.hpp"
#include "gui/event_loop.hpp"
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
    key->SetText(env("CF_API_KEY"));
    grid->NewLabel("Email");
    gui::Node* email = grid->NewEntryLine("CF_API_EMAIL");
    email->SetText(env("CF_API_EMAIL"));
    grid->NewLabel("Cloudflare API");
    grid->NewLabel(cloudflareURL());
    grid->Pad();

    vbox->NewButton("getZones()", [key, email] {
        gui::LogLine("getZones()");
        (void)getZones(key->GetText(), email->GetText());
    });
    vbox->NewButton("cloudflare " + std::string(presetDomain),
                    [] { CreateRR(myGui.load(), presetDomain, presetZoneID); });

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
        auto c = std::make_shared<configT>();
        c->domain = currentText(domainWidget.load());
        c->zoneID = currentText(zoneWidget.load());
        c->auth = currentText(authWidget.load());
        c->email = currentText(emailWidget.load());
        loadDNS(c);
    });
}

void makeDebugTab(gui::Node* window) {
    gui::Node* tab = window->NewTab("debug");
    gui::Node* group = tab->NewGroup("debug");

    group->NewButton("Load 'konsel'", [] {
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

void zoneDropdownChanged() {
    gui::Node* drop = zonedrop.load();
    const std::string domain = currentText(drop);
    gui::LogLine("custom dropdown() zone (domain name) =", drop == nullptr ? "" : drop->Name,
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
    setText(domainWidget, domain);
    setText(zoneWidget, "");
    setText(authWidget, "");
    setText(emailWidget, "");
}

}  // namespace panel
