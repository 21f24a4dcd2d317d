#include "commands.hpp"

#include <charconv>
#include <optional>

#include "json.hpp"

namespace nocui {

namespace {

using gui::WidgetType;

// A literal, not a std::string: a static with a destructor could be freed at
// the host's exit while a client thread still answers with it.
constexpr const char* closedError = "error toolkit closed";

struct Split {
    std::string_view head;
    std::optional<std::string_view> tail;  // what follows the first space
};

Split splitAtSpace(std::string_view s) {
    const auto sp = s.find(' ');
    if (sp == std::string_view::npos) {
        return {s, std::nullopt};
    }
    return {s.substr(0, sp), s.substr(sp + 1)};
}

enum class IntError { None, Invalid, Range };

IntError parseInt(std::string_view s, std::int64_t& out) {
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    if (ec == std::errc::result_out_of_range) {
        return IntError::Range;
    }
    return ec == std::errc{} && ptr == end && !s.empty() ? IntError::None : IntError::Invalid;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            return std::nullopt;
        }
        if (s[i] == 'n') {
            out += '\n';
        } else if (s[i] == '\\') {
            out += '\\';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Stores in out the value VALUE stands for on a widget of this kind;
// otherwise returns the error answer.
std::string parseValue(WidgetType kind, std::string_view text, UserValue& out) {
    switch (kind) {
        case WidgetType::Checkbox:
            if (text != "true" && text != "false") {
                return "error invalid value: want true or false";
            }
            out = text == "true";
            return {};
        case WidgetType::Slider:
        case WidgetType::Spinner: {
            std::int64_t v = 0;
            switch (parseInt(text, v)) {
                case IntError::None:
                    out = v;
                    return {};
                case IntError::Range:
                    return "error invalid value: integer out of range";
                case IntError::Invalid:
                    break;
            }
            return "error invalid value: want an integer";
        }
        default:
            if (auto s = unescape(text)) {
                out = std::move(*s);
                return {};
            }
            return R"(error invalid value: only \n and \\ are escapes)";
    }
}

std::optional<std::int64_t> parseId(std::string_view s) {
    std::int64_t id = 0;
    if (parseInt(s, id) != IntError::None) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::string Commands::handle(std::string_view line) {
    const auto [verb, args] = splitAtSpace(line);
    // Verbs without arguments tolerate a trailing space.
    const bool noArgs = !args || args->empty();
    if (verb.empty()) {
        return line.empty() ? "error empty command" : "error unknown command";
    }
    if (verb == "event") {
        return args ? event(*args) : "error usage: event ID";
    }
    if (verb == "set") {
        return args ? set(*args) : "error usage: set ID VALUE";
    }
    if (verb == "find") {
        return args ? find(*args) : "error usage: find NAME";
    }
    if (verb == "quit") {
        return noArgs ? plain(gui::ActionType::UserQuit) : "error usage: quit";
    }
    if (verb == "debug") {
        return noArgs ? plain(gui::ActionType::EnableDebug) : "error usage: debug";
    }
    if (verb == "dump") {
        return noArgs ? dump() : "error usage: dump";
    }
    return "error unknown command";
}

namespace {
// An event names its widget as the mirror knows it.
void describe(gui::Action& ev, const Node& node) {
    ev.WidgetType = node.kind;
    ev.ParentId = node.parent;
    ev.Name = node.name;
    ev.Password = node.password;
}

// An event without a value carries the widget's current one in the field its
// kind reports, as a click on a real screen would: the library stores what an
// event brings. Windows, buttons and the rest carry none.
void carryValue(gui::Action& ev, const Node& node) {
    switch (node.kind) {
        case gui::WidgetType::Checkbox:
            ev.B = node.B;
            break;
        case gui::WidgetType::Slider:
        case gui::WidgetType::Spinner:
            ev.I = node.I;
            break;
        case gui::WidgetType::Dropdown:
        case gui::WidgetType::Combobox:
        case gui::WidgetType::Textbox:
            ev.S = node.S;
            break;
        default:
            break;
    }
}
}  // namespace

std::string Commands::event(std::string_view args) {
    const auto id = parseId(args);
    if (!id) {
        return "error invalid id";
    }
    gui::Action ev;
    ev.ActionType = gui::ActionType::User;
    ev.WidgetId = *id;
    {
        std::lock_guard lock(shared_.mutex);
        if (shared_.mirror.closed()) {
            return closedError;
        }
        // The library reports unknown ids itself, so they are sent too.
        if (const Node* node = shared_.mirror.find(*id)) {
            describe(ev, *node);
            carryValue(ev, *node);
        }
    }
    return send(std::move(ev));
}

std::string Commands::set(std::string_view args) {
    const auto [idText, rest] = splitAtSpace(args);
    const auto id = parseId(idText);
    if (!id) {
        return "error invalid id";
    }
    gui::Action ev;
    ev.ActionType = gui::ActionType::Set;
    ev.WidgetId = *id;
    {
        std::lock_guard lock(shared_.mutex);
        Mirror& mirror = shared_.mirror;
        if (mirror.closed()) {
            return closedError;
        }
        const Node* node = mirror.find(*id);
        if (node == nullptr) {
            return "error unknown id " + std::to_string(*id);
        }
        UserValue value;
        if (auto err = parseValue(node->kind, rest.value_or(std::string_view{}), value); !err.empty()) {
            return err;
        }
        describe(ev, *node);
        if (const auto* b = std::get_if<bool>(&value)) {
            ev.B = *b;
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            ev.I = *i;
        } else {
            ev.S = std::get<std::string>(value);
        }
        // Stored before the send: once the library has the event it may
        // answer with a newer value, which must not be overwritten by this.
        mirror.setUserValue(*id, value);
    }
    return send(std::move(ev));
}

std::string Commands::plain(gui::ActionType type) {
    {
        std::lock_guard lock(shared_.mutex);
        if (shared_.mirror.closed()) {
            return closedError;
        }
    }
    gui::Action ev;
    ev.ActionType = type;
    return send(std::move(ev));
}

std::string Commands::find(std::string_view name) {
    std::vector<std::int64_t> ids;
    {
        std::lock_guard lock(shared_.mutex);
        ids = shared_.mirror.idsNamed(name);
    }
    return line(nlohmann::ordered_json(ids));
}

std::string Commands::dump() {
    std::vector<Node> nodes;
    {
        std::lock_guard lock(shared_.mutex);
        nodes = shared_.mirror.treeOrder();
    }
    // Serialised outside the lock: the reader must not wait for it.
    return line(treeJson(nodes));
}

std::string Commands::send(gui::Action event) {
    if (guiChan_ == nullptr) {
        return "error no event queue";
    }
    return guiChan_->send(std::move(event)) ? "ok" : "error event queue closed";
}

}  // namespace nocui
