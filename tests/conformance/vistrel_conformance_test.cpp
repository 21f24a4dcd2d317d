// The record table against the graphical toolkit, read back from its Qt
// widgets: shown, enabled and placed as Qt has them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "builder.hpp"
#include "cases.hpp"
#include "event_sink.hpp"
#include "render.hpp"

namespace {

using conformance::cases;
using conformance::render;
using gui::WidgetType;

struct NoEvents : vistrel::EventSink {
    void send(gui::Action /*ev*/) override {}
};

conformance::Look qtLook(const vistrel::Builder& b, const vistrel::Entry& e) {
    const QWidget* w = e.widget;
    if (w == nullptr) {
        return conformance::mirrorLook(b.mirror(), e);
    }
    const bool window = e.kind == WidgetType::Window || e.kind == WidgetType::Stdout;
    const bool unplaced = !window && w->parentWidget() == nullptr;
    // A widget with no place is hidden whatever its node says; the node's word counts then.
    const bool hidden = window     ? e.hiddenByRecord
                        : unplaced ? !e.shown
                                   : w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    return {hidden, w->testAttribute(Qt::WA_ForceDisabled), unplaced};
}

TEST(Conformance, Vistrel) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        NoEvents events;
        std::vector<std::string> log;
        vistrel::Builder b(&events, [&](const std::string& l) { log.push_back(l); });
        b.setSettleMs(0);
        for (const auto& rec : c.records) {
            b.apply(rec);
        }
        QApplication::processEvents();
        EXPECT_EQ(render(b.mirror(), [&](const vistrel::Entry& e) { return qtLook(b, e); }), c.tree);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1");
    QApplication::setDesktopSettingsAware(false);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
