// Random record streams into every toolkit's record applier, in process:
// none may crash, and all must be left with the same tree. konsel also lays
// out and draws after each record and takes a few keys; vistrel builds its
// Qt widgets (their placing has rules per kind, which the conformance
// table checks; here it must only not fail).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/conformance/render.hpp"
#include "toolkits/konsel/canvas.hpp"
#include "toolkits/konsel/controller.hpp"
#include "toolkits/konsel/log_lines.hpp"
#include "toolkits/konsel/tree.hpp"
#include "toolkits/nocui/mirror.hpp"

#ifdef FUZZ_VISTREL
#include <QApplication>

#include "tests/conformance/qt_look.hpp"
#endif

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;

// Five bytes a record: kind of record, kind of widget, id, parent, and a
// byte for the values. Few ids, so records meet existing nodes, parents
// arrive late and links close cycles.
std::vector<Action> decode(const std::uint8_t* data, std::size_t size) {
    static const char* const words[] = {"", "a", "b", "Save", "a much longer text than fits in place"};
    std::vector<Action> out;
    for (std::size_t i = 0; i + 5 <= size && out.size() < 400; i += 5) {
        Action a;
        a.ActionType = static_cast<ActionType>(data[i] % 24);  // 23: a kind no library sends
        a.WidgetType = static_cast<WidgetType>(data[i + 1] % 26);
        a.WidgetId = data[i + 2] % 16;
        a.ParentId = data[i + 3] % 16;
        const std::uint8_t v = data[i + 4];
        a.B = (v & 1) != 0;
        a.Expand = (v & 2) != 0;
        a.Password = (v & 4) != 0;
        a.Name = words[(v >> 3) % 5];
        a.Text = a.S = words[(v >> 5) % 5];
        a.I = v % 7;
        out.push_back(std::move(a));
    }
    return out;
}

void mustAgree(const std::string& a, const std::string& b, const char* what) {
    if (a != b) {
        std::fprintf(stderr, "nocui:\n%s\n%s:\n%s\n", a.c_str(), what, b.c_str());
        std::abort();
    }
}

#ifdef FUZZ_VISTREL
QApplication* app() {
    static int argc = 1;
    static char name[] = "record_stream_fuzzer";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* a = new QApplication(argc, argv);
    return a;
}
#endif

}  // namespace

#ifdef FUZZ_VISTREL
// Font look-up keeps its cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Action> records = decode(data, size);
    nocui::Mirror mirror;
    konsel::Tree tree;
    konsel::LogLines log;
    konsel::Controller ui{tree, log};
    konsel::Canvas canvas(60, 20);
    ui.resize(60, 20);
    for (const Action& rec : records) {
        mirror.apply(rec);
        tree.apply(rec);
        ui.invalidate();
        ui.render(canvas);
    }
    const std::string expected =
        conformance::render(mirror, [&](const nocui::Node& n) { return conformance::mirrorLook(mirror, n); });
    // Every node is written once: none lost in a cycle, none twice.
    std::size_t lines = 0;
    for (const char c : expected) {
        lines += c == '\n' ? 1 : 0;
    }
    if (lines != mirror.size()) {
        std::fprintf(stderr, "%zu nodes, %zu written:\n%s\n", mirror.size(), lines, expected.c_str());
        std::abort();
    }
    const auto& konselNodes = tree.mirror();
    mustAgree(
        expected,
        conformance::render(konselNodes,
                            [&](const konsel::Widget& w) { return conformance::mirrorLook(konselNodes, w); }),
        "konsel");
    // Keys change values as a user would: after the comparison.
    for (const konsel::KeyCode k :
         {konsel::KeyCode::Tab, konsel::KeyCode::Enter, konsel::KeyCode::PageDown}) {
        ui.key({k, 0});
        ui.render(canvas);
    }
#ifdef FUZZ_VISTREL
    app();
    {
        conformance::NoEvents events;
        vistrel::Builder b(&events, [](const std::string&) {});
        b.setSettleMs(0);
        for (const Action& rec : records) {
            b.apply(rec);
        }
        QApplication::processEvents();
        const auto& m = b.mirror();
        mustAgree(
            expected,
            conformance::render(m, [&](const vistrel::Entry& e) { return conformance::mirrorLook(m, e); }),
            "vistrel");
        conformance::render(m, [&](const vistrel::Entry& e) { return conformance::qtLook(b, e); });
    }
    // The widgets the builder gave up go now, not at a next turn of an
    // event loop that never comes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#endif
    return 0;
}
