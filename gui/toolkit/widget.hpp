// The record and enumerations the library and the toolkit plug-ins exchange.
//
// Plug-ins are compiled against this header set only. The numbering of both
// enumerations and the order of the Action fields are shared with every
// plug-in ever built: never reorder or renumber, only append.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

enum class WidgetType : std::int64_t {
    Unknown = 0,
    Root = 1,
    Flag = 2,
    Window = 3,
    Tab = 4,
    Frame = 5,
    Grid = 6,
    Group = 7,
    Box = 8,
    Button = 9,
    Checkbox = 10,
    Dropdown = 11,
    Combobox = 12,
    Label = 13,
    Textbox = 14,
    Slider = 15,
    Spinner = 16,
    Separator = 17,
    Image = 18,
    Area = 19,
    Form = 20,
    Font = 21,
    Color = 22,
    Dialog = 23,
    Stdout = 24,
};

enum class ActionType : std::int64_t {
    Add = 0,
    Delete = 1,
    Get = 2,
    Set = 3,
    GetText = 4,
    SetText = 5,
    AddText = 6,
    Show = 7,
    Hide = 8,
    Enable = 9,
    Disable = 10,
    Margin = 11,
    Unmargin = 12,
    Pad = 13,
    Unpad = 14,
    Append = 15,
    Move = 16,
    Dump = 17,
    User = 18,
    InitToolkit = 19,
    CloseToolkit = 20,
    UserQuit = 21,
    EnableDebug = 22,
};

// [thread-safe] Names as printed in log lines. Values without a name print as an error text;
// the kinds from User on have no printable name by design, although they are
// valid kinds on the queues.
inline std::string_view String(WidgetType t) {
    static constexpr std::string_view names[] = {
        "Unknown", "Root",     "Flag",     "Window",   "Tab",   "Frame",   "Grid",   "Group",   "Box",
        "Button",  "Checkbox", "Dropdown", "Combobox", "Label", "Textbox", "Slider", "Spinner", "Separator",
        "Image",   "Area",     "Form",     "Font",     "Color", "Dialog",  "Stdout",
    };
    const auto v = static_cast<std::int64_t>(t);
    if (v < 0 || v >= static_cast<std::int64_t>(std::size(names))) {
        return "WidgetType.String() Error";
    }
    return names[v];
}

inline std::string_view String(ActionType t) {
    static constexpr std::string_view names[] = {
        "Add",    "Delete",  "Get",    "Set",      "GetText", "SetText", "AddText", "Show", "Hide",
        "Enable", "Disable", "Margin", "Unmargin", "Pad",     "Unpad",   "Append",  "Move", "Dump",
    };
    const auto v = static_cast<std::int64_t>(t);
    if (v < 0 || v >= static_cast<std::int64_t>(std::size(names))) {
        return "ActionType.String() Error";
    }
    return names[v];
}

// One change to the widget tree (library to plug-in) or one user event
// (plug-in to library). Travels by value; each plug-in gets its own copy, so
// no thread ever shares one.
struct Action {
    gui::ActionType ActionType = gui::ActionType::Add;
    gui::WidgetType WidgetType = gui::WidgetType::Unknown;
    std::int64_t WidgetId = 0;
    std::int64_t ParentId = 0;  // 0 for the root and for records that name no widget
    std::string Text;
    std::string Name;
    bool B = false;        // check box state, box orientation (true = horizontal), flag value
    std::int64_t I = 0;    // slider and spinner value
    std::string S;         // text value; a flag's name on flag records
    std::int64_t X = 0;    // range low end; 1 for a single-line entry
    std::int64_t Y = 0;    // range high end
    std::int64_t W = 0;    // never set by the library
    std::int64_t H = 0;    // never set by the library
    std::int64_t AtW = 0;  // cell column in the parent
    std::int64_t AtH = 0;  // cell row in the parent
    bool Margin = false;   // never set by the library
    bool Expand = false;   // true only on the Pad sent by Expand()
    std::any A;            // never set by the library
    // Appended after the original fields: the widget is a password entry.
    // A plug-in shows its value masked and never writes it anywhere in clear.
    bool Password = false;
};

GUI_ABI_NAMESPACE_END
}  // namespace gui
