// Layout and drawing of the text-console toolkit, read back from a
// character grid: boxes, grids with gaps, groups, tabs, focus order, masking.
#include <gtest/gtest.h>

#include <cstring>

#include "konsel_screen.hpp"
#include "text.hpp"

namespace konsel {
namespace {

using gui::ActionType;
using gui::WidgetType;
using test::add;
using test::box;
using test::cell;
using test::record;
using Rows = std::vector<std::string>;

TEST(KonselLayout, HorizontalBoxesWrapAndVerticalBoxesStack) {
    test::Screen s(24, 20);
    s.apply(box(4, 3, true));
    for (int i = 0; i < 4; ++i) {
        static const char* words[] = {"alpha", "beta", "gamma", "delta"};
        s.apply(add(WidgetType::Label, 5 + i, 4, words[i]));
    }
    s.apply(box(10, 3, false));
    s.apply(add(WidgetType::Label, 11, 10, "top"));
    s.apply(add(WidgetType::Label, 12, 10, "two\nlines"));
    EXPECT_EQ(s.content(6), (Rows{"alpha  beta  gamma", "delta", "top", "two", "lines", ""}));
}

TEST(KonselLayout, GridColumnsFitTheirWidestCellAndKeepGaps) {
    test::Screen s;
    s.apply(add(WidgetType::Grid, 4, 3, "grid"));
    s.apply(cell(5, 4, "a", 1, 1));
    s.apply(cell(6, 4, "bb", 2, 1));
    s.apply(cell(7, 4, "ccc", 1, 2));
    s.apply(cell(8, 4, "d", 3, 2));  // (3,1) and (2,2) stay empty
    EXPECT_EQ(s.content(3), (Rows{"a    bb", "ccc      d", ""}));
}

// An expanded entry in a grid and a multi-line text box fill what their
// container offers, and never more: the group's frame stays on the screen.
TEST(KonselLayout, StretchedWidgetsFillTheWidthOfferedAndNoMore) {
    test::Screen s(60, 20);
    s.apply(add(WidgetType::Group, 4, 3, "g"));
    s.apply(box(5, 4, false));
    s.apply(add(WidgetType::Grid, 6, 5, "grid"));
    s.apply(cell(7, 6, "name", 1, 1));
    gui::Action entry = add(WidgetType::Textbox, 8, 6, "entry");
    entry.X = 1;
    entry.AtW = 2;
    entry.AtH = 1;
    s.apply(entry);
    gui::Action expand = record(ActionType::Pad, 8);
    expand.Expand = true;
    s.apply(expand);
    s.apply(add(WidgetType::Textbox, 9, 5, "lines"));
    const Rows rows = s.content(9);
    EXPECT_EQ(rows[0], "┌─ g ──────────────────────────────────────────────────────┐");
    EXPECT_EQ(rows[1], "│name  [                                                  ]│");
    EXPECT_EQ(rows[2], "│┌────────────────────────────────────────────────────────┐│");
    EXPECT_EQ(rows[8], "└──────────────────────────────────────────────────────────┘");
}

TEST(KonselLayout, GroupsFrameTheirChildrenUnderTheTitle) {
    test::Screen s;
    s.apply(add(WidgetType::Group, 4, 3, "a group"));
    s.apply(box(5, 4, false));
    s.apply(add(WidgetType::Label, 6, 5, "inside"));
    EXPECT_EQ(s.content(4), (Rows{"┌─ a group ─┐", "│inside     │", "└───────────┘", ""}));
}

TEST(KonselLayout, TabsShowABarAndOnlyTheChosenTab) {
    test::Screen s;
    s.apply(add(WidgetType::Tab, 4, 3, "One"));
    s.apply(box(5, 4, true));
    s.apply(add(WidgetType::Label, 6, 5, "first tab"));
    s.apply(add(WidgetType::Tab, 7, 3, "Two"));
    s.apply(box(8, 7, true));
    s.apply(add(WidgetType::Label, 9, 8, "second tab"));
    const Rows before = s.content(3);
    EXPECT_EQ(before[0], "\u25B8One\u25C2  Two") << "the focused entry between markers";
    EXPECT_EQ(before[2], "first tab");
    s.ui.focusOn(4);
    s.ui.key({KeyCode::Right, 0});
    EXPECT_EQ(s.content(3)[2], "second tab");
    EXPECT_EQ(s.ui.focus(), 7);
    EXPECT_EQ(s.content(1)[0], " One  \u25B8Two\u25C2");
}

TEST(KonselLayout, HiddenWidgetsTakeNoRoomAndMarginsInset) {
    test::Screen s;
    s.apply(box(4, 3, false));
    s.apply(add(WidgetType::Label, 5, 4, "hidden"));
    s.apply(record(ActionType::Hide, 5));
    s.apply(add(WidgetType::Label, 6, 4, "spaced"));
    s.apply(record(ActionType::Margin, 6));
    s.apply(add(WidgetType::Label, 7, 4, "after"));
    EXPECT_EQ(s.content(4), (Rows{"", " spaced", "", "after"}));
}

TEST(KonselLayout, FocusGoesInReadingOrderWhateverTheOrderOfCreation) {
    test::Screen s;
    s.apply(add(WidgetType::Grid, 4, 3, "grid"));
    auto button = [](std::int64_t id, const char* name, std::int64_t w, std::int64_t h) {
        gui::Action a = add(WidgetType::Button, id, 4, name);
        a.AtW = w;
        a.AtH = h;
        return a;
    };
    s.apply(button(5, "bottom right", 2, 2));
    s.apply(button(6, "top left", 1, 1));
    s.apply(button(7, "bottom left", 1, 2));
    s.apply(button(8, "top right", 2, 1));
    s.apply(button(9, "disabled", 3, 1));
    s.apply(record(ActionType::Disable, 9));
    EXPECT_EQ(s.ui.layout().focusOrder, (std::vector<Id>{6, 8, 7, 5}));
    // A disabled container takes its children out of the order.
    s.apply(record(ActionType::Disable, 4));
    EXPECT_TRUE(s.ui.layout().focusOrder.empty());
}

TEST(KonselLayout, PasswordEntriesShowOnlyMasks) {
    test::Screen s;
    gui::Action secret = add(WidgetType::Textbox, 4, 3, "password entry");
    secret.X = 1;
    secret.Password = true;
    s.apply(secret);
    s.ui.focusOn(4);
    for (const char32_t c : {U's', U'\u00E9', U'c'}) {
        s.ui.key({KeyCode::Char, c});
    }
    EXPECT_EQ(s.at(4).S,
              "s\xC3\xA9"
              "c");
    const Canvas c = s.draw();
    const std::string row = c.row(s.ui.contentTop());
    EXPECT_EQ(row.substr(0, 4), "[***");
    EXPECT_EQ(c.toString().find("s\xC3\xA9"), std::string::npos);
    EXPECT_EQ(c.cursorX, 4);  // after the third mask
}

TEST(KonselLayout, EveryKindHasALook) {
    test::Screen s(100, 24);
    s.apply(box(4, 3, true));
    struct Case {
        WidgetType kind;
        const char* name;
        const char* drawn;
    } cases[] = {
        {WidgetType::Button, "press", "[ press ]"},
        {WidgetType::Checkbox, "check", "[ ] check"},
        {WidgetType::Dropdown, "drop", "[         ▾]"},
        {WidgetType::Slider, "slide", "[|-------------------]"},
        {WidgetType::Spinner, "spin", "[-  0 +]"},
        {WidgetType::Image, "picture", "image: picture"},
    };
    Id id = 5;
    for (const auto& c : cases) {
        gui::Action a = add(c.kind, id++, 4, c.name);
        a.Y = c.kind == WidgetType::Slider || c.kind == WidgetType::Spinner ? 10 : 0;
        s.apply(a);
    }
    const std::string screen = s.draw().toString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(screen.find(c.drawn), std::string::npos) << screen;
    }
}

TEST(KonselLayout, OnlyVisibleRowsAreDrawnAndPagingScrolls) {
    test::Screen s(40, 12);
    s.apply(box(4, 3, false));
    for (int i = 0; i < 100; ++i) {
        s.apply(add(WidgetType::Button, 5 + i, 4, "button " + std::to_string(i)));
    }
    const int rows = s.ui.contentRows();
    EXPECT_EQ(s.content(1)[0], "[ button 0 ]");
    s.ui.key({KeyCode::PageDown, 0});
    EXPECT_EQ(s.ui.scroll(), rows - 1);
    EXPECT_EQ(s.content(1)[0], "[ button " + std::to_string(rows - 1) + " ]");
    // Focus follows the page, so Tab goes on from what is on the screen.
    EXPECT_EQ(s.ui.focus(), 5 + rows - 1);
    s.ui.mouse({MouseKind::WheelDown, 5, 3});
    EXPECT_EQ(s.ui.scroll(), rows + 2);
    s.ui.key({KeyCode::PageUp, 0});
    s.ui.key({KeyCode::PageUp, 0});
    EXPECT_EQ(s.ui.scroll(), 0);
    // The last button scrolls into view when it takes the focus.
    s.ui.focusOn(104);
    EXPECT_EQ(s.ui.scroll(), 100 - rows);
    EXPECT_EQ(s.content(rows).back(), "[ button 99 ]");
}

// A list of records in a padded grid under a tab: rows packed, the header
// and the tab bar kept on screen while the rows scroll, the focused row
// highlighted, a value too long for the screen cut with an ellipsis.
TEST(KonselLayout, RecordGridsReadAsAList) {
    test::Screen s(40, 12);
    s.apply(add(WidgetType::Tab, 4, 3, "Zone"));
    s.apply(add(WidgetType::Grid, 5, 4, "records"));
    std::int64_t id = 6;
    for (const char* header : {"Type", "Value", "Save"}) {
        s.apply(cell(id, 5, header, id - 5, 1));
        ++id;
    }
    constexpr int records = 30;
    for (int r = 0; r < records; ++r) {
        const std::string value = r == 1 ? std::string(60, 'v') + "END" : "host" + std::to_string(r);
        s.apply(cell(id++, 5, "TXT", 1, r + 2));
        gui::Action set = cell(id++, 5, "Value", 2, r + 2);
        s.apply(set);
        set.ActionType = ActionType::SetText;
        set.Text = set.S = value;
        s.apply(set);
        gui::Action load = add(WidgetType::Button, id++, 5, "Load");
        load.AtW = 3;
        load.AtH = r + 2;
        s.apply(load);
    }
    s.apply(record(ActionType::Pad, 5));
    const Rows top = s.content(5);
    EXPECT_EQ(top[0], " Zone") << "the bar, not focused: Tab begins in the content";
    EXPECT_EQ(top[2], " Type   Value                  Save") << "packed rows, a column kept free each side";
    EXPECT_EQ(top[3], " TXT    host0                  [ Load ]");
    // 40 columns: the long value is cut to what the Load buttons leave.
    EXPECT_EQ(top[4], " TXT    vvvvvvvvvvvvvvvvvvv\u2026   [ Load ]");
    EXPECT_EQ(s.ui.focus(), 6 + 3 + 2);
    const Canvas first = s.draw();
    const int row = s.ui.contentTop() + 1;
    EXPECT_NE(first.at(1, row).attr & Reverse, 0) << "the focused row is highlighted across the grid";
    EXPECT_EQ(first.at(1, row + 1).attr & Reverse, 0);

    s.ui.key({KeyCode::PageDown, 0});
    s.ui.key({KeyCode::PageDown, 0});
    ASSERT_GT(s.ui.scroll(), 2);
    const Rows later = s.content(4);
    EXPECT_EQ(later[0], " Zone") << "the tab bar stays";
    EXPECT_EQ(later[2], " Type   Value                  Save") << "so does the header";
    EXPECT_EQ(later[3].substr(0, 12), " TXT    host");
    // The focused row, under the header, is never hidden by it.
    const Widget& focused = s.at(s.ui.focus());
    EXPECT_GT(focused.box.y - s.ui.scroll(), 0);
}

// A multi-line box grows with the terminal, scrolls with the wheel under the
// pointer and with PgUp/PgDn when focused, says where its view is, and shows
// a new text from its top.
TEST(KonselLayout, TextBoxesGrowAndScrollTheirOwnText) {
    auto answer = [](int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) {
            text += "line " + std::to_string(i) + "\n";
        }
        return text;
    };
    for (const int height : {24, 40, 60}) {
        SCOPED_TRACE(height);
        test::Screen s(80, height);
        s.apply(box(4, 3, false));
        gui::Action text = add(WidgetType::Textbox, 5, 4, "answer");
        text.S = answer(100);
        s.apply(text);
        s.draw();
        const int rows = s.at(5).box.h - 2;
        EXPECT_EQ(rows, std::max(4, s.ui.contentRows() / 5));
        const Rows shown = s.content(rows + 2);
        EXPECT_EQ(shown[1], "\u2502line 1" + std::string(72, ' ') + "\u2502")
            << "a new text opens at its top";
        EXPECT_NE(shown[rows + 1].find(" 1-" + std::to_string(rows) + "/101\u25BC"), std::string::npos)
            << shown[rows + 1];

        s.ui.mouse({MouseKind::WheelDown, 10, 3});
        EXPECT_EQ(s.at(5).lineScroll, 3) << "the wheel over the box scrolls the box";
        EXPECT_EQ(s.ui.scroll(), 0);
        s.ui.focusOn(5);
        s.ui.key({KeyCode::PageDown, 0});
        EXPECT_EQ(s.at(5).lineScroll, 3 + rows - 1);
        s.ui.key({KeyCode::PageUp, 0});
        s.ui.key({KeyCode::PageUp, 0});
        EXPECT_EQ(s.at(5).lineScroll, 0);
        s.ui.mouse({MouseKind::WheelDown, 10, 3});
        text.ActionType = ActionType::SetText;
        text.S = answer(50);
        s.apply(text);
        EXPECT_EQ(s.at(5).lineScroll, 0) << "the next answer opens at its top too";
    }
}

// Paging a focused box goes on to the page at the box's end, so a PgDn that
// brought the focus into a box never gets stuck there.
TEST(KonselLayout, PagingGoesOnPastTheEndOfAFocusedBox) {
    test::Screen s(80, 24);
    s.apply(box(4, 3, false));
    gui::Action text = add(WidgetType::Textbox, 5, 4, "answer");
    text.S = "a\nb\nc\nd\ne\nf\ng";  // three more lines than the box shows
    s.apply(text);
    for (int i = 0; i < 40; ++i) {
        s.apply(add(WidgetType::Label, 10 + i, 4, "label " + std::to_string(i)));
    }
    s.draw();
    s.ui.focusOn(5);
    s.ui.key({KeyCode::PageDown, 0});
    EXPECT_GT(s.at(5).lineScroll, 0) << "the box first";
    EXPECT_EQ(s.ui.scroll(), 0);
    const int end = s.at(5).lineScroll;
    s.ui.key({KeyCode::PageDown, 0});
    EXPECT_EQ(s.at(5).lineScroll, end);
    EXPECT_GT(s.ui.scroll(), 0) << "then the page";
    s.ui.key({KeyCode::PageUp, 0});
    EXPECT_LT(s.at(5).lineScroll, end) << "up, the box first again";
    s.ui.key({KeyCode::PageUp, 0});
    s.ui.key({KeyCode::PageUp, 0});
    EXPECT_EQ(s.at(5).lineScroll, 0);
    EXPECT_EQ(s.ui.scroll(), 0);
}

// The help bar fits its width by leaving out whole keys, the least used
// first, and names the focused widget by the label the user reads.
TEST(KonselLayout, HelpBarFitsAndNamesTheFocusByItsLabel) {
    const std::string right = " Textbox: Auth Key ";
    for (const int width : {60, 80, 200}) {
        SCOPED_TRACE(width);
        const std::string bar = helpBar(width, right);
        EXPECT_EQ(textWidth(bar), width);
        EXPECT_TRUE(bar.ends_with(right));
        EXPECT_NE(bar.find("F10 quit"), std::string::npos);
        // Every key shown is shown whole.
        for (const auto& k : helpKeys) {
            const std::string first = std::string(k.text).substr(0, 3);
            const auto at = bar.find(first);
            if (at != std::string::npos && at < bar.size() - right.size()) {
                EXPECT_EQ(bar.compare(at, std::strlen(k.text), k.text), 0) << k.text;
            }
        }
        if (width == 200) {
            EXPECT_NE(bar.find("F2 debug"), std::string::npos) << "all keys when there is room";
        } else {
            EXPECT_EQ(bar.find("F2 debug"), std::string::npos) << "the least used key goes first";
        }
    }
    EXPECT_TRUE(helpBar(12, right).starts_with("F10 quit  "))
        << "the quit key stays longest; the rest is cut";

    test::Screen s(80, 12);
    s.apply(add(WidgetType::Grid, 4, 3, "creds"));
    s.apply(cell(5, 4, "Auth Key", 1, 1));
    gui::Action entry = add(WidgetType::Textbox, 6, 4, "CF_API_KEY");
    entry.X = 1;
    entry.AtW = 2;
    entry.AtH = 1;
    s.apply(entry);
    EXPECT_TRUE(s.draw().row(11).ends_with(" Textbox: Auth Key")) << s.draw().row(11);
}

// `/` searches the view as a pager does: Enter finds the first match from
// the top of the view, n the next, N the one before; matches are underlined,
// the current one reversed, and the view scrolls to it.
TEST(KonselLayout, SearchFindsAndScrollsToMatches) {
    test::Screen s(40, 12);
    s.apply(add(WidgetType::Grid, 4, 3, "records"));
    for (int r = 0; r < 300; ++r) {
        s.apply(cell(5 + 2 * r, 4, ("host" + std::to_string(r)).c_str(), 1, r + 1));
        gui::Action load = add(WidgetType::Button, 6 + 2 * r, 4, "Load");
        load.AtW = 2;
        load.AtH = r + 1;
        s.apply(load);
    }
    auto type = [&](const std::string& text) {
        for (const char c : text) {
            s.ui.key({KeyCode::Char, static_cast<char32_t>(c)});
        }
    };
    type("/host20");
    EXPECT_EQ(s.draw().row(11), "/host20") << "the query is typed in the help bar";
    s.ui.key({KeyCode::Enter, 0});
    EXPECT_EQ(s.ui.match(), 5 + 2 * 20);
    const Widget& hit = s.at(s.ui.match());
    ASSERT_GE(hit.box.y, s.ui.scroll());
    ASSERT_LT(hit.box.y, s.ui.scroll() + s.ui.contentRows());
    const Canvas c = s.draw();
    const int row = s.ui.contentTop() + hit.box.y - s.ui.scroll();
    EXPECT_EQ(c.row(row).substr(0, 6), "host20");
    EXPECT_NE(c.at(0, row).attr & Reverse, 0);
    type("n");
    EXPECT_EQ(s.ui.match(), 5 + 2 * 200) << "host200 comes next";
    EXPECT_GE(s.ui.scroll(), 190);
    type("n");
    EXPECT_EQ(s.ui.match(), 5 + 2 * 201);
    type("N");
    type("N");
    EXPECT_EQ(s.ui.match(), 5 + 2 * 20);
    type("N");
    EXPECT_EQ(s.ui.match(), 5 + 2 * 209) << "wraps round to the last";
    type("/nothing");
    s.ui.key({KeyCode::Enter, 0});
    EXPECT_EQ(s.ui.match(), 0);
    EXPECT_NE(s.draw().row(11).find("/nothing (not found)"), std::string::npos);
}

}  // namespace
}  // namespace konsel
