/*
 * Turns gui records and mirror nodes into JSON. A record can take two routes: recordJson() builds
 * an ordered value, while appendRecordLine() writes the same text straight into a string, so keys,
 * order and masking have to stay equal in both. Nodes go through nodeJson(), which treeJson()
 * calls for each element of a list. Text comes from line(), which the direct route also falls back
 * on for strings it cannot copy as they are. Nothing here keeps state between calls.
 */
#include "json.hpp"

#include <charconv>

#include "gui/toolkit/mask.hpp"

namespace nocui {

using nlohmann::ordered_json;

// The name String() gives for -1 is taken as its answer for kinds it does not know. A kind that
// yields that same text is written as its number, so it stays distinguishable in the output.
ordered_json kindJson(gui::WidgetType kind) {
    const std::string_view name = gui::String(kind);
    if (name == gui::String(static_cast<gui::WidgetType>(-1))) {
        return static_cast<std::int64_t>(kind);
    }
    return name;
}

ordered_json actionJson(gui::ActionType type) {
    const std::string_view name = gui::String(type);
    if (name != gui::String(static_cast<gui::ActionType>(-1))) {
        return name;
    }
    // String() leaves these valid kinds without a name.
    switch (type) {
        case gui::ActionType::User:
            return "User";
        case gui::ActionType::InitToolkit:
            return "InitToolkit";
        case gui::ActionType::CloseToolkit:
            return "CloseToolkit";
        case gui::ActionType::UserQuit:
            return "UserQuit";
        case gui::ActionType::EnableDebug:
            return "EnableDebug";
        default:
            // A value outside the cases above still reaches the output, as its number.
            return static_cast<std::int64_t>(type);
    }
}

// The caller alone decides on masking: rec.Password is written out but not consulted. Name is
// never masked.
ordered_json recordJson(const gui::Action& rec, bool masked) {
    return ordered_json{
        {"ActionType", actionJson(rec.ActionType)},
        {"WidgetType", kindJson(rec.WidgetType)},
        {"WidgetId", rec.WidgetId},
        {"ParentId", rec.ParentId},
        {"Text", masked ? gui::passwordMask(rec.Text) : rec.Text},
        {"Name", rec.Name},
        {"B", rec.B},
        {"I", rec.I},
        {"S", masked ? gui::passwordMask(rec.S) : rec.S},
        {"X", rec.X},
        {"Y", rec.Y},
        {"W", rec.W},
        {"H", rec.H},
        {"AtW", rec.AtW},
        {"AtH", rec.AtH},
        {"Margin", rec.Margin},
        {"Expand", rec.Expand},
        {"Password", rec.Password},
    };
}

namespace {

void appendJson(std::string& out, const ordered_json& value) { out += line(value); }

// A string as line() writes it. Text of printable ASCII (nearly every name and
// text a program sends) is written here; anything else goes through the JSON
// library, so escapes and the replacement of invalid UTF-8 stay its own.
void appendString(std::string& out, std::string_view s) {
    // One byte outside the plain range sends the whole string to the library, before anything has
    // been appended. For example, Save is copied between quotes, while a text with a newline or an
    // accented letter takes the slow way.
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            appendJson(out, ordered_json(s));
            return;
        }
    }
    out += '"';
    out += s;
    out += '"';
}

void appendInt(std::string& out, std::int64_t v) {
    // The longest value, -9223372036854775808, has 20 characters, so the buffer always suffices
    // and ec needs no check.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void appendBool(std::string& out, bool b) { out += b ? "true" : "false"; }

}  // namespace

void appendRecordLine(std::string& out, const gui::Action& rec, bool masked) {
    // Field by field in recordJson's order, without building the JSON value:
    // the record log writes one line per record the program sends.
    out += "{\"ActionType\":";
    appendJson(out, actionJson(rec.ActionType));
    out += ",\"WidgetType\":";
    appendJson(out, kindJson(rec.WidgetType));
    out += ",\"WidgetId\":";
    appendInt(out, rec.WidgetId);
    out += ",\"ParentId\":";
    appendInt(out, rec.ParentId);
    out += ",\"Text\":";
    appendString(out, masked ? gui::passwordMask(rec.Text) : rec.Text);
    out += ",\"Name\":";
    appendString(out, rec.Name);
    out += ",\"B\":";
    appendBool(out, rec.B);
    out += ",\"I\":";
    appendInt(out, rec.I);
    out += ",\"S\":";
    appendString(out, masked ? gui::passwordMask(rec.S) : rec.S);
    // Each key brings its own leading comma and its colon, so the loop only adds the number,
    // widened to 64 bits.
    for (const auto& [key, v] : {std::pair<const char*, std::int64_t>{",\"X\":", rec.X},
                                 {",\"Y\":", rec.Y},
                                 {",\"W\":", rec.W},
                                 {",\"H\":", rec.H},
                                 {",\"AtW\":", rec.AtW},
                                 {",\"AtH\":", rec.AtH}}) {
        out += key;
        appendInt(out, v);
    }
    out += ",\"Margin\":";
    appendBool(out, rec.Margin);
    out += ",\"Expand\":";
    appendBool(out, rec.Expand);
    out += ",\"Password\":";
    appendBool(out, rec.Password);
    out += '}';
}

ordered_json nodeJson(const Node& node) {
    // Unlike recordJson(), masking follows the node's own password flag, and it covers the choices
    // as well as text and S.
    const auto shown = [&](const std::string& s) { return node.password ? gui::passwordMask(s) : s; };
    ordered_json j{
        {"id", node.id},
        {"parent", node.parent},
        {"kind", kindJson(node.kind)},
        {"name", node.name},
        {"text", shown(node.text)},
        {"S", shown(node.S)},
        {"B", node.B},
        {"I", node.I},
        {"X", node.X},
        {"Y", node.Y},
        {"cell", {node.AtW, node.AtH}},
        {"enabled", node.enabled},
        {"shown", node.shown},
        {"password", node.password},
    };
    // The choices key exists only for the kinds that have choices; with none added yet it is an
    // empty array.
    if (hasChoices(node.kind)) {
        auto& choices = j["choices"] = ordered_json::array();
        for (const auto& c : node.choices) {
            choices.push_back(shown(c));
        }
    }
    return j;
}

ordered_json treeJson(const std::vector<Node>& nodes) {
    // Starting from array() makes an empty list come out as [] instead of null.
    auto j = ordered_json::array();
    for (const auto& node : nodes) {
        j.push_back(nodeJson(node));
    }
    return j;
}

std::string line(const ordered_json& value) {
    // Indent -1 keeps everything on one line, and newlines inside strings are escaped, so the
    // result never contains a raw one. The false leaves valid non-ASCII text unescaped.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace nocui
