// The record table against the graphical toolkit, read back from its Qt
// widgets: shown, enabled and placed as Qt has them.
#include <gtest/gtest.h>

#include <QApplication>

#include "cases.hpp"
#include "qt_look.hpp"
#include "render.hpp"

namespace {

using conformance::cases;
using conformance::NoEvents;
using conformance::qtLook;
using conformance::render;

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
