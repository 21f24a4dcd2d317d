#include "gui/examples/cloudflare/dialog.hpp"

#include <cstdlib>

#include "cloudflare/body.hpp"
#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/printable.hpp"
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

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

void editCallback() { (void)CreateCurlRR(); }

void saveCallback() {
    const auto [url, body] = CreateCurlRR();
    const std::string answer = curl(url, body);
    gui::Node* result = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        result = CFdialog.resultNode;
    }
    if (result != nullptr) {
        result->SetText(answer);
    }
}

// A combo box or drop-down of the grid: entries, then the callback, then the
// initial text.
gui::Node* choice(gui::Node* grid, std::string_view label, bool dropdown, std::string_view name,
                  std::initializer_list<std::string_view> entries, std::string_view initial,
                  gui::Node* RRT::*slot) {
    grid->NewLabel(label);
    gui::Node* n = dropdown ? grid->NewDropdown(name) : grid->NewCombobox(name);
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.*slot = n;
    }
    for (std::string_view e : entries) {
        n->AddText(e);
    }
    n->SetCustom(editCallback);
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

}  // namespace

void CreateRR(gui::Node* parent, std::string_view zone, std::string_view zoneID) {
    bool refused = false;
    {
        const std::lock_guard lock(CFdialogLock);
        refused = CFdialog.cloudflareW != nullptr || building;
        if (!refused) {
            building = true;
        }
    }
    if (refused) {
        gui::LogLine("createRR() the cloudflare window already exists");
        return;
    }

    gui::Node* window = parent->NewWindow("cloudflare " + std::string(zone) + " API");
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.cloudflareW = window;
        CFdialog.ID = std::string(zoneID);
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
    fixedLabel(grid, "shell env $CF_API_EMAIL", "type", env("CF_API_EMAIL"), &RRT::emailNode);
    fixedLabel(grid, "shell env $CF_API_KEY", "type", maskedKey(env("CF_API_KEY")), &RRT::apiNode);
    choice(grid, "Record Type", false, "type", {"A", "AAAA", "CNAME", "TXT", "MX", "NS"}, "AAAA",
           &RRT::TypeNode);
    choice(grid, "Name (usually the hostname)", false, "name", {"www", "mail", "git", "go", "blog", "ns1"},
           "www", &RRT::NameNode);
    choice(grid, "Cloudflare Proxy", true, "proxy", {"On", "Off"}, "Off", &RRT::proxyNode);
    choice(grid, "Value", false, "value", {"127.0.0.1", sampleIPv6, sampleHostname}, "127.0.0.1",
           &RRT::ValueNode)
        ->Expand();

    group->NewLabel("curl");
    gui::Node* curlBox = group->NewTextbox("curl");
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.curlNode = curlBox;
    }
    curlBox->SetCustom(editCallback);
    curlBox->SetText("put the curl text here");

    gui::Node* result = group->NewTextbox("result");
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.resultNode = result;
    }
    result->SetText("API response will show here");

    gui::Node* save = group->NewButton("Save", saveCallback);
    {
        const std::lock_guard lock(CFdialogLock);
        CFdialog.saveNode = save;
    }
    save->Disable();

    group->Pad();
    grid->Pad();
    grid->Expand();

    const std::lock_guard lock(CFdialogLock);
    building = false;
}

std::pair<std::string, std::string> CreateCurlRR() {
    gui::Node* save = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        save = CFdialog.saveNode;
    }
    if (save != nullptr) {
        save->Enable();
    }

    std::string url;
    std::string body;
    gui::Node* curlBox = nullptr;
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
        d.Ttl = "3600";
        const std::string& base = cloudflareURL();
        url = base.empty() ? std::string() : cloudflare::RecordCreateURL(base, d.ID);
        body = cloudflare::RequestBody(d.Content, d.Name, d.Type, 3600, d.ProxyS == "true");
        curlBox = d.curlNode;
    }

    gui::LogLine("http PUT url =", url);
    const cloudflare::Formatted pretty = cloudflare::formatJSON(body);
    gui::LogLine("http URL =", url);
    gui::LogLine("http PUT data =", pretty.Text);
    if (curlBox != nullptr) {
        curlBox->SetText("URL: " + url + "\n" + pretty.Text);
    }
    return {url, body};
}

std::string curl(const std::string& url, const std::string& body) {
    const std::string key = env("CF_API_KEY");
    gui::Node* emailLabel = nullptr;
    {
        const std::lock_guard lock(CFdialogLock);
        emailLabel = CFdialog.emailNode;
    }
    const std::string email = currentText(emailLabel);

    gui::LogLine("curl() START");
    if (url.empty()) {
        gui::LogLine(noEndpointLine("curl()"));
        return {};
    }
    cloudflare::Client client;
    client.setNotice([](const std::string& line) { gui::LogLine("curl()", cloudflare::Printable(line)); });
    const cloudflare::PostResult r = client.CreateRecord(url, body, key, email);
    if (r.failure) {
        if (r.failure->step == cloudflare::Step::Building) {
            gui::LogLine(failureLine("curl()", *r.failure));
        } else {
            gui::LogLine(oneLine(r.failure->Error));
        }
        return {};
    }
    gui::LogLine("result =", cloudflare::Printable(*r.Body));
    gui::LogLine("curl() END");
    return cloudflare::FormatForDisplay(*r.Body);
}

}  // namespace panel
