// Setting the log switches by name, and forwarding each name to the plug-ins.
#include "gui/flags.hpp"

#include <string>

#include "gui/log/log.hpp"
#include "gui/node.hpp"

namespace gui {

void SetFlag(std::string_view name, bool value) {
    struct Named {
        std::string_view name;
        std::atomic<bool>* flag;
    };
    // A null flag marks a name that is known but has no switch here, so "Toolkit" and "Show" are
    // only forwarded.
    const Named table[] = {
        {"Tabs", &debugTabs},     {"Node", &debugNode},     {"Dump", &debugDump},
        {"Error", &debugError},   {"Change", &debugChange}, {"Flags", &debugFlags},
        {"Plugin", &debugPlugin}, {"Toolkit", nullptr},     {"Show", nullptr},
    };
    bool known = false;
    for (const auto& entry : table) {
        if (entry.name == name) {
            known = true;
            if (entry.flag != nullptr) {
                entry.flag->store(value);
            }
            break;
        }
    }
    // An unknown name is reported only while debugGui is on, and the record below is still sent.
    if (!known) {
        log(debugGui, "Can't set unknown flag", name);
    }
    Action a;
    a.ActionType = ActionType::Set;
    a.WidgetType = WidgetType::Flag;
    a.S = name;
    a.B = value;
    sendAction(a);
}

void SetDebug(bool value) {
    // Stored directly because, apart from debugTabs, none of these has an entry in SetFlag's
    // table.
    for (auto* flag : {&debugGui, &debugTabs, &logNow, &logInfo, &logWarn, &logError, &logVerbose}) {
        flag->store(value);
    }
    // Each name goes through SetFlag, so one call sends eight separate records to the plug-ins.
    for (const char* name : {"Node", "Tabs", "Dump", "Flags", "Plugin", "Change", "Error", "Toolkit"}) {
        SetFlag(name, value);
    }
}

void ShowDebugValues() {
    log(true, "Debug        =", debugGui);
    log(true, "DebugError   =", debugError);
    log(true, "DebugChange  =", debugChange);
    log(true, "DebugDump    =", debugDump);
    log(true, "DebugTabs    =", debugTabs);
    log(true, "DebugPlugin  =", debugPlugin);
    log(true, "DebugNode    =", debugNode);
    // "Show" has a null flag in the table, so this changes no switch and only sends the record.
    SetFlag("Show", true);
}

}  // namespace gui
