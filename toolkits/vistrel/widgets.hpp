// The widget factory: one Qt widget per kind of the library's tree, and how
// each kind takes the values a record carries. One source file per family:
// containers (window, tab, group, box, grid), controls (button, check box,
// label, image), choices (drop-down, combo box), texts, numbers.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "entry.hpp"
#include "event_sink.hpp"
#include "gui/toolkit/widget.hpp"

class QString;

namespace vistrel {

class ElidingLabel;

// What the widgets need from the rest of the toolkit. Lives as long as the
// Builder; GUI thread only.
struct Context {
    EventSink* events = nullptr;
    // True while a record is applied: a change it makes is no user's, so
    // the widgets send no event for it.
    bool applying = false;
    // The program's first window: Ctrl+Q quits there and closes any other.
    QPointer<QWidget> mainWindow;
    // The window menu's entries.
    std::function<void()> openDebug;
    std::function<void()> openLog;
    std::function<void()> quit;

    // An event on the widget e, without a value yet.
    gui::Action event(const Entry& e, gui::ActionType kind) const;
    // Hands the event over unless a record is being applied.
    void send(gui::Action ev) const;
};

// How a record changes a widget that exists.
enum class Change { Add, Set, SetText, AddText };

// Makes e's widget from its Add record; leaves e.widget null for kinds that
// show nothing (root, flag). Stdout is the Builder's.
void makeWidget(Entry& e, const gui::Action& rec, Context& ctx);
// Applies the value of a record to e's widget, as its kind reads it.
void changeWidget(Entry& e, const gui::Action& rec, Change change);

// The families, called by the two functions above.
void makeContainer(Entry& e, const gui::Action& rec, Context& ctx);
void changeContainer(Entry& e, const gui::Action& rec, Change change);
void makeControl(Entry& e, const gui::Action& rec, Context& ctx);
void changeControl(Entry& e, const gui::Action& rec, Change change);
void makeChoices(Entry& e, const gui::Action& rec, Context& ctx);
void changeChoices(Entry& e, const gui::Action& rec, Change change);
void makeText(Entry& e, const gui::Action& rec, Context& ctx);
void changeText(Entry& e, const gui::Action& rec, Change change);
void makeNumber(Entry& e, const gui::Action& rec, Context& ctx);
void changeNumber(Entry& e, const gui::Action& rec, Change change);

QString qs(const std::string& s);

// Texts from the program are drawn as they are, never read as markup: a
// record may hold anything a server answered.
// Button, check box, tab and group titles: '&' doubled, so it is no mnemonic.
QString plainCaption(const std::string& s);
// Window titles: "[*]" doubled, so it is no modified-mark placeholder.
QString plainWindowTitle(const std::string& s);
// Tool tips, which Qt reads as rich text when they look like it: escaped.
QString plainToolTip(const std::string& s);
// A label that never guesses rich text (which would also load what an
// <img> names); an ElidingLabel, not eliding until a grid asks it to.
ElidingLabel* plainLabel(const std::string& s);

}  // namespace vistrel
