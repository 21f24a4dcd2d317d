// The headless toolkit's command lines: each line of the input goes to
// Commands::handle against a small mirror of every kind the commands treat
// apart. Every answer must be "ok", "error ..." or one line of JSON that
// never shows the password entry's value, and an event must name the widget
// the command named.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tests/support/records.hpp"
#include "toolkits/nocui/commands.hpp"

namespace {

using gui::WidgetType;
using test_records::add;

void fill(nocui::Mirror& m) {
    m.apply(add(WidgetType::Root, 0, 0, "root"));
    m.apply(add(WidgetType::Window, 1, 0, "main window"));
    m.apply(add(WidgetType::Button, 2, 1, "ok"));
    m.apply(add(WidgetType::Checkbox, 3, 1, "dnssec"));
    m.apply(add(WidgetType::Slider, 4, 1, "ttl"));
    m.apply(add(WidgetType::Spinner, 5, 1, "retries"));
    m.apply(add(WidgetType::Textbox, 6, 1, "zone", "example.org"));
    m.apply(add(WidgetType::Textbox, 7, 1, "secret", "hunter2", true));
    m.apply(add(WidgetType::Dropdown, 8, 1, "type", "A"));
    m.apply(add(WidgetType::Label, 9, 1, "ok"));  // a second node named "ok"
}

bool masked(const nlohmann::json& text) {
    return text.get<std::string>().find_first_not_of('*') == std::string::npos;
}

[[noreturn]] void fail(std::string_view line, const std::string& answer) {
    std::fprintf(stderr, "command %.*s\nanswer %s\n", static_cast<int>(line.size()), line.data(),
                 answer.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nocui::SharedMirror shared;
    fill(shared.mirror);
    // Each line sends at most one event, taken before the next line.
    gui::ActionQueue events(1);
    nocui::Commands commands(shared, &events);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (int lines = 0; !input.empty() && lines < 64; ++lines) {
        const std::size_t nl = input.find('\n');
        const std::string_view line = input.substr(0, nl);
        input.remove_prefix(nl == std::string_view::npos ? input.size() : nl + 1);
        const std::string answer = commands.handle(line);
        if (answer.find('\n') != std::string::npos) {
            fail(line, answer);  // one line out, always
        }
        const auto event = events.tryReceive();
        if (answer == "ok") {
            if (!event) {
                fail(line, answer);
            }
            // An event command names its widget in the field after the verb.
            if (line.starts_with("event ") || line.starts_with("set ")) {
                std::string_view args = line.substr(line.find(' ') + 1);
                args = args.substr(0, args.find(' '));
                std::int64_t id = -1;
                std::from_chars(args.data(), args.data() + args.size(), id);
                if (id != event->WidgetId) {
                    fail(line, answer);
                }
            }
            continue;
        }
        if (event) {
            fail(line, answer);  // an error sent something all the same
        }
        if (answer.starts_with("error ")) {
            continue;
        }
        const auto value = nlohmann::json::parse(answer, nullptr, false);
        if (value.is_discarded()) {
            fail(line, answer);
        }
        if (value.is_array() && !value.empty() && value.front().is_object()) {
            for (const auto& node : value) {
                if (node.at("password").get<bool>() && !(masked(node.at("text")) && masked(node.at("S")))) {
                    fail(line, answer);
                }
            }
        }
    }
    return 0;
}
