// vistrel's builder in process, under the offscreen platform: each record
// builds or changes the right Qt widget, user actions give the right events,
// and changes made by records give none.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <functional>
#include <string>
#include <vector>

#include "builder.hpp"
#include "eliding_label.hpp"
#include "geometry_file.hpp"
#include "log_view.hpp"
#include "tests/support/records.hpp"

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;

// Feeds hand-made records to a vistrel::Builder, then inspects the Qt widgets that result and the
// events that come back. Before each test the fixture builds a window, a tab and a horizontal box;
// tests then add widgets with ids from 10 up and change them through further records. Events
// travel the other way, from the widgets into the sink's vector, while the builder's text output
// collects in lines. Both vectors grow through a whole test unless it clears them, so the counts
// and indexes checked depend on the steps before. Where Qt finishes work later, a test runs the
// event loop before it looks.
class RecordingSink : public vistrel::EventSink {
public:
    void send(Action ev) override { events.push_back(std::move(ev)); }
    std::vector<Action> events;
};

// Ids of the base tree every test starts from: a window with one tab whose
// horizontal box holds the widgets under test.
constexpr std::int64_t windowId = 3;  // the window startTree makes
// Each record names its parent by id, so the base tree has to be built from the top down: the tab
// goes under 3, then the box under 4.
constexpr std::int64_t tabId = 4;
constexpr std::int64_t boxId = 5;

// Inside this fixture the plain name Builder means the fixture itself, so the class under test has
// to be written vistrel::Builder. GoogleTest makes a new fixture object for each test, so no
// widget, event or line carries over.
class Builder : public ::testing::Test {
protected:
    void SetUp() override {
        builder =
            std::make_unique<vistrel::Builder>(&sink, [this](const std::string& l) { lines.push_back(l); });
        // Set before the first record, so the whole base tree is built with a settle time of zero.
        // WindowsAndTabs relies on this: it expects the window to be visible straight after SetUp,
        // with no wait of its own.
        builder->setSettleMs(0);
        // InitToolkit has to come before the tree, because it drops what was there:
        // InitAndCloseToolkit finds no window after sending it again.
        apply(test_records::record(ActionType::InitToolkit, 0));
        test_records::startTree([this](const Action& a) { apply(a); }, "the window");
        apply(test_records::add(WidgetType::Tab, tabId, windowId, "the tab"));
        Action box = test_records::add(WidgetType::Box, boxId, tabId, "the tab box");
        // For a box B is the direction. True makes it horizontal; the Box row of
        // EachKindBecomesItsQtWidget sets it to false and gets TopToBottom.
        box.B = true;
        apply(box);
        // The window's first show is queued behind the records.
        QApplication::processEvents();
    }

    // The record has taken effect in the builder's table when this returns: add() looks the new
    // widget up right after it, without running the event loop. Showing and layout may still be
    // pending then.
    void apply(const Action& a) { builder->apply(a); }

    // Adds a widget of kind under parent; tweak fills in the rest of the record.
    QWidget* add(WidgetType kind, std::int64_t id, const std::string& name,
                 const std::function<void(Action&)>& tweak = {}, std::int64_t parent = boxId) {
        // tweak runs after the defaults are filled in, so it can overwrite them. It must leave
        // WidgetId alone, because the widget is looked up by the id argument and not by the
        // record's field.
        Action a = test_records::add(kind, id, parent, name);
        if (tweak) {
            tweak(a);
        }
        apply(a);
        return builder->widget(id);
    }

    // Adds a label at column w, row h (from 1) of grid.
    QWidget* addCell(std::int64_t id, int w, int h, const std::string& text, std::int64_t grid) {
        return add(
            WidgetType::Label, id, text,
            [w, h](Action& a) {
                a.AtW = w;
                a.AtH = h;
            },
            grid);
    }

    // The record a change operation of the library sends: the node as it is
    // after the change.
    Action change(ActionType type, WidgetType kind, std::int64_t id,
                  const std::function<void(Action&)>& fill = {}) {
        // The parent is given as boxId wherever the widget really sits, in a grid or as a window
        // of its own. Only a record that is about the parent needs the true one: DeleteAndMove
        // sets ParentId in fill for its Move.
        Action a = test_records::with(type, test_records::add(kind, id, boxId));
        if (fill) {
            fill(a);
        }
        return a;
    }

    // qobject_cast gives null for a widget of another class as well as for a null widget. The
    // EXPECT only records the failure and lets the test run on, so a caller has to check the
    // result before using it.
    template <class W>
    W* as(std::int64_t id) {
        auto* w = qobject_cast<W*>(builder->widget(id));
        EXPECT_NE(w, nullptr) << "widget " << id << " is not a " << W::staticMetaObject.className();
        return w;
    }

    RecordingSink sink;
    std::vector<std::string> lines;
    // Declared last so that it is destroyed first: the builder was given the address of sink and a
    // callback that writes to lines, and both must outlive it.
    std::unique_ptr<vistrel::Builder> builder;
};

// Each row adds one more widget to the same box and none is removed, so every row needs an id of
// its own. tweak shapes the Add record, and check looks at the finished widget after its class
// name has been compared.
TEST_F(Builder, EachKindBecomesItsQtWidget) {
    struct Case {
        WidgetType kind;
        std::function<void(Action&)> tweak;
        const char* className;
        std::function<void(QWidget*)> check;
    };
    const std::vector<Case> cases = {
        {WidgetType::Button,
         {},
         "QPushButton",
         [](QWidget* w) { EXPECT_EQ(static_cast<QPushButton*>(w)->text(), "w"); }},
        {WidgetType::Checkbox, [](Action& a) { a.B = true; }, "QCheckBox",
         [](QWidget* w) { EXPECT_TRUE(static_cast<QCheckBox*>(w)->isChecked()); }},
        {WidgetType::Dropdown,
         {},
         "QComboBox",
         [](QWidget* w) {
             EXPECT_FALSE(static_cast<QComboBox*>(w)->isEditable());
             EXPECT_EQ(static_cast<QComboBox*>(w)->count(), 0) << "its name is no choice";
         }},
        {WidgetType::Combobox,
         {},
         "QComboBox",
         [](QWidget* w) { EXPECT_TRUE(static_cast<QComboBox*>(w)->isEditable()); }},
        {WidgetType::Label,
         {},
         "QLabel",
         [](QWidget* w) { EXPECT_EQ(static_cast<QLabel*>(w)->text(), "w"); }},
        {WidgetType::Textbox,
         [](Action& a) {
             // X decides which text field is made: 1 gives a one-line QLineEdit. The next row
             // leaves X unset and gets a QPlainTextEdit, which keeps the line break in its text.
             a.X = 1;
             a.S = "typed";
         },
         "QLineEdit",
         [](QWidget* w) {
             auto* l = static_cast<QLineEdit*>(w);
             EXPECT_EQ(l->text(), "typed");
             EXPECT_EQ(l->echoMode(), QLineEdit::Normal);
             EXPECT_EQ(l->placeholderText(), "w");
         }},
        {WidgetType::Textbox, [](Action& a) { a.S = "two\nlines"; }, "QPlainTextEdit",
         [](QWidget* w) { EXPECT_EQ(static_cast<QPlainTextEdit*>(w)->toPlainText(), "two\nlines"); }},
        {WidgetType::Slider,
         [](Action& a) {
             a.X = 1;
             a.Y = 10;
             a.I = 4;
         },
         "QSlider",
         [](QWidget* w) {
             auto* s = static_cast<QSlider*>(w);
             EXPECT_EQ(s->minimum(), 1);
             EXPECT_EQ(s->maximum(), 10);
             EXPECT_EQ(s->value(), 4);
         }},
        {WidgetType::Spinner,
         [](Action& a) {
             // A QSpinBox starts with a minimum of 0, so the value -3 survives only if the range
             // is set before the value. In the other order it would be clamped to 0.
             a.X = -10;
             a.Y = 10;
             a.I = -3;
         },
         "QSpinBox",
         [](QWidget* w) {
             auto* s = static_cast<QSpinBox*>(w);
             EXPECT_EQ(s->minimum(), -10);
             EXPECT_EQ(s->maximum(), 10);
             EXPECT_EQ(s->value(), -3);
         }},
        {WidgetType::Image,
         {},
         "QLabel",
         [](QWidget* w) { EXPECT_EQ(static_cast<QLabel*>(w)->text(), "w"); }},
        {WidgetType::Group,
         {},
         "QGroupBox",
         [](QWidget* w) { EXPECT_EQ(static_cast<QGroupBox*>(w)->title(), "w"); }},
        {WidgetType::Box, [](Action& a) { a.B = false; }, "QWidget",
         [](QWidget* w) {
             EXPECT_EQ(static_cast<QBoxLayout*>(w->layout())->direction(), QBoxLayout::TopToBottom);
         }},
        {WidgetType::Grid,
         {},
         "QWidget",
         [](QWidget* w) { EXPECT_NE(qobject_cast<QGridLayout*>(w->layout()), nullptr); }},
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(String(c.kind)) + " as " + c.className);
        QWidget* w = add(c.kind, id++, "w", c.tweak);
        ASSERT_NE(w, nullptr);
        // This compares the exact class in the meta-object. A subclass with its own Q_OBJECT would
        // fail here, although a qobject_cast to the base class would accept it.
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        // In the tab's box, so on the window.
        EXPECT_EQ(w->window(), builder->widget(windowId));
        c.check(w);
    }
    // Checking a box or putting a slider at 4 while it is built can fire the same Qt signals as a
    // user's action. None of that may reach the sink.
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(Builder, WindowsAndTabs) {
    auto* window = qobject_cast<QMainWindow*>(builder->widget(windowId));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()) << "shown once its first records were in";
    EXPECT_EQ(window->windowTitle(), "the window");
    // Its tabs fill after it is shown and it keeps its first size: it
    // starts with room for a table.
    const QSize available = window->screen()->availableGeometry().size();
    // Multiplied before it is divided, so that integer division loses less than a pixel: a screen
    // 800 wide asks for at least 600.
    EXPECT_GE(window->width(), available.width() * 3 / 4);
    EXPECT_GE(window->height(), available.height() * 3 / 4);
    auto* tabs = window->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "the tab");
    // The page scrolls: what does not fit the window is reached by scrolling.
    EXPECT_NE(qobject_cast<QScrollArea*>(tabs->widget(0)), nullptr);

    // The parent is passed explicitly, since add() would otherwise put the tab into the box. It is
    // the second tab of the window, which is why the checks below use index 1.
    add(WidgetType::Tab, 20, "second tab", {}, windowId);
    EXPECT_EQ(tabs->count(), 2);
    apply(change(ActionType::SetText, WidgetType::Tab, 20, [](Action& a) { a.Text = a.S = "renamed"; }));
    EXPECT_EQ(tabs->tabText(1), "renamed");
    apply(change(ActionType::Hide, WidgetType::Tab, 20));
    EXPECT_FALSE(tabs->isTabVisible(1));

    // A second window is a top-level window of its own, also under a node.
    QWidget* second = add(WidgetType::Window, 21, "second window", {}, boxId);
    // A new window's first show is queued, as in SetUp, so the event loop has to run before its
    // visibility, position and size mean anything.
    QApplication::processEvents();
    EXPECT_TRUE(second->isWindow());
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(second->pos(), window->pos()) << "cascaded, not on top of the first";
    EXPECT_LT(second->width(), window->width()) << "no tabs: fitted to its content";
    // Only Text is filled in and S stays as the helper left it, so the title has to come from
    // Text.
    apply(change(ActionType::SetText, WidgetType::Window, 21, [](Action& a) { a.Text = "retitled"; }));
    EXPECT_EQ(second->windowTitle(), "retitled");
    apply(change(ActionType::Hide, WidgetType::Window, 21));
    EXPECT_FALSE(second->isVisible());
    apply(change(ActionType::Show, WidgetType::Window, 21));
    EXPECT_TRUE(second->isVisible());
}

// A record content is whatever a server answered: drawn as its literal text,
// never as markup (which would also load what an <img> names).
TEST_F(Builder, TextsFromTheProgramAreDrawnAsTheyAre) {
    const std::string hostile =
        R"(<h1 style="color:red">BIG RED</h1><a href="https://example.com/">click me</a><img src="/dev/zero">)";
    const QString literal = QString::fromStdString(hostile);
    // Text reaches a label in two ways, as the name in its Add record and later through SetText,
    // and each could forget to treat it as plain. The labels get different ids because both stay
    // in the box.
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "set by SetText" : "made by Add");
        const std::int64_t id = later ? 31 : 30;
        auto* label = qobject_cast<QLabel*>(add(WidgetType::Label, id, later ? "plain" : hostile));
        ASSERT_NE(label, nullptr);
        if (later) {
            apply(change(ActionType::SetText, WidgetType::Label, id,
                         [&](Action& a) { a.Text = a.S = hostile; }));
        }
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), literal);
        // Selectable, for a value to be copied, yet no Tab stop.
        label->setSelection(0, static_cast<int>(literal.size()));
        EXPECT_EQ(label->selectedText(), literal);
        EXPECT_EQ(label->focusPolicy() & Qt::TabFocus, 0);
        // Rich text would draw "BIG RED" and "click me" alone, far narrower.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(literal));
    }
    // No mnemonic taken from an '&' in a caption, no markup in a tool tip.
    auto* button = qobject_cast<QPushButton*>(add(WidgetType::Button, 32, "R&D <b>x</b>"));
    ASSERT_NE(button, nullptr);
    // mnemonic() reads a single '&' as the mark of a shortcut, so a raw "R&D" would give Alt+D,
    // while a doubled "&&" gives nothing. The width check after it wants room for the whole
    // caption, tags included.
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
    EXPECT_GE(button->sizeHint().width(), button->fontMetrics().horizontalAdvance("R&D <b>x</b>"));
    QWidget* slider = add(WidgetType::Slider, 33, hostile);
    // A slider has no caption, so its name is looked for in the tool tip. Reading the tip as HTML
    // imitates how Qt shows rich text: escaped markup comes back as the literal string, while
    // unescaped tags would vanish from toPlainText().
    QTextDocument tip;
    tip.setHtml(slider->toolTip());
    EXPECT_EQ(tip.toPlainText().trimmed(), literal);
}

// As konsel: choices kept as the records send them, repeated ones too, and
// none shown as chosen until one is (adding one also stores it as S).
TEST_F(Builder, DropDownsKeepEveryChoiceAndPickNoneByThemselves) {
    auto* c = qobject_cast<QComboBox*>(add(WidgetType::Dropdown, 40, "drop"));
    ASSERT_NE(c, nullptr);
    for (const char* choice : {"a.example", "b.example", "a.example"}) {
        apply(
            change(ActionType::AddText, WidgetType::Dropdown, 40, [&](Action& a) { a.Text = a.S = choice; }));
    }
    EXPECT_EQ(c->count(), 3);
    EXPECT_EQ(c->itemText(2), "a.example");
    // A QComboBox selects its first item by itself when one is added to an empty box that cannot
    // be edited, so without a step against that the index would be 0 here.
    EXPECT_EQ(c->currentIndex(), -1);
    // A replay's Add carries the last choice in Text and S: still no pick.
    auto* replayed = qobject_cast<QComboBox*>(
        add(WidgetType::Dropdown, 41, "drop", [](Action& a) { a.Text = a.S = "b.example"; }));
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(replayed->count(), 1);
    EXPECT_EQ(replayed->currentIndex(), -1);
    // Set picks by text: "b.example" is already the second choice, so the count stays at 3. A text
    // that is not in the list is added first, as the "beta" row of ChangeRecordsChangeTheWidget
    // shows.
    apply(change(ActionType::Set, WidgetType::Dropdown, 40, [](Action& a) { a.S = "b.example"; }));
    EXPECT_EQ(c->currentText(), "b.example");
    EXPECT_EQ(c->count(), 3) << "picking a choice that is there adds none";
}

TEST_F(Builder, GridPlacesChildrenAtTheirCells) {
    auto* grid = qobject_cast<QGridLayout*>(add(WidgetType::Grid, 10, "grid")->layout());
    ASSERT_NE(grid, nullptr);
    // The gallery's grid with a gap: (3,1) and (2,2) stay empty.
    const std::vector<std::pair<int, int>> cells = {{1, 1}, {2, 1}, {1, 2}, {3, 2}};
    std::int64_t id = 11;
    for (const auto& [w, h] : cells) {
        addCell(id++, w, h, "cell", 10);
    }
    id = 11;
    for (const auto& [w, h] : cells) {
        SCOPED_TRACE("cell " + std::to_string(w) + "," + std::to_string(h));
        // Records count cells from 1 and name the column first, while itemAtPosition() counts from
        // 0 and takes the row first. Cell (3,2) is therefore found at (1, 2).
        QLayoutItem* item = grid->itemAtPosition(h - 1, w - 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->widget(), builder->widget(id++));
    }
    // Row 0, column 2 is cell (3,1), and row 1, column 1 is cell (2,2). Children added later must
    // not slide into these gaps.
    EXPECT_EQ(grid->itemAtPosition(0, 2), nullptr);
    EXPECT_EQ(grid->itemAtPosition(1, 1), nullptr);
}

// The records grid: a header row, then rows whose "value" column holds the
// longest texts.
TEST_F(Builder, GridColumnsFitTheirContentAndTheHeaderStaysInView) {
    // The grid goes directly under the tab, without the base box between them, and the tab's own
    // widget is the scroll area that is scrolled below.
    QWidget* gridWidget = add(WidgetType::Grid, 10, "grid", {}, tabId);
    auto* grid = qobject_cast<QGridLayout*>(gridWidget->layout());
    ASSERT_NE(grid, nullptr);
    std::int64_t id = 11;
    // Ids run row by row, three to a row: the header has 11 to 13 and row 2 has 14 to 16. So 15 is
    // the value cell of row 2 and 14 its type cell, and the checks below rely on both numbers.
    auto cell = [&](int w, int h, const std::string& text) { addCell(id++, w, h, text, 10); };
    for (int w = 1; w <= 3; ++w) {
        cell(w, 1, std::vector<std::string>{"type", "value", "ttl"}[w - 1]);
    }
    for (int h = 2; h <= 200; ++h) {
        cell(1, h, "AAAA");
        cell(2, h, "v");
        cell(3, h, "300");
    }
    // A longer value that arrives by SetText moves the stretch.
    EXPECT_EQ(grid->columnStretch(0), 1) << "A";
    apply(change(ActionType::SetText, WidgetType::Label, 15,
                 [](Action& a) { a.Text = "a long value of a record, longer than all"; }));
    EXPECT_EQ(grid->columnStretch(0), 0);
    EXPECT_EQ(grid->columnStretch(1), 1);
    EXPECT_EQ(grid->columnStretch(2), 0);
    auto* page = qobject_cast<QScrollArea*>(builder->widget(tabId));
    ASSERT_NE(page, nullptr);
    page->window()->resize(640, 400);
    // The new size reaches the layout through the event loop. A scroll range above zero is the
    // sign that this has happened; before that the cell sizes below could be stale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->verticalScrollBar()->maximum() > 0; }));
    // Sized to content: the type column no wider than its widest label wants.
    EXPECT_LE(grid->cellRect(1, 0).width(),
              std::max(builder->widget(11)->sizeHint().width(), builder->widget(14)->sizeHint().width()));
    EXPECT_GT(grid->cellRect(1, 1).width(), grid->cellRect(1, 0).width() * 4);

    // Looked up anew on each call, because the strip need not exist until the page is first
    // scrolled. That is why null is accepted before the scrolling and ruled out after it.
    auto header = [&] { return page->viewport()->findChild<QWidget*>("gridHeader"); };
    EXPECT_TRUE(header() == nullptr || !header()->isVisible()) << "the header row is in view";
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(page->verticalScrollBar()->value(), 0);
    ASSERT_NE(header(), nullptr);
    EXPECT_TRUE(header()->isVisible());
    EXPECT_EQ(header()->geometry().top(), 0);
    QStringList texts;
    for (const QLabel* l : header()->findChildren<QLabel*>()) {
        texts << l->text();
        // texts has already grown by this label, so the first one gives 11 + 1 - 1 = 11 and the
        // third gives 13, the ids of the real header cells. Each x counts from its own parent, the
        // strip or the grid, so the two must start at the same left edge.
        EXPECT_EQ(l->x(), builder->widget(11 + texts.size() - 1)->x()) << "over its column";
    }
    EXPECT_EQ(texts, (QStringList{"type", "value", "ttl"}));
    page->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_FALSE(header()->isVisible());
}

// A record's value is for pasting elsewhere: selected with the mouse and
// copied with Ctrl+C, it is on the clipboard whole.
TEST_F(Builder, AGridValueCopiedReachesTheClipboard) {
    add(WidgetType::Grid, 10, "grid");
    const QString value = QStringLiteral("v=spf1 include:_spf.example.net ~all");
    add(
        WidgetType::Label, 11, "Value",
        [&](Action& a) {
            // Text differs from the record's name, "Value", so the checks also show that the label
            // displays Text and not its name.
            a.Text = value.toStdString();
            a.AtW = 1;
            a.AtH = 2;
        },
        10);
    auto* label = as<QLabel>(11);
    ASSERT_NE(label, nullptr);
    // The mouse positions below are worked out from the label's size, so the window has to be on
    // screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(label->window()));
    QApplication::clipboard()->clear();
    const int y = label->height() / 2;
    // The drag runs from one pixel inside the left edge to one pixel inside the right edge, so it
    // passes over every character.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, y));
    QTest::mouseMove(label, QPoint(label->width() - 1, y));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, y));
    EXPECT_EQ(label->selectedText(), value);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), value);

    // A right-click's Copy: the whole value, with nothing selected.
    QApplication::clipboard()->clear();
    // The first half has left the value on the clipboard and the whole label selected. Both are
    // cleared, or the menu's Copy could seem to work without copying anything, or only because of
    // the selection.
    label->setSelection(0, 0);
    // The signal is emitted directly instead of simulating a right-click. The menu has to open
    // without blocking, since a nested menu loop would keep the test from reaching the next line.
    Q_EMIT label->customContextMenuRequested(QPoint(2, y));
    auto* menu = label->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy");
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), value);
    menu->close();
}

// One long value (a DKIM key, markup a server answered) in a records grid
// narrower than the value: drawn cut with "…" rather than making the page
// scroll sideways, and whole in its tool tip and its Copy; whole again when
// the window has room.
TEST_F(Builder, ALongGridValueIsCutToTheWindowAndKeptWhole) {
    add(WidgetType::Grid, 10, "grid", {}, tabId);
    std::int64_t id = 11;
    auto cell = [&](int w, int h, const std::string& text) {
        // The id is used for the cell first and raised only in the return statement, so the caller
        // gets the id of the cell just made.
        addCell(id, w, h, text, 10);
        return id++;
    };
    const std::vector<std::string> header{"RR type", "hostname", "Proxy", "TTL", "Value", "Save"};
    for (int w = 1; w <= 6; ++w) {
        cell(w, 1, header[static_cast<std::size_t>(w - 1)]);
    }
    const QString key = QStringLiteral("<b>v=DKIM1; k=rsa; p=") + QString(400, QLatin1Char('Q')) + "</b>";
    std::int64_t shortId = 0;
    std::int64_t longId = 0;
    for (int h = 2; h <= 3; ++h) {
        for (int w = 1; w <= 6; ++w) {
            // With six cells to a row the header takes 11 to 16, row 2 takes 17 to 22 and row 3
            // takes 23 to 28. That makes shortId 21 and longId 27. Both cells start with a
            // placeholder text and get their values through SetText.
            const std::int64_t made = cell(w, h, w == 5 ? "Value" : "x");
            if (w == 5) {
                (h == 2 ? shortId : longId) = made;
            }
        }
    }
    apply(change(ActionType::SetText, WidgetType::Label, shortId, [](Action& a) { a.Text = "192.0.2.1"; }));
    apply(change(ActionType::SetText, WidgetType::Label, longId,
                 [&](Action& a) { a.Text = key.toStdString(); }));
    auto* page = qobject_cast<QScrollArea*>(builder->widget(tabId));
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    window->resize(640, 400);
    auto* cut = dynamic_cast<vistrel::ElidingLabel*>(builder->widget(longId));
    auto* whole = dynamic_cast<vistrel::ElidingLabel*>(builder->widget(shortId));
    ASSERT_TRUE(cut != nullptr && whole != nullptr);
    // U+2026 is the single character "…". shownText() is what is drawn, while text() keeps the
    // whole value, and the checks below need both to tell a cut on screen from a loss of data.
    const auto isCut = [](const vistrel::ElidingLabel* l) { return l->shownText().endsWith(QChar(0x2026)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return isCut(cut); })) << cut->shownText().size();
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
    // The scroll range does not say where the label ends, so its right edge is mapped into the
    // viewport and compared with the visible width.
    EXPECT_LE(cut->mapTo(page->viewport(), QPoint(cut->width(), 0)).x(), page->viewport()->width());
    EXPECT_LT(cut->fontMetrics().horizontalAdvance(cut->shownText()), cut->width());
    EXPECT_EQ(cut->text(), key);
    QTextDocument tip;
    tip.setHtml(cut->toolTip());
    EXPECT_EQ(tip.toPlainText(), key) << "the tool tip shows the text, not its markup";
    EXPECT_EQ(whole->shownText(), "192.0.2.1");
    // A tool tip appears only where the text is cut; a value shown in full has none.
    EXPECT_TRUE(whole->toolTip().isEmpty());

    // Copy takes the whole value.
    QApplication::clipboard()->clear();
    Q_EMIT cut->customContextMenuRequested(QPoint(2, 2));
    auto* menu = cut->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), key);
    // The menu is a child of the label and may still be open. Deleting it takes it off the label's
    // list of children before the window changes size.
    delete menu;

    // A new value of the cut cell: its tool tip follows.
    const QString other = QStringLiteral("v=spf1 ") + QString(300, QLatin1Char('a'));
    apply(change(ActionType::SetText, WidgetType::Label, longId,
                 [&](Action& a) { a.Text = other.toStdString(); }));
    // The label is still cut from the previous value, so waiting for the "…" alone could succeed
    // at once. The new beginning shows that the new text has been laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return isCut(cut) && cut->shownText().startsWith("v=spf1"); }));
    tip.setHtml(cut->toolTip());
    EXPECT_EQ(tip.toPlainText(), other);

    // The value has 307 characters, and this width leaves room for all of them, so both the "…"
    // and the tool tip have to go.
    window->resize(4000, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cut->shownText() == other; })) << "whole with room for it";
    EXPECT_TRUE(cut->toolTip().isEmpty());
}

// A zone's records arriving row by row, after the window's first show: the
// window neither moves nor resizes, and the values' column takes no more
// than the window offers.
TEST_F(Builder, TheWindowKeepsItsFirstGeometryWhileRowsArrive) {
    QWidget* window = builder->widget(windowId);
    // The geometry is read only once the window is on screen, so that a late change from its first
    // show is not blamed on the rows.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect first = window->geometry();
    add(WidgetType::Grid, 10, "grid", {}, tabId);
    std::int64_t id = 11;
    auto cell = [&](int w, int h, const std::string& text) { addCell(id++, w, h, text, 10); };
    for (int h = 1; h <= 251; ++h) {
        cell(1, h, h == 1 ? "RR type" : "TXT");
        cell(2, h, h == 1 ? "hostname" : "host" + std::to_string(h) + ".example.org");
        // Row h holds h letters, up to 251 in the last one, so each new row brings the longest
        // value so far and would widen the window or the page again if nothing held it back.
        cell(3, h, h == 1 ? "Value" : std::string(static_cast<std::size_t>(h), 'v'));
        // Run after each row, so the layout can react to every step. Without it the rows would
        // arrive as one batch and a window that grows along the way could go unnoticed.
        QApplication::processEvents();
    }
    EXPECT_EQ(window->geometry(), first);
    auto* page = qobject_cast<QScrollArea*>(builder->widget(tabId));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0) << "the rows scroll instead";
}

TEST_F(Builder, ChangeRecordsChangeTheWidget) {
    struct Case {
        const char* what;
        WidgetType kind;
        // Fills in the Add record, while fill does the same for the change record. The two are
        // built separately, so a field that has to hold in both, such as X for an entry line or Y
        // for a slider, must be set twice.
        std::function<void(Action&)> made;
        ActionType type;
        std::function<void(Action&)> fill;
        std::function<void(QWidget*)> check;
    };
    // The order of the rows matters. Counted from 0, row n gets id 10 + n, and the constants after
    // the loop name four rows by id: the Hide row is number 12, so its button is 22. A new row
    // belongs at the end.
    const std::vector<Case> cases = {
        {"label SetText",
         WidgetType::Label,
         {},
         ActionType::SetText,
         [](Action& a) { a.Text = a.S = "new"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QLabel*>(w)->text(), "new"); }},
        {"button SetText",
         WidgetType::Button,
         {},
         ActionType::SetText,
         [](Action& a) { a.Text = a.S = "press"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QPushButton*>(w)->text(), "press"); }},
        {"group SetText",
         WidgetType::Group,
         {},
         ActionType::SetText,
         [](Action& a) { a.Text = a.S = "titled"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QGroupBox*>(w)->title(), "titled"); }},
        {"entry SetText", WidgetType::Textbox, [](Action& a) { a.X = 1; }, ActionType::SetText,
         [](Action& a) {
             a.X = 1;
             a.Text = a.S = "abcdef";
         },
         [](QWidget* w) { EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), "abcdef"); }},
        {"text area Set",
         WidgetType::Textbox,
         {},
         ActionType::Set,
         [](Action& a) { a.Text = a.S = "x"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QPlainTextEdit*>(w)->toPlainText(), "x"); }},
        {"check box Set",
         WidgetType::Checkbox,
         {},
         ActionType::Set,
         [](Action& a) { a.B = true; },
         [](QWidget* w) { EXPECT_TRUE(static_cast<QCheckBox*>(w)->isChecked()); }},
        {"slider Set", WidgetType::Slider, [](Action& a) { a.Y = 100; }, ActionType::Set,
         [](Action& a) {
             a.Y = 100;
             a.I = 7;
         },
         [](QWidget* w) { EXPECT_EQ(static_cast<QSlider*>(w)->value(), 7); }},
        {"spinner Set", WidgetType::Spinner,
         [](Action& a) {
             a.X = -5;
             a.Y = 5;
         },
         ActionType::Set,
         [](Action& a) {
             a.X = -5;
             a.Y = 5;
             a.I = -2;
         },
         [](QWidget* w) { EXPECT_EQ(static_cast<QSpinBox*>(w)->value(), -2); }},
        {"drop-down AddText offers without picking",
         WidgetType::Dropdown,
         {},
         ActionType::AddText,
         [](Action& a) { a.Text = a.S = "alpha"; },
         [](QWidget* w) {
             auto* c = static_cast<QComboBox*>(w);
             EXPECT_EQ(c->count(), 1);
             EXPECT_EQ(c->itemText(0), "alpha");
             EXPECT_EQ(c->currentIndex(), -1);
         }},
        {"drop-down Add on an existing one adds S",
         WidgetType::Dropdown,
         {},
         ActionType::Add,
         [](Action& a) { a.S = "x"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QComboBox*>(w)->findText("x"), 0); }},
        {"drop-down Set picks, adding the choice",
         WidgetType::Dropdown,
         {},
         ActionType::Set,
         [](Action& a) { a.Text = a.S = "beta"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QComboBox*>(w)->currentText(), "beta"); }},
        {"combo box SetText",
         WidgetType::Combobox,
         {},
         ActionType::SetText,
         [](Action& a) { a.Text = a.S = "free text"; },
         [](QWidget* w) { EXPECT_EQ(static_cast<QComboBox*>(w)->currentText(), "free text"); }},
        {"Hide",
         WidgetType::Button,
         {},
         ActionType::Hide,
         {},
         [](QWidget* w) { EXPECT_TRUE(w->isHidden()); }},
        {"Disable",
         WidgetType::Button,
         {},
         ActionType::Disable,
         {},
         [](QWidget* w) { EXPECT_FALSE(w->isEnabled()); }},
        {"Margin",
         WidgetType::Box,
         {},
         ActionType::Margin,
         {},
         [](QWidget* w) { EXPECT_GT(w->layout()->contentsMargins().left(), 0); }},
        {"Unpad",
         WidgetType::Box,
         {},
         ActionType::Unpad,
         {},
         [](QWidget* w) { EXPECT_EQ(w->layout()->spacing(), 0); }},
        {"Pad with Expand",
         WidgetType::Label,
         {},
         ActionType::Pad,
         [](Action& a) { a.Expand = true; },
         [](QWidget* w) {
             // Expand works on the parent's layout and not on the label itself: the label's place
             // in the base box gets a stretch of 1.
             auto* box = static_cast<QBoxLayout*>(w->parentWidget()->layout());
             EXPECT_EQ(box->stretch(box->indexOf(w)), 1);
         }},
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* w = add(c.kind, id, "w", c.made);
        ASSERT_NE(w, nullptr);
        apply(change(c.type, c.kind, id, c.fill));
        // w was fetched before the change, so the check also requires that the record alters this
        // same widget and does not put a new one in its place.
        c.check(w);
        ++id;
    }
    // And back: Show, Enable, Unmargin, Pad without Expand, on the widgets
    // of the Hide, Disable, Margin and Unpad rows.
    const std::int64_t hidden = 22;
    const std::int64_t disabled = 23;
    const std::int64_t margined = 24;
    const std::int64_t unpadded = 25;
    apply(change(ActionType::Show, WidgetType::Button, hidden));
    EXPECT_FALSE(builder->widget(hidden)->isHidden());
    apply(change(ActionType::Enable, WidgetType::Button, disabled));
    EXPECT_TRUE(builder->widget(disabled)->isEnabled());
    apply(change(ActionType::Unmargin, WidgetType::Box, margined));
    EXPECT_EQ(builder->widget(margined)->layout()->contentsMargins().left(), 0);
    // On a box Pad restores the spacing between its children, the reverse of Unpad, whereas the
    // "Pad with Expand" row acts on a label's place in its parent.
    apply(change(ActionType::Pad, WidgetType::Box, unpadded));
    EXPECT_GT(builder->widget(unpadded)->layout()->spacing(), 0);
    EXPECT_TRUE(sink.events.empty()) << "records change widgets without events";
}

TEST_F(Builder, DeleteAndMove) {
    add(WidgetType::Group, 10, "group");
    add(WidgetType::Box, 11, "inner", {}, 10);
    // A QPointer turns null when its widget is destroyed. A plain pointer would dangle, and the
    // last check could not tell whether the label is still alive. The label starts two levels
    // below the group that is deleted.
    QPointer<QWidget> label = add(WidgetType::Label, 12, "label", {}, 11);
    add(WidgetType::Box, 13, "other");

    apply(change(ActionType::Move, WidgetType::Label, 12, [](Action& a) { a.ParentId = 13; }));
    EXPECT_EQ(label->parentWidget(), builder->widget(13));

    // The record names only the group, yet the box inside it must go too. The label would have
    // gone the same way if it had not been moved to 13 first.
    apply(change(ActionType::Delete, WidgetType::Group, 10));
    EXPECT_EQ(builder->find(10), nullptr);
    EXPECT_EQ(builder->find(11), nullptr);
    EXPECT_NE(builder->find(12), nullptr) << "moved out before the delete";
    // Widgets handed to deleteLater() are destroyed only when this event is delivered, and
    // processEvents() alone does not do that. Sending it here makes sure that the QPointer check
    // comes after the real destruction.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Records for a deleted widget are dropped.
    apply(change(ActionType::SetText, WidgetType::Box, 11));
    EXPECT_TRUE(label);
}

TEST_F(Builder, InitAndCloseToolkit) {
    QWidget* window = builder->widget(windowId);
    apply(test_records::record(ActionType::CloseToolkit, 0));
    EXPECT_TRUE(builder->closed());
    // Closing only hides the window, so the pointer taken at the start can still be used here. It
    // must not be used once InitToolkit has been sent again, because the old tree is dropped then.
    EXPECT_FALSE(window->isVisible());
    // Records are still taken while closed.
    add(WidgetType::Label, 10, "after close");
    EXPECT_NE(builder->widget(10), nullptr);

    apply(test_records::record(ActionType::InitToolkit, 0));
    EXPECT_FALSE(builder->closed());
    EXPECT_EQ(builder->find(windowId), nullptr) << "a replay of the whole tree follows";
}

TEST_F(Builder, UserActionsSendEventsWithTheirValue) {
    auto* line = static_cast<QLineEdit*>(add(WidgetType::Textbox, 10, "entry", [](Action& a) { a.X = 1; }));
    auto* area = static_cast<QPlainTextEdit*>(add(WidgetType::Textbox, 11, "area"));
    auto* check = static_cast<QCheckBox*>(add(WidgetType::Checkbox, 12, "check"));
    auto* drop = static_cast<QComboBox*>(add(WidgetType::Dropdown, 13, "drop"));
    auto* combo = static_cast<QComboBox*>(add(WidgetType::Combobox, 14, "combo"));
    auto* slider = static_cast<QSlider*>(add(WidgetType::Slider, 15, "slider", [](Action& a) { a.Y = 100; }));
    auto* spin = static_cast<QSpinBox*>(add(WidgetType::Spinner, 16, "spin", [](Action& a) { a.Y = 10; }));
    auto* button = static_cast<QPushButton*>(add(WidgetType::Button, 17, "button"));
    for (const char* choice : {"alpha", "beta"}) {
        Action a = change(ActionType::AddText, WidgetType::Dropdown, 13,
                          [choice](Action& r) { r.Text = r.S = choice; });
        apply(a);
    }
    // The clicks below aim at the middle of a widget, which is right only once the new widgets
    // have been shown and laid out.
    QApplication::processEvents();

    struct Case {
        const char* what;
        std::function<void()> act;
        std::int64_t id;
        WidgetType kind;
        std::function<void(const Action&)> value;
    };
    // The expected values follow from the starting state. The drop-down has nothing chosen, so one
    // Down picks "alpha" and not "beta"; the slider and the spinner start at 0, so one step gives
    // 1.
    const std::vector<Case> cases = {
        {"typing in an entry line", [&] { QTest::keyClicks(line, "ab"); }, 10, WidgetType::Textbox,
         [](const Action& e) { EXPECT_EQ(e.S, "ab"); }},
        {"typing in a text area", [&] { QTest::keyClicks(area, "x"); }, 11, WidgetType::Textbox,
         [](const Action& e) { EXPECT_EQ(e.S, "x"); }},
        {"toggling a check box", [&] { QTest::mouseClick(check, Qt::LeftButton); }, 12, WidgetType::Checkbox,
         [](const Action& e) { EXPECT_TRUE(e.B); }},
        {"picking from a drop-down", [&] { QTest::keyClick(drop, Qt::Key_Down); }, 13, WidgetType::Dropdown,
         [](const Action& e) { EXPECT_EQ(e.S, "alpha"); }},
        {"typing in a combo box", [&] { QTest::keyClicks(combo, "z"); }, 14, WidgetType::Combobox,
         [](const Action& e) { EXPECT_EQ(e.S, "z"); }},
        {"moving a slider", [&] { QTest::keyClick(slider, Qt::Key_Right); }, 15, WidgetType::Slider,
         [](const Action& e) { EXPECT_EQ(e.I, 1); }},
        {"spinning a spinner", [&] { QTest::keyClick(spin, Qt::Key_Up); }, 16, WidgetType::Spinner,
         [](const Action& e) { EXPECT_EQ(e.I, 1); }},
        {"clicking a button", [&] { QTest::mouseClick(button, Qt::LeftButton); }, 17, WidgetType::Button,
         [](const Action&) {}},
        {"closing a window", [&] { builder->widget(windowId)->close(); }, windowId, WidgetType::Window,
         [](const Action&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.events.clear();
        c.act();
        ASSERT_FALSE(sink.events.empty());
        // One action can send several events: typing "ab" sends "a" and then "ab". Only the last
        // one carries the final value.
        const Action& e = sink.events.back();
        EXPECT_EQ(e.WidgetId, c.id);
        EXPECT_EQ(e.WidgetType, c.kind);
        EXPECT_NE(e.ActionType, ActionType::UserQuit);
        EXPECT_NE(e.ActionType, ActionType::EnableDebug);
        c.value(e);
    }
    // One event per keystroke, each with the whole text so far.
    sink.events.clear();
    // The entry line still holds "ab" from the first row of the table, so the two keys give "abc"
    // and then "abcd".
    QTest::keyClicks(line, "cd");
    ASSERT_EQ(sink.events.size(), 2U);
    EXPECT_EQ(sink.events[0].S, "abc");
    EXPECT_EQ(sink.events[1].S, "abcd");
    // The window's close button hides it and leaves the decision to the program.
    EXPECT_FALSE(builder->widget(windowId)->isVisible());
    EXPECT_NE(builder->find(windowId), nullptr);
}

TEST_F(Builder, RecordsChangingValuesSendNoEvents) {
    add(WidgetType::Textbox, 10, "entry", [](Action& a) { a.X = 1; });
    add(WidgetType::Textbox, 11, "area");
    add(WidgetType::Checkbox, 12, "check");
    add(WidgetType::Dropdown, 13, "drop");
    add(WidgetType::Combobox, 14, "combo");
    add(WidgetType::Slider, 15, "slider", [](Action& a) { a.Y = 100; });
    add(WidgetType::Spinner, 16, "spin", [](Action& a) { a.Y = 10; });
    // Every one of the four record types is sent to all seven widgets, 28 pairs in all, including
    // pairs that make little sense, such as AddText on a check box. None may be taken for a user's
    // action.
    for (const ActionType type :
         {ActionType::Set, ActionType::SetText, ActionType::AddText, ActionType::Add}) {
        for (std::int64_t id = 10; id <= 16; ++id) {
            SCOPED_TRACE(std::string(String(type)) + " on " + std::to_string(id));
            const WidgetType kind = builder->find(id)->kind;
            apply(change(type, kind, id, [id](Action& a) {
                // Only widget 10 is a one-line entry and needs X = 1. For the slider and the
                // spinner X is the lower end of the range, so it stays 0, and I = 5 lies between
                // that and Y = 100.
                a.X = id == 10 ? 1 : 0;
                a.Y = 100;
                a.Text = a.S = "v" + std::to_string(id);
                a.B = true;
                a.I = 5;
            }));
            // Run before each check, so that an event that was queued instead of sent at once
            // would show up too.
            QApplication::processEvents();
            EXPECT_TRUE(sink.events.empty());
        }
    }
    // These two make sure that the records were really carried out; a builder that ignored them
    // all would have sent no events either.
    EXPECT_TRUE(static_cast<QCheckBox*>(builder->widget(12))->isChecked());
    EXPECT_EQ(static_cast<QSpinBox*>(builder->widget(16))->value(), 5);
}

TEST_F(Builder, PasswordEntryShowsNoClearText) {
    auto* secret = static_cast<QLineEdit*>(add(WidgetType::Textbox, 10, "password", [](Action& a) {
        a.X = 1;
        a.Password = true;
        a.S = "hunter2";
    }));
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secret->displayText().indexOf("hunter2"), -1);
    QTest::keyClicks(secret, "x");
    ASSERT_EQ(sink.events.size(), 1U);
    EXPECT_EQ(sink.events[0].S, "hunter2x") << "the library needs the value itself";
    EXPECT_TRUE(sink.events[0].Password);

    // Dump finds the widget by its id, so the kind can be Unknown.
    apply(change(ActionType::Dump, WidgetType::Unknown, 10));
    ASSERT_EQ(lines.size(), 1U);
    // The field holds "hunter2x" by now, and a search for "hunter2" would find that as well.
    EXPECT_EQ(lines[0].find("hunter2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("value = ********"), std::string::npos) << lines[0];
    EXPECT_EQ(vistrel::geometryText(*builder).find("hunter2"), std::string::npos);
}

TEST_F(Builder, DumpAndTheToolkitSwitch) {
    add(WidgetType::Button, 10, "press me");
    apply(change(ActionType::Dump, WidgetType::Unknown, 10));
    apply(change(ActionType::Dump, WidgetType::Unknown, 99));
    ASSERT_EQ(lines.size(), 2U);
    // rfind() with position 0 can match only at the very start, so this tests the beginning of the
    // line and leaves the rest of it open.
    EXPECT_EQ(lines[0].rfind("vistrel Dump() id = 10 kind = Button name = press me widget = QPushButton", 0),
              0U)
        << lines[0];
    EXPECT_EQ(lines[1], "vistrel Dump() id = 99 not shown by this toolkit");

    // A Flag record with S = "Toolkit" turns tracing on for the records after it. The switch
    // itself leaves no line, so lines grows from 2 to 3 through the label's Add alone.
    Action flag = test_records::with(ActionType::Set, test_records::add(WidgetType::Flag, 0, 0));
    flag.S = "Toolkit";
    flag.B = true;
    apply(flag);
    add(WidgetType::Label, 11, "traced");
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2], "vistrel record Add id = 11 Label traced");
}

TEST_F(Builder, MenuSendsDebugAndQuit) {
    auto* window = static_cast<QMainWindow*>(builder->widget(windowId));
    std::map<QString, QAction*> items;
    for (QAction* menu : window->menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            // Items are keyed by shortcut, so the test does not depend on captions or on the menu
            // an item is in. Items without a shortcut share the empty key, which is not looked up.
            items[item->shortcut().toString()] = item;
        }
    }
    // These checks must stop the test: operator[] on a missing key would insert a null action, and
    // trigger() would then be called on it.
    ASSERT_TRUE(items.count("Ctrl+Q"));
    ASSERT_TRUE(items.count("Ctrl+D"));
    ASSERT_TRUE(items.count("Ctrl+L"));
    items["Ctrl+D"]->trigger();
    items["Ctrl+Q"]->trigger();
    ASSERT_EQ(sink.events.size(), 2U);
    EXPECT_EQ(sink.events[0].ActionType, ActionType::EnableDebug);
    EXPECT_EQ(sink.events[1].ActionType, ActionType::UserQuit);
    items["Ctrl+L"]->trigger();
    EXPECT_TRUE(builder->logView()->isVisible());
}

// A dialog's keyboard path: Tab leaves the request box, Ctrl+S presses its
// one Save, Ctrl+Q closes the dialog alone (its close event) and quits only
// from the main window.
TEST_F(Builder, DialogKeysNeverTrapOrQuitFromADialog) {
    QWidget* dialog = add(WidgetType::Window, 50, "dialog", {}, boxId);
    add(WidgetType::Box, 51, "dialog box", {}, 50);
    auto* request = qobject_cast<QPlainTextEdit*>(add(WidgetType::Textbox, 52, "request", {}, 51));
    auto* save = qobject_cast<QPushButton*>(add(WidgetType::Button, 53, "Save", {}, 51));
    ASSERT_NE(request, nullptr);
    ASSERT_NE(save, nullptr);
    QApplication::processEvents();
    // Keyboard focus moves only within the active window, so the dialog is activated before the
    // request box gets the focus and Tab is pressed.
    dialog->activateWindow();
    request->setFocus();
    QTest::keyClick(request, Qt::Key_Tab);
    EXPECT_EQ(request->toPlainText(), "") << "no tab typed into the request";
    EXPECT_EQ(QApplication::focusWidget(), save);
    sink.events.clear();

    auto trigger = [](QWidget* window, const QString& keys) {
        // Triggers the first action of the window with this shortcut instead of sending keys, so
        // the result does not depend on where the focus is. False means that the window has no
        // such action.
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->shortcut().toString() == keys) {
                a->trigger();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(trigger(dialog, "Ctrl+S"));
    ASSERT_EQ(sink.events.size(), 1U);
    EXPECT_EQ(sink.events[0].WidgetId, 53) << "Save pressed";
    EXPECT_TRUE(save->isDefault());
    ASSERT_TRUE(trigger(dialog, "Ctrl+Q"));
    // The sink is not cleared after Save, so the close event is the second entry. A single new
    // entry also shows that no quit was sent along with it.
    ASSERT_EQ(sink.events.size(), 2U);
    EXPECT_EQ(sink.events[1].WidgetId, 50) << "the dialog's close event, not a quit";
    EXPECT_NE(sink.events[1].ActionType, ActionType::UserQuit);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(trigger(builder->widget(windowId), "Ctrl+Q"));
    EXPECT_EQ(sink.events.back().ActionType, ActionType::UserQuit);
}

TEST_F(Builder, LogViewShowsWholeLines) {
    // "second " has no line end yet, so it is held back. The next call completes it, and the two
    // pieces must appear as one line, "second half".
    builder->appendLog("first line\nsecond ");
    EXPECT_EQ(builder->logView()->shownText(), "first line");
    builder->appendLog("half\n");
    EXPECT_EQ(builder->logView()->shownText(), "first line\nsecond half");
    EXPECT_EQ(builder->widget(2), builder->logView()) << "the stdout node is the log view";
}

}  // namespace
