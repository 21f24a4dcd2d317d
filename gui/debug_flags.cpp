// The debug flags view: one check box per log switch, and the buttons that
// list them or set them all.
#include <array>

#include "gui/debug.hpp"
#include "gui/debug_internal.hpp"
#include "gui/flags.hpp"
#include "gui/log/log.hpp"

namespace gui {

void DebugFlags(Node* n, bool makeWindow) {
    Node* box = detail::debugContainer(n, makeWindow, "Debug Flags", "Flags");
    if (box == nullptr) {
        return;
    }
    Node* show = box->NewGroup("Show");
    show->NewButton("Dump Flags", [] { ShowDebugValues(); });
    show->NewButton("All On", [] { SetDebug(true); });
    show->NewButton("All Off", [] { SetDebug(false); });

    // Cells are added in pairs, a check box and then its help label, so the order of the calls
    // below must stay in step.
    Node* grid = box->NewGroup("List")->NewGrid("flags grid", 2, 2);

    Node* gui = grid->NewCheckbox("debug Gui");
    gui->SetCustom([gui] {
        const bool b = gui->Checked();
        // Stored before the log call, which is given the same switch and so sees the new state.
        debugGui.store(b);
        log(debugGui, "Custom() n.widget =", gui->Name(), b);
    });
    grid->NewLabel("like verbose=1");

    // The box member names the check box, help fills the label beside it, and flag is the name
    // handed to SetFlag().
    struct Row {
        const char* box;
        const char* help;
        const char* flag;
    };
    static constexpr std::array<Row, 7> rows{{
        {"debug Error", "(bad things. default=true)", "Error"},
        {"debug Change", "keyboard and mouse events", "Change"},
        {"debug Dump", "show lots of output", "Dump"},
        {"debug Tabs", "tabs and windows", "Tabs"},
        {"debug Node", "the binary tree)", "Node"},
        {"debug Plugin", "plugin interaction)", "Plugin"},
        {"debug Toolkit", "the plugin internals)", "Toolkit"},
    }};
    for (const Row& r : rows) {
        Node* check = grid->NewCheckbox(r.box);
        // The flag is copied as a pointer to a string literal, which lasts as long as the program.
        // The callback reads the check box afresh at each change.
        check->SetCustom([check, flag = r.flag] { SetFlag(flag, check->Checked()); });
        grid->NewLabel(r.help);
    }
}

}  // namespace gui
