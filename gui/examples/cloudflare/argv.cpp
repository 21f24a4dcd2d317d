#include "gui/examples/cloudflare/argv.hpp"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/cli_options.hpp"
#include "gui/examples/cloudflare/version.hpp"

namespace panel {

namespace {

// One row per option, in the order of the options record. The parser is
// registered from this table and the help text formatted from it, so the
// two cannot drift apart.
struct OptionRow {
    std::string_view name;         // "--foo"
    std::string_view placeholder;  // empty: a flag that takes no value
    std::string_view help;         // empty: no help text
    std::string_view env;          // empty: no environment fallback
};

constexpr OptionRow libraryRow(const gui::OptionText& o) { return {o.name, o.placeholder, o.help, ""}; }

// The panel's own four, then the library's (registered by gui::addOptions in
// this same order).
constexpr std::array<OptionRow, 8> optionRows{{
    {"--foo", "FOO", "", ""},
    {"--bar", "", "", ""},
    {"--user", "USER", "", "USER"},
    {"--demo", "", "run a demo", ""},
    libraryRow(gui::guiOption),
    libraryRow(gui::guiDebugOption),
    libraryRow(gui::guiVerboseOption),
    libraryRow(gui::logOption),
}};

constexpr std::string_view helpName = "--help, -h";
constexpr std::string_view helpHelp = "display this help and exit";
constexpr std::size_t helpColumn = 25;

std::string optionWithPlaceholder(const OptionRow& row) {
    std::string s(row.name);
    if (!row.placeholder.empty()) {
        s += ' ';
        s += row.placeholder;
    }
    return s;
}

// "  --gui GUI" filled to the help column, then the help text; an option too
// long for the column gets a line of its own.
std::string helpLine(std::string_view option, std::string_view help, std::string_view env) {
    std::string line = "  ";
    line += option;
    if (!help.empty()) {
        if (option.size() >= helpColumn - 2) {
            line += '\n';
            line.append(helpColumn, ' ');
        } else {
            line.append(helpColumn - line.size(), ' ');
        }
        line += help;
    }
    if (!env.empty()) {
        line += " [env: ";
        line += env;
        line += ']';
    }
    return line + '\n';
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Hands CLI11's help request our own text.
class Formatter : public CLI::FormatterBase {
public:
    explicit Formatter(std::string program) : program_(std::move(program)) {}
    std::string make_help(const CLI::App* /*app*/, std::string /*name*/,
                          CLI::AppFormatMode /*mode*/) const override {
        return helpText(program_);
    }

private:
    std::string program_;
};

// One line, as the reason after "error:".
std::string reason(const CLI::ParseError& e) {
    std::string text = e.what();
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string usageLine(std::string_view program) {
    std::string line = "Usage: ";
    line += program;
    for (const OptionRow& row : optionRows) {
        line += " [";
        line += optionWithPlaceholder(row);
        line += ']';
    }
    return line;
}

std::string helpText(std::string_view program) {
    std::string text = usageLine(program);
    text += "\n\nOptions:\n";
    for (const OptionRow& row : optionRows) {
        text += helpLine(optionWithPlaceholder(row), row.help, row.env);
    }
    text += helpLine(helpName, helpHelp, "");
    return text;
}

ParseOutcome parseArgs(int argc, const char* const* argv, Args& args) {
    const std::string program = baseName(argc > 0 && argv[0] != nullptr ? argv[0] : "brel-cloudflare");
    CLI::App app;
    app.formatter(std::make_shared<Formatter>(program));
    app.set_help_flag("--help,-h", std::string(helpHelp));

    // Registered in the table's order; the rows give names and texts.
    const auto& r = optionRows;
    app.add_option(std::string(r[0].name), args.Foo)
        ->type_name(std::string(r[0].placeholder))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag(std::string(r[1].name), args.Bar)->disable_flag_override();
    app.add_option(std::string(r[2].name), args.User)
        ->type_name(std::string(r[2].placeholder))
        ->envname(std::string(r[2].env))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag(std::string(r[3].name), args.Demo, std::string(r[3].help))->disable_flag_override();
    gui::addOptions(app, args.GuiArg);
    gui::addOptions(app, args.LogArg);
    // Not in the usage line nor the help text, whose wording is fixed; the
    // manual page names it.
    app.set_version_flag("--version,-V", [] { return versionText(); });

    gui::CommandWords words = gui::commandWords(app, argc, argv);
    if (!words.error.empty()) {
        return {255, usageLine(program) + "\nerror: " + words.error + "\n"};
    }
    try {
        app.parse(std::move(words.reversed));
    } catch (const CLI::CallForHelp&) {
        return {0, helpText(program)};
    } catch (const CLI::CallForVersion& v) {
        return {0, v.what()};
    } catch (const CLI::ExtrasError&) {
        const std::vector<std::string> extra = app.remaining();
        const std::string what = extra.empty() ? std::string() : extra.front();
        return {255, usageLine(program) + "\nerror: unknown argument " + what + "\n"};
    } catch (const CLI::ParseError& e) {
        return {255, usageLine(program) + "\nerror: " + reason(e) + "\n"};
    }
    return {};
}

}  // namespace panel
