#include "gui/examples/cloudflare/records_view.hpp"

#include <string>

#include "cloudflare/printable.hpp"
#include "gui/examples/cloudflare/dialog.hpp"
#include "gui/examples/cloudflare/queries.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/log/log.hpp"

namespace panel {

std::string ttlText(std::int64_t ttl) { return ttl == 1 ? "Auto" : std::to_string(ttl); }

void loadDNS(const std::shared_ptr<const configT>& c) {
    gui::LogLine("adding DNS record", cloudflare::Printable(c->domain));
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

    if (const auto records = getZonefile(*c)) {
        for (const cloudflare::RecordEntry& entry : records->Result) {
            auto rr = std::make_shared<RRT>();
            rr->ID = entry.ID;
            rr->Type = entry.Type;
            rr->Name = entry.Name;
            rr->Content = entry.Content;
            rr->Proxied = entry.Proxied;
            rr->Proxiable = entry.Proxiable;

            grid->NewLabel(entry.Type);
            grid->NewLabel(entry.Name);
            grid->NewLabel("proxy")->SetText(entry.Proxied ? "On" : "Off");
            grid->NewLabel(ttlText(entry.TTL));
            grid->NewLabel("Value")->SetText(entry.Content);
            gui::Node* load = grid->NewButton("Load", nullptr);
            load->SetCustom(
                [rr] { gui::LogLine("save stuff to cloudflare for " + cloudflare::Printable(rr->ID)); });
        }
    }
    grid->Pad();
}

}  // namespace panel
