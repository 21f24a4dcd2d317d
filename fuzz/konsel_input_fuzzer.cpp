// The text console's text input: text boxes (one line, several lines, a
// password) and a combo box hold values from the input, then the rest of the
// input is keys and clicks, each frame drawn. A widget whose texts all start
// as UTF-8 keeps a UTF-8 value with the cursor on a character boundary; any
// value keeps the cursor inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "canvas.hpp"
#include "controller.hpp"
#include "tests/support/records.hpp"
#include "tree.hpp"

namespace {

using gui::WidgetType;
using konsel::Key;
using konsel::KeyCode;
using test_records::add;

constexpr konsel::Id firstEdit = 5;
constexpr konsel::Id lastEdit = 8;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Up to 24 bytes up to a NUL: a widget's starting value.
    std::string value() {
        std::string out;
        while (!empty() && out.size() < 24) {
            const char c = static_cast<char>(byte());
            if (c == '\0') {
                break;
            }
            out += c;
        }
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80           ? 1
                              : (c >> 5) == 0x6  ? 2
                              : (c >> 4) == 0xE  ? 3
                              : (c >> 3) == 0x1E ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n;
    }
    return true;
}

bool onBoundary(std::string_view s, std::size_t pos) {
    return pos == s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

Key nextKey(Input& in) {
    static constexpr KeyCode codes[] = {
        KeyCode::Tab,       KeyCode::BackTab,  KeyCode::Enter,     KeyCode::Escape, KeyCode::Up,
        KeyCode::Down,      KeyCode::Left,     KeyCode::Right,     KeyCode::Home,   KeyCode::End,
        KeyCode::PageUp,    KeyCode::PageDown, KeyCode::Backspace, KeyCode::Delete, KeyCode::Windows,
        KeyCode::ToggleLog, KeyCode::Close,    KeyCode::TabNumber,
    };
    const std::uint8_t b = in.byte();
    if (b < 128) {
        // Mostly characters: plain ASCII, or any scalar value from three bytes.
        if (b < 96) {
            return {KeyCode::Char, static_cast<char32_t>(0x20 + b)};
        }
        char32_t c =
            (static_cast<char32_t>(in.byte()) << 16 | static_cast<char32_t>(in.byte()) << 8 | in.byte()) %
            0x110000;
        if (c >= 0xD800 && c <= 0xDFFF) {
            c += 0x800;  // not a character; the next ones are
        }
        return {KeyCode::Char, c};
    }
    const KeyCode code = codes[(b - 128) % std::size(codes)];
    return {code, code == KeyCode::TabNumber ? static_cast<char32_t>(1 + in.byte() % 3) : U'\0'};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    konsel::Tree tree;
    konsel::LogLines log;
    konsel::Controller ui(tree, log);
    ui.resize(40, 14);
    test_records::startTree([&tree](const gui::Action& a) { tree.apply(a); });
    tree.apply(add(WidgetType::Box, 4, 3, "down"));
    gui::Action line = add(WidgetType::Textbox, 5, 4, "line", in.value());
    line.X = 1;
    tree.apply(line);
    tree.apply(add(WidgetType::Textbox, 6, 4, "lines", in.value()));
    gui::Action secret = add(WidgetType::Textbox, 7, 4, "secret", in.value(), true);
    secret.X = 1;
    tree.apply(secret);
    tree.apply(add(WidgetType::Combobox, 8, 4, "type", in.value()));
    for (const char* choice : {"A", "AAAA", "ünïcode"}) {
        gui::Action a = test_records::with(gui::ActionType::AddText, add(WidgetType::Combobox, 8, 4, "type"));
        a.Text = a.S = choice;
        tree.apply(a);
    }
    ui.invalidate();
    bool valid[lastEdit + 1] = {};
    for (konsel::Id id = firstEdit; id <= lastEdit; ++id) {
        // Keys may bring back the library's text or pick a choice.
        const konsel::Widget& w = *tree.find(id);
        valid[id] = validUtf8(w.S) && validUtf8(w.text) &&
                    std::all_of(w.choices.begin(), w.choices.end(),
                                [](const std::string& c) { return validUtf8(c); });
    }
    for (int steps = 0; !in.empty() && steps < 256; ++steps) {
        const std::uint8_t b = in.byte();
        if (b < 16) {
            const auto kind = b < 8 ? konsel::MouseKind::Press : konsel::MouseKind::Release;
            ui.mouse({kind, in.byte() % 40, in.byte() % 14});
        } else {
            ui.key(nextKey(in));
        }
        konsel::Canvas canvas(ui.width(), ui.height());
        ui.render(canvas);
        for (konsel::Id id = firstEdit; id <= lastEdit; ++id) {
            const konsel::Widget& w = *tree.find(id);
            const bool broken =
                w.cursor > w.S.size() || (valid[id] && (!validUtf8(w.S) || !onBoundary(w.S, w.cursor)));
            if (broken) {
                std::fprintf(stderr, "widget %lld: cursor %zu in %zu bytes, value %s\n",
                             static_cast<long long>(id), w.cursor, w.S.size(), w.S.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
