// The gallery: one widget of every kind the library creates, every event
// logged. The test bed for the loader and the toolkits, and a quick way to see
// what a toolkit draws.
//
//   gallery [--gui NAME]
#include <CLI/CLI.hpp>
#include <string>

#include "gui/cli_options.hpp"
#include "gui/examples/gallery/gallery.hpp"
#include "gui/gui.hpp"

int main(int argc, char** argv) {
    CLI::App app{"One widget of every kind, every event logged.", "gallery"};
    gui::GuiArgs args;
    gui::addOptions(app, args);
    CLI11_PARSE(app, argc, argv);

    if (!args.Gui.empty()) {
        gui::GuiArg.Gui = args.Gui;
    }
    gui::log(true, "INIT() args.GuiArg.Gui =", gui::GuiArg.Gui);
    gui::Node* root = gui::me.rootNode->Default();
    gallery::build(root);
    gui::Watchdog();
}
