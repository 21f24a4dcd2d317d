// The control panel for DNS zones hosted at Cloudflare.
//
//   brel-cloudflare [--foo FOO] [--bar] [--user USER] [--demo] [--gui GUI]
//                   [--gui-debug] [--gui-verbose] [--log LOG]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cloudflare/endpoint.hpp"
#include "gui/examples/cloudflare/argv.hpp"
#include "gui/examples/cloudflare/config_file.hpp"
#include "gui/examples/cloudflare/main_window.hpp"
#include "gui/examples/cloudflare/process_guard.hpp"
#include "gui/examples/cloudflare/settings.hpp"
#include "gui/examples/cloudflare/widgets.hpp"
#include "gui/examples/cloudflare/zones.hpp"
#include "gui/gui.hpp"

int main(int argc, char** argv) {
    // First: the environment may already hold a key.
    for (const std::string& line : panel::guardProcess()) {
        gui::LogLine(line);
    }

    panel::Args args;
    const panel::ParseOutcome parsed = panel::parseArgs(argc, argv, args);
    if (parsed.status) {
        std::fwrite(parsed.output.data(), 1, parsed.output.size(), stdout);
        std::fflush(stdout);
        std::fflush(stderr);
        std::quick_exit(*parsed.status);
    }

    gui::WriteStdout(args.Foo + ' ' + (args.Bar ? "true" : "false") + ' ' + args.User + '\n');

    if (args.GuiArg.GuiVerbose) {
        gui::SetDebug(true);
    }
    if (!args.GuiArg.Gui.empty()) {
        gui::GuiArg.Gui = args.GuiArg.Gui;
    }
    gui::log(true, "INIT() args.GuiArg.Gui =", gui::GuiArg.Gui);

    const cloudflare::Endpoint endpoint = cloudflare::EndpointFromEnvironment();
    if (!endpoint.ok()) {
        gui::LogLine(endpoint.Refusal);
    }
    panel::setCloudflareURL(endpoint.cloudflareURL);

    (void)panel::config();  // the empty zone map
    panel::readConfig();
    panel::myGui = gui::me.rootNode->Default();
    panel::makeCloudflareWindow();
    if (args.GuiArg.GuiDebug) {
        gui::DebugWindow();
    }
    gui::Watchdog();
}
