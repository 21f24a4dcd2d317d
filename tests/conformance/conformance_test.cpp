// The record table against the headless and the text-console toolkits.
#include <gtest/gtest.h>

#include "cases.hpp"
#include "render.hpp"
#include "toolkits/konsel/tree.hpp"
#include "toolkits/nocui/mirror.hpp"

namespace {

using conformance::cases;
using conformance::render;

// Each case gets a fresh Mirror, so its ids cannot meet nodes left by another case. The text is
// compared after the last record, so only the end state of a case counts.
TEST(Conformance, Nocui) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        nocui::Mirror m;
        for (const auto& rec : c.records) {
            m.apply(rec);
        }
        EXPECT_EQ(render(m, [&](const nocui::Node& n) { return conformance::mirrorLook(m, n); }), c.tree);
    }
}

TEST(Conformance, Konsel) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        konsel::Tree tree;
        for (const auto& rec : c.records) {
            tree.apply(rec);
        }
        // The expected text is the same c.tree as above, read here through the mirror inside Tree,
        // whose nodes are Widgets.
        const auto& m = tree.mirror();
        EXPECT_EQ(render(m, [&](const konsel::Widget& w) { return conformance::mirrorLook(m, w); }), c.tree);
    }
}

}  // namespace
