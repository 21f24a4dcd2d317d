// vistrel loaded after another toolkit, in process under the offscreen
// platform: the records the library replays to it must leave its widgets
// looking as the ones built from the live records do (enabled, hidden,
// spacing, margins, stretch).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "builder.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"

namespace gui {
namespace {

using testing::RecordingPlugin;

// Both builders share this sink. It drops each action sent to it, so nothing from the built
// widgets travels any further.
class Ignore : public vistrel::EventSink {
public:
    void send(Action) override {}
};

struct Look {
    bool enabled;
    bool hidden;
    int spacing;
    QMargins margins;
    QSizePolicy::Policy horizontal;
    int stretch;
};

// The id must already have an entry with a widget, since both are dereferenced straight away.
Look lookOf(const vistrel::Builder& b, std::int64_t id) {
    const vistrel::Entry* e = b.find(id);
    QWidget* w = e->widget;
    QLayout* l = e->box != nullptr ? static_cast<QLayout*>(e->box) : e->grid;
    // Stays -1 when there is no parent widget or the parent's layout is not a QBoxLayout, so such
    // cases still compare equal on both sides.
    int stretch = -1;
    if (w->parentWidget() != nullptr) {
        if (auto* box = qobject_cast<QBoxLayout*>(w->parentWidget()->layout())) {
            stretch = box->stretch(box->indexOf(w));
        }
    }
    // isHidden is used because isVisible would also be false for a child whose window was not
    // shown. A widget without a layout reports spacing -1 and its own margins.
    return {w->isEnabled(),
            w->isHidden(),
            l != nullptr ? l->spacing() : -1,
            l != nullptr ? l->contentsMargins() : w->contentsMargins(),
            w->sizePolicy().horizontalPolicy(),
            stretch};
}

TEST(VistrelLate, TheReplayLeavesTheLookTheLiveRecordsLeft) {
    auto& early = RecordingPlugin::add("early");
    Node* win = me.rootNode->NewWindow("dialog");
    Node* group = win->NewGroup("group");
    Node* grid = group->NewGrid("grid", 2, 2);
    Node* name = grid->NewLabel("name");
    Node* value = grid->NewEntryLine("value");
    Node* save = group->NewButton("Save", nullptr);
    Node* del = group->NewButton("Delete", nullptr);
    Node* box = win->NewBox("box", false);
    Node* hint = box->NewLabel("hint");
    // These changes come before the second plugin is added. Some are undone again, as with Disable
    // then Enable on del, so the end state counts and not just that a change was made.
    save->Disable();
    del->Disable();
    del->Enable();
    hint->Hide();
    group->Pad();
    group->Margin();
    grid->Pad();
    grid->Expand();
    value->Expand();
    box->Margin();
    box->Unmargin();
    box->Pad();
    box->Unpad();

    auto& late = RecordingPlugin::add("late");
    // Created once both plugins are present, so its record marks the end of what each must receive
    // before the records are read.
    Node* last = win->NewLabel("last");
    const auto isLast = [&](const Action& a) { return a.WidgetId == last->id(); };
    ASSERT_TRUE(early.waitForLast(isLast));
    ASSERT_TRUE(late.waitForLast(isLast));

    Ignore sink;
    vistrel::Builder live(&sink, [](const std::string&) {});
    vistrel::Builder replayed(&sink, [](const std::string&) {});
    live.setSettleMs(0);
    replayed.setSettleMs(0);
    live.applyAll(early.records());
    replayed.applyAll(late.records());
    // Handles events still queued by the building, so that the looks are read afterwards.
    QApplication::processEvents();

    for (Node* n : {group, grid, name, value, save, del, box, hint, last}) {
        SCOPED_TRACE(n->Name());
        const Look a = lookOf(live, n->id());
        const Look b = lookOf(replayed, n->id());
        EXPECT_EQ(b.enabled, a.enabled);
        EXPECT_EQ(b.hidden, a.hidden);
        EXPECT_EQ(b.spacing, a.spacing);
        EXPECT_EQ(b.margins, a.margins);
        EXPECT_EQ(b.horizontal, a.horizontal);
        EXPECT_EQ(b.stretch, a.stretch);
    }
    // What the user would meet: Save cannot be pressed, the hint is not drawn.
    EXPECT_FALSE(replayed.widget(save->id())->isEnabled());
    // The loop would also pass if both builders lost the same change, so these checks use fixed
    // values.
    EXPECT_TRUE(replayed.widget(del->id())->isEnabled());
    EXPECT_TRUE(replayed.widget(hint->id())->isHidden());
}

}  // namespace
}  // namespace gui
