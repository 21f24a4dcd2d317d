// Many threads change the tree while a plug-in is added half-way: every
// plug-in must end with the same tree as the library, in the same order.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using testing::RecordingPlugin;

bool sameRecord(const Action& x, const Action& y) {
    return x.ActionType == y.ActionType && x.WidgetId == y.WidgetId && x.ParentId == y.ParentId &&
           x.Text == y.Text && x.S == y.S && x.B == y.B && x.I == y.I;
}

// The length of the replay after InitToolkit: the longest run of Adds whose ids
// are exactly 0..k-1 (nothing is deleted here, so the replay holds every node
// that existed), each followed by the Hide that repeats its look if it was
// hidden. A live Add of the next new node (and its Hide) may be counted in;
// that only shortens the compared tail.
std::size_t replayLength(const std::vector<Action>& records) {
    std::vector<bool> seen;
    std::size_t distinct = 0;
    std::size_t best = 0;
    std::int64_t maxId = -1;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Action& a = records[i];
        if (a.WidgetId < 0) {
            break;
        }
        const auto id = static_cast<std::size_t>(a.WidgetId);
        if (a.ActionType == ActionType::Hide && id < seen.size() && seen[id]) {
            if (static_cast<std::int64_t>(distinct) == maxId + 1) {
                best = i;
            }
            continue;
        }
        if (a.ActionType != ActionType::Add) {
            break;
        }
        if (id >= seen.size()) {
            seen.resize(id + 1);
        }
        if (seen[id]) {
            break;
        }
        seen[id] = true;
        ++distinct;
        maxId = std::max(maxId, a.WidgetId);
        if (static_cast<std::int64_t>(distinct) == maxId + 1) {
            best = i;
        }
    }
    return best;
}

TEST(Concurrency, MirrorsEqualTheTreeWhenAPlugInJoinsMidway) {
    logNow = false;  // keep the replay quiet; its lines are not the point here
    auto& early = RecordingPlugin::add("early");
    Node* w = me.rootNode->NewWindow("shared");
    Node* grid = w->NewGrid("grid", 3, 3);
    Node* label = grid->NewLabel("label");
    Node* entry = grid->NewEntryLine("entry");
    Node* drop = grid->NewDropdown("drop");
    Node* check = grid->NewCheckbox("check");
    Node* slider = grid->NewSlider("slider", 0, 1000);

    constexpr int threads = 8;
    constexpr int rounds = 150;
    std::barrier start(threads + 1);
    std::atomic<int> done{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            start.arrive_and_wait();
            Node* own = w->NewBox("box " + std::to_string(t), t % 2 == 0);
            for (int i = 0; i < rounds; ++i) {
                const std::string v = std::to_string(t) + ":" + std::to_string(i);
                switch (i % 7) {
                    case 0:
                        label->SetText("label " + v);
                        break;
                    case 1:
                        entry->SetText(v);
                        break;
                    case 2:
                        entry->AppendText("+" + v);
                        break;
                    case 3:
                        drop->AddText(v);
                        break;
                    case 4:
                        check->Set(i % 2 == 0);
                        break;
                    case 5:
                        slider->Set(t * 1000 + i);
                        break;
                    case 6:
                        own->NewLabel(v)->Hide();
                        break;
                }
                if (i % 25 == 0) {
                    grid->NewButton("button " + v, nullptr);
                }
            }
            ++done;
        });
    }
    start.arrive_and_wait();
    while (done.load() < threads / 2) {
        std::this_thread::yield();
    }
    auto& late = RecordingPlugin::add("late");
    for (auto& th : pool) {
        th.join();
    }
    drop->Add("final");  // one more change after everyone is done

    const auto isFinal = [](const Action& x) { return x.S == "final"; };
    ASSERT_TRUE(early.waitForLast(isFinal));
    ASSERT_TRUE(late.waitForLast(isFinal));
    const auto a = early.records();
    const auto b = late.records();
    EXPECT_EQ(testing::compareWithTree(testing::buildMirror(a), me.rootNode), "");
    EXPECT_EQ(testing::compareWithTree(testing::buildMirror(b), me.rootNode), "");

    // After its replay, the late plug-in saw exactly the early one's last
    // records, in the same order: the replay ran under the dispatch lock.
    const std::size_t replay = replayLength(b);
    ASSERT_GT(replay, 3u);
    ASSERT_LE(b.size() - 1 - replay, a.size());
    const std::size_t offset = a.size() - (b.size() - 1 - replay);
    for (std::size_t i = 1 + replay; i < b.size(); ++i) {
        ASSERT_TRUE(sameRecord(b[i], a[offset + i - 1 - replay])) << "record " << i;
    }
    EXPECT_EQ(b.back().S, "final");
}

TEST(Concurrency, LockedReadsBesideEventsAndChanges) {
    // What a debug window reads from a callback (a subtree with depths, a
    // grid's children and cursor, a node's record) while the event loop
    // stores event values and another thread adds and deletes children.
    // The sanitizer build reports any read that is not under the tree lock.
    debugError = false;  // no callbacks: "Custom() = nil" on every event
    Node* w = me.rootNode->NewWindow("reads");
    Node* grid = w->NewGrid("grid", 3, 3);
    Node* entry = grid->NewEntryLine("entry");
    Node* check = grid->NewCheckbox("check");
    constexpr int rounds = 300;
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; i < rounds; ++i) {
            Node* n = grid->NewLabel("l");
            if (i % 3 == 0) {
                grid->Delete(n);
            }
        }
    });
    std::thread events([&] {
        for (int i = 0; i < rounds; ++i) {
            Action e;
            e.ActionType = ActionType::User;
            e.WidgetId = i % 2 == 0 ? entry->id() : check->id();
            e.S = std::to_string(i);
            e.B = i % 4 == 0;
            me.guiChan->send(e);
        }
    });
    std::string problem;
    std::thread reader([&] {
        while (!stop.load() && problem.empty()) {
            const auto all = w->Subtree();
            for (std::size_t i = 1; i < all.size(); ++i) {
                if (all[i].depth < 1 || all[i].depth > all[i - 1].depth + 1) {
                    problem = "depth out of order at " + std::to_string(i);
                }
            }
            for (Node* c : grid->Children()) {
                if (c->Parent() != grid) {
                    problem = "a child of the grid names another parent";
                }
            }
            const Node::Cell next = grid->Next();
            if (next.w < 1 || next.w > 3 || next.h < 1) {
                problem = "cursor off the grid";
            }
            const Action a = newAction(entry, ActionType::Set);
            if (a.WidgetId != entry->id() || me.rootNode->FindId(entry->id()) != entry) {
                problem = "the entry's record or look-up went wrong";
            }
        }
    });
    changer.join();
    events.join();
    // The last entry event was number rounds - 2; the loop stores it soon.
    bool stored = false;
    for (int i = 0; i < 500 && !stored; ++i) {
        stored = newAction(entry, ActionType::Set).S == std::to_string(rounds - 2);
        if (!stored) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    stop = true;
    reader.join();
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(stored);
    EXPECT_EQ(grid->Children().size(), 2u + rounds - (rounds + 2) / 3);
}

}  // namespace
}  // namespace gui
