// Keys and mouse clicks in the text-console toolkit: what each one sends to
// the program, with the value in the field its kind needs.
#include <gtest/gtest.h>

#include "konsel_screen.hpp"

namespace konsel {
namespace {

using gui::ActionType;
using gui::WidgetType;
using test::add;
using test::box;
using test::record;

Key ch(char32_t c) { return {KeyCode::Char, c}; }
Key code(KeyCode k) { return {k, 0}; }

class KonselInput : public ::testing::Test {
protected:
    void SetUp() override { s.apply(box(4, 3, false)); }
    Id make(WidgetType kind, const char* name, std::int64_t x = 0, std::int64_t y = 0) {
        gui::Action a = add(kind, next, 4, name);
        a.X = x;
        a.Y = y;
        s.apply(a);
        return next++;
    }
    std::vector<gui::Action> keys(std::initializer_list<Key> ks) {
        std::vector<gui::Action> out;
        for (const Key k : ks) {
            for (auto& ev : s.ui.key(k)) {
                out.push_back(std::move(ev));
            }
        }
        return out;
    }
    test::Screen s{80, 24};
    Id next = 5;
};

TEST_F(KonselInput, PressesToggleAndTheirEvents) {
    const Id button = make(WidgetType::Button, "button");
    const Id check = make(WidgetType::Checkbox, "check");
    s.ui.focusOn(button);
    for (const Key k : {code(KeyCode::Enter), ch(U' ')}) {
        const auto evs = s.ui.key(k);
        ASSERT_EQ(evs.size(), 1U);
        EXPECT_EQ(evs[0].WidgetId, button);
        EXPECT_EQ(evs[0].ActionType, ActionType::User);
    }
    s.ui.key(code(KeyCode::Tab));
    EXPECT_EQ(s.ui.focus(), check);
    const auto on = s.ui.key(ch(U' '));
    ASSERT_EQ(on.size(), 1U);
    EXPECT_TRUE(on[0].B);
    EXPECT_EQ(on[0].WidgetType, WidgetType::Checkbox);
    EXPECT_FALSE(s.ui.key(code(KeyCode::Enter))[0].B);
    // Tab wraps round; Shift-Tab and the arrows go the other way.
    s.ui.key(code(KeyCode::Tab));
    EXPECT_EQ(s.ui.focus(), button);
    s.ui.key(code(KeyCode::BackTab));
    EXPECT_EQ(s.ui.focus(), check);
    s.ui.key(code(KeyCode::Up));
    EXPECT_EQ(s.ui.focus(), button);
}

TEST_F(KonselInput, TypingSendsTheWholeValueInS) {
    const Id entry = make(WidgetType::Textbox, "entry", 1);
    s.ui.focusOn(entry);
    const auto evs =
        keys({ch(U'h'), ch(U'\u00E9'), ch(U'\u65E5'), code(KeyCode::Left), code(KeyCode::Backspace),
              code(KeyCode::Home), code(KeyCode::Delete), code(KeyCode::End), ch(U'!')});
    ASSERT_EQ(evs.size(), 6U);  // the moves send nothing
    EXPECT_EQ(evs[2].S, "h\xC3\xA9\xE6\x97\xA5");
    EXPECT_EQ(evs[3].S, "h\xE6\x97\xA5");
    EXPECT_EQ(evs[4].S, "\xE6\x97\xA5");
    EXPECT_EQ(evs.back().S, "\xE6\x97\xA5!");
    EXPECT_EQ(evs.back().ActionType, ActionType::Set);
    EXPECT_EQ(evs.back().WidgetId, entry);
    // Space types in an entry instead of pressing.
    EXPECT_EQ(s.ui.key(ch(U' '))[0].S, "\xE6\x97\xA5! ");
}

TEST_F(KonselInput, MultiLineBoxesTakeEnterAndMoveByLines) {
    const Id lines = make(WidgetType::Textbox, "lines");
    const Id after = make(WidgetType::Button, "after");
    s.ui.focusOn(lines);
    const auto evs = keys({ch(U'a'), code(KeyCode::Enter), ch(U'b'), code(KeyCode::Up), ch(U'c')});
    EXPECT_EQ(evs.back().S, "ac\nb");
    keys({code(KeyCode::Down)});
    EXPECT_EQ(s.ui.focus(), lines);  // onto the second line
    keys({code(KeyCode::Down)});
    EXPECT_EQ(s.ui.focus(), after);  // past the last line, on to the next widget
}

TEST_F(KonselInput, ChoicesArePickedFromTheList) {
    const Id drop = make(WidgetType::Dropdown, "drop");
    for (const char* c : {"alpha", "beta", "gamma"}) {
        gui::Action a = add(WidgetType::Dropdown, drop, 4, "drop");
        a.ActionType = ActionType::AddText;
        a.Text = a.S = c;
        s.apply(a);
    }
    const Id combo = make(WidgetType::Combobox, "combo");
    s.ui.focusOn(drop);
    EXPECT_TRUE(keys({code(KeyCode::Enter)}).empty());
    EXPECT_TRUE(s.ui.popupOpen());
    // Nothing is chosen yet (adding offers, it does not pick): the field is
    // empty and the list opens on its first entry.
    EXPECT_EQ(s.at(drop).S, "");
    const auto picked = keys({code(KeyCode::Down), code(KeyCode::Enter)});
    ASSERT_EQ(picked.size(), 1U);
    EXPECT_EQ(picked[0].S, "beta");
    EXPECT_FALSE(s.ui.popupOpen());
    keys({code(KeyCode::Enter), code(KeyCode::Escape)});
    EXPECT_FALSE(s.ui.popupOpen());
    EXPECT_EQ(s.at(drop).S, "beta");

    s.ui.focusOn(combo);
    const auto typed = keys({ch(U'z')});
    ASSERT_EQ(typed.size(), 1U);
    EXPECT_EQ(typed[0].S, "z");
    EXPECT_EQ(typed[0].WidgetType, WidgetType::Combobox);
}

// Entries that arrive while the list is open (the debug window's widget list
// comes one record at a time) never move the entries already shown: a list
// that opened upwards keeps its top row and grows down over its field.
TEST(KonselChoiceList, KeepsItsPlaceWhileEntriesArrive) {
    test::Screen s{40, 10};
    s.ui.key(code(KeyCode::ToggleLog));  // the window down to the help bar
    s.apply(box(4, 3, false));
    Id next = 5;
    for (int i = 0; i < 6; ++i) {
        s.apply(add(WidgetType::Label, next++, 4, "line"));
    }
    const Id drop = next++;
    s.apply(add(WidgetType::Dropdown, drop, 4, "drop"));
    auto offer = [&](const std::string& text) {
        gui::Action a = add(WidgetType::Dropdown, drop, 4, "drop");
        a.ActionType = ActionType::AddText;
        a.Text = a.S = text;
        s.apply(a);
    };
    offer("alpha");
    offer("beta");
    auto rowOf = [&](const std::string& text) {
        const Canvas c = s.draw();
        int found = -1;  // the last row that shows it
        for (int y = 0; y < c.height(); ++y) {
            if (c.row(y).find(text) != std::string::npos) {
                found = y;
            }
        }
        return found;
    };
    const int field = rowOf("line") + 1;  // the drop-down under the labels
    s.ui.focusOn(drop);
    s.ui.key(code(KeyCode::Enter));
    ASSERT_TRUE(s.ui.popupOpen());
    const int alpha = rowOf("alpha");
    ASSERT_NE(alpha, -1);
    ASSERT_LT(alpha, field) << "the list opens upwards here";
    for (const char* more : {"gamma", "delta", "epsilon", "zeta"}) {
        offer(more);
        EXPECT_EQ(rowOf("alpha"), alpha) << "after " << more;
    }
    EXPECT_EQ(rowOf("beta"), alpha + 1);
    EXPECT_NE(rowOf("gamma"), -1);
}

TEST_F(KonselInput, NumbersStayInTheirRange) {
    const Id slider = make(WidgetType::Slider, "slider", 0, 3);
    const Id spinner = make(WidgetType::Spinner, "spinner", -2, 2);
    s.ui.focusOn(slider);
    auto evs = keys({code(KeyCode::Right), code(KeyCode::Right), code(KeyCode::End), code(KeyCode::Right)});
    ASSERT_EQ(evs.size(), 3U);  // the last one was already at the top
    EXPECT_EQ(evs.back().I, 3);
    s.ui.focusOn(spinner);
    evs = keys({ch(U'-'), ch(U'-'), ch(U'-'), code(KeyCode::Home)});
    ASSERT_EQ(evs.size(), 2U);
    EXPECT_EQ(evs.back().I, -2);
    EXPECT_EQ(evs.back().WidgetType, WidgetType::Spinner);
}

TEST_F(KonselInput, MouseActsOnReleaseOnly) {
    const Id check = make(WidgetType::Checkbox, "check");
    const Rect r = s.at(check).box;
    const int y = r.y + s.ui.contentTop();
    EXPECT_TRUE(s.ui.mouse({MouseKind::Press, r.x, y}).empty());
    const auto evs = s.ui.mouse({MouseKind::Release, r.x, y});
    ASSERT_EQ(evs.size(), 1U);
    EXPECT_TRUE(evs[0].B);
    EXPECT_EQ(s.ui.focus(), check);
    EXPECT_TRUE(s.ui.mouse({MouseKind::Release, 70, 15}).empty());  // nothing there
}

TEST_F(KonselInput, WindowsCloseWithTheirEventAndTheProgramDecides) {
    s.apply(add(WidgetType::Window, 20, 0, "second"));
    EXPECT_EQ(s.tree.currentWindow(), 20);
    const auto evs = s.ui.key(code(KeyCode::Close));
    ASSERT_EQ(evs.size(), 1U);
    EXPECT_EQ(evs[0].WidgetId, 20);
    EXPECT_EQ(evs[0].WidgetType, WidgetType::Window);
    EXPECT_EQ(s.tree.currentWindow(), 3);
    // The window list switches back to it once the program shows it again.
    s.apply(record(ActionType::Show, 20));
    s.ui.key(code(KeyCode::Windows));
    keys({code(KeyCode::Home), code(KeyCode::Enter)});
    EXPECT_EQ(s.tree.currentWindow(), 3);
    // The close button in the title bar does the same as the key.
    const auto clicked = s.ui.mouse({MouseKind::Release, s.ui.width() - 2, 0});
    ASSERT_EQ(clicked.size(), 1U);
    EXPECT_EQ(clicked[0].WidgetId, 3);
}

TEST_F(KonselInput, QuitAndDebugKeysAndRecordsSendNothingBack) {
    EXPECT_EQ(s.ui.key(code(KeyCode::Quit))[0].ActionType, ActionType::UserQuit);
    EXPECT_EQ(s.ui.key(code(KeyCode::Debug))[0].ActionType, ActionType::EnableDebug);
    const Id check = make(WidgetType::Checkbox, "check");
    gui::Action set = add(WidgetType::Checkbox, check, 4, "check");
    set.ActionType = ActionType::Set;
    set.B = true;
    s.apply(set);  // a record: no key, so no event
    EXPECT_TRUE(s.at(check).B);
    s.ui.focusOn(check);
    EXPECT_FALSE(s.ui.key(ch(U' '))[0].B);
}

TEST_F(KonselInput, TheLogPaneShowsTheNewestLinesAndHides) {
    for (int i = 0; i < 30; ++i) {
        s.log.append("line " + std::to_string(i) + "\n");
    }
    std::string screen = s.draw().toString();
    EXPECT_NE(screen.find("line 29"), std::string::npos);
    EXPECT_EQ(screen.find("line 0\n"), std::string::npos);
    s.ui.key(code(KeyCode::LogUp));
    screen = s.draw().toString();
    EXPECT_EQ(screen.find("line 29"), std::string::npos);
    s.ui.key(code(KeyCode::ToggleLog));
    EXPECT_FALSE(s.ui.logShown());
    EXPECT_EQ(s.draw().toString().find("line 2"), std::string::npos);
    // The program hides it through its "stdout" widget too.
    s.ui.key(code(KeyCode::ToggleLog));
    s.apply(record(ActionType::Hide, 2));
    EXPECT_FALSE(s.ui.logShown());
}

}  // namespace
}  // namespace konsel
