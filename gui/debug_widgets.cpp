// The widget workbench: the active widget's identity, the library's
// per-widget operations and records, and new widgets of a chosen kind.
#include <array>
#include <string>

#include "gui/debug.hpp"
#include "gui/debug_internal.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"

namespace gui {

namespace {

// Looks up the active widget for the button named by `what`, which serves the log line alone. A
// null result has already been logged here, so callers just return.
Node* active(const char* what) {
    Node* n = activeWidget();
    if (n == nullptr) {
        log(debugError, what, "no widget is active");
    }
    return n;
}

// A record of kind `kind` built from the active widget and sent as it is:
// the tree does not change. Under the dispatch lock, so it stays in order
// with the changes around it.
void sendRecord(ActionType kind, const char* what) {
    Node* n = active(what);
    if (n == nullptr) {
        return;
    }
    // Taken after the null check and held until sendAction returns, so the record's content and
    // its place in the order belong together.
    detail::DispatchGuard dispatch(detail::dispatchLock());
    sendAction(newAction(n, kind));
}

// AddText() and SetText(): the name box's text into S first.
void sendTextRecord(ActionType kind, const char* what) {
    Node* n = active(what);
    // Null until DebugWidgetWindow() has stored the box. That case returns silently, while a
    // missing active widget has been logged by active().
    Node* name = detail::debugSnapshot().activeLabelNewName;
    if (n == nullptr || name == nullptr) {
        return;
    }
    // Read before either lock is taken, so nothing GetText() does happens while they are held.
    const std::string text = name->GetText();
    // Dispatch lock first, tree lock inside it. The tree lock covers the store alone; the dispatch
    // lock spans store and send, so no other holder of it can send between the two.
    detail::DispatchGuard dispatch(detail::dispatchLock());
    {
        detail::TreeGuard tree(detail::treeLock());
        // S is replaced for both kinds, so AddText() too leaves the added text as the widget's S.
        n->S = text;
    }
    sendAction(newAction(n, kind));
}

// Makes a child of the active widget from the workbench's input boxes. It reads the boxes, settles
// the cell, logs the state before the change, and then lets the type's text choose the
// constructor.
void addWidget() {
    const detail::DebugState s = detail::debugSnapshot();
    Node* n = active("Add()");
    // The name, X, Y and B boxes are stored in one update, so testing the name stands for all
    // four.
    if (n == nullptr || s.activeLabelNewName == nullptr) {
        return;
    }
    const std::string name = s.activeLabelNewName->GetText();
    const Action x = s.activeLabelNewX->snapshot();
    const Action y = s.activeLabelNewY->snapshot();
    const bool b = s.activeLabelNewB->Checked();
    const std::string type = s.activeLabelNewType->GetText();
    const std::int64_t newX = x.I;
    const std::int64_t newY = y.I;

    Node::Cell cell{};
    // Y alone decides. At -1, the spinner's lowest value, the cell is the one Next() reports and X
    // has no part in it; otherwise SetNext() moves the position first. X 2 and Y 3 give the cell
    // (2,3).
    if (newY == -1) {
        cell = n->Next();
    } else {
        n->SetNext(newX, newY);
        cell = {newX, newY};
    }
    // The cell becomes part of the name: "snow" at (2,3) is called "snow (2,3)".
    const std::string newName = name + " (" + std::to_string(cell.w) + "," + std::to_string(cell.h) + ")";
    const Node::Cell next = n->Next();
    log("New Name =", newName);
    log("New Type =", type);
    log("New X    =", newX);
    log("New Y    =", newY);
    log("activeWidget.NextW    =", next.w);
    log("activeWidget.NextH    =", next.h);
    const Action size = n->snapshot();
    log(debugNow, "Add() size (X,Y)", size.X, size.Y, "put next thing at (W,H) =", next.w, next.h);
    // Besides logging the node, this sends a Dump record for it, while the tree is still without
    // the new widget.
    Dump(n);

    if (type == "Box") {
        n->NewBox(newName, b);
    } else if (type == "Grid") {
        // For Grid, Slider and Spinner the X and Y numbers serve twice: they choose the cell above
        // and are also the constructor's two numbers.
        n->NewGrid(newName, newX, newY);
    } else if (type == "Group") {
        n->NewGroup(newName);
    } else if (type == "Label") {
        n->NewLabel(newName);
    } else if (type == "Button") {
        Node* button = nullptr;
        button = n->NewButton(newName, nullptr);
        // The callback needs the button's own pointer, which does not exist until NewButton()
        // returns, so it is attached afterwards. Pointer and name are captured by value because
        // the callback runs after addWidget() has ended.
        button->SetCustom([button, newName] { log("got to button", newName, button->id()); });
    } else if (type == "Slider") {
        n->NewSlider(newName, newX, newY);
    } else if (type == "Spinner") {
        n->NewSpinner(newName, newX, newY);
    } else if (type == "Textbox") {
        n->NewTextbox(newName);
    } else if (type == "Checkbox") {
        Node* check = n->NewCheckbox(newName);
        check->SetCustom([check] { log("custom checkox func a=", check->Checked(), "id=", check->id()); });
    } else if (type == "Combobox") {
        Node* combo = n->NewCombobox(newName);
        combo->AddText(newName + " foo");
        combo->AddText(newName + " bar");
    } else if (type == "Dropdown") {
        Node* drop = n->NewDropdown(newName);
        drop->AddText(newName + " yay");
        drop->AddText(newName + " haha");
        drop->SetCustom([drop] { log("WTF a=", drop->Checked(), "id=", drop->id()); });
    } else {
        log(debugError, "make what type?");
    }
}

}  // namespace

// Adds the type chooser and its "Add" button to n. addWidget() compares the chosen text exactly,
// so a name changed here must change there too.
void debugAddWidgetButton(Node* n) {
    Node* type = n->NewDropdown("tmp dropdown");
    static constexpr std::array<const char*, 20> types{
        "Window",   "Tab",      "Frame",    "Grid",  "Group",   "Box",    "Button",
        "Checkbox", "Dropdown", "Combobox", "Label", "Textbox", "Slider", "Spinner",
        "Image",    "Area",     "Form",     "Font",  "Color",   "Dialog"};
    for (const char* t : types) {
        type->AddText(t);
    }
    // Stored before the button is made: addWidget() uses this pointer without a null test.
    detail::updateDebugState([type](detail::DebugState& s) { s.activeLabelNewType = type; });
    n->NewButton("Add", [] { addWidget(); });
}

// Adds buttons that each build a ready-made sample. The active widget is looked up at the click,
// not when the button is made, so the samples go into whichever widget is active by then.
void debugAddWidgetButtons(Node* n) {
    n->NewButton("Dropdown", [] {
        Node* p = active("Dropdown");
        if (p == nullptr) {
            return;
        }
        Node* dd = p->NewDropdown("tmp dropdown");
        dd->AddText("the quick brown fox");
        dd->AddText("jumps over the lazy dog");
        dd->AddText("and runs away");
        dd->SetCustom([dd] { log("custom dropdown() a =", dd->Name(), dd->GetText(), "id=", dd->id()); });
    });
    n->NewButton("Combobox", [] {
        Node* p = active("Combobox");
        if (p == nullptr) {
            return;
        }
        Node* cb = p->NewCombobox("tmp combobox");
        cb->AddText("mirrors.example.org");
        cb->AddText("ftp.example.net");
        cb->SetCustom([cb] { log("custom combobox() a =", cb->Name(), cb->GetText(), "id=", cb->id()); });
    });
    n->NewButton("Grid", [] {
        Node* p = active("Grid");
        if (p == nullptr) {
            return;
        }
        Node* grid = p->NewGrid("tmp grid", 2, 3);
        Node* label = grid->NewLabel("www.example.com");
        // Grid and label are stored together, before the grid is handed on as a widget to work on.
        detail::updateDebugState([grid, label](detail::DebugState& s) {
            s.debugGrid = grid;
            s.debugGridLabel = label;
        });
        // Once the workbench is claimed this just makes the grid the active widget, so the next
        // "Add" puts its widget into the grid.
        DebugWidgetWindow(grid);
    });
    n->NewButton("Image", [] {
        if (Node* p = active("Image")) {
            p->NewImage("image");
        }
    });
    n->NewButton("Box(horizontal)", [] {
        if (Node* p = active("Box(horizontal)")) {
            // The same flag that the "bool B:" checkbox supplies in addWidget(): true for this
            // box, false for the vertical one below.
            Node* box = p->NewBox("hBox", true);
            box->NewLabel("hBox");
            box->NewLabel("hBox 2");
        }
    });
    n->NewButton("Box(vertical)", [] {
        if (Node* p = active("Box(vertical)")) {
            Node* box = p->NewBox("vBox", false);
            box->NewLabel("vBox");
            box->NewLabel("vBox 2");
        }
    });
}

// Builds the workbench on the first call; while it stands claimed, further calls only make w the
// active widget.
void DebugWidgetWindow(Node* w) {
    bool build = false;
    // Test and claim share one update and come before the long build, so a call arriving during
    // the build already takes the short way out.
    detail::updateDebugState([&build](detail::DebugState& s) {
        if (!s.workbenchClaimed) {
            s.workbenchClaimed = true;
            build = true;
        }
    });
    if (!build) {
        setActiveWidget(w);
        return;
    }
    Node* bench = nullptr;
    if (makeTabs.load()) {
        bench = me.rootNode->NewWindow("Widgets");
        // Closing the window reaches this through doUserEvent(), which starts a window's callback.
        bench->SetCustom([bench] { bench->StandardClose(); });
    } else {
        Node* win = bugWin();
        if (win == nullptr) {
            log(debugError, "DebugWidgetWindow() no debug window to put the workbench in");
            // Gives the claim back so that a later call can try again. Otherwise those calls would
            // only set the active widget and no workbench would ever appear.
            detail::updateDebugState([](detail::DebugState& s) { s.workbenchClaimed = false; });
            return;
        }
        bench = win->NewTab("Widgets");
    }
    detail::updateDebugState([bench](detail::DebugState& s) { s.bugWidget = bench; });

    Node* g = bench->NewGroup("widget:");
    Node* label = g->NewGroup("widget:")->NewLabel("undef");
    Node* typeLabel = g->NewGroup("type:")->NewLabel("undef");
    // Serves two purposes: the name of a new widget, and the text that AddText() and SetText()
    // send.
    Node* name = g->NewGroup("New name:")->NewCombobox("newthing");
    for (const char* word : {"penguin", "snow", "glacier", "iceberg", "floe"}) {
        name->AddText(word);
    }
    // The range starts at -1 so that Y can ask addWidget() for the next cell.
    Node* x = g->NewGroup("At X:")->NewSpinner("tmp spinner", -1, 100);
    Node* y = g->NewGroup("At Y:")->NewSpinner("tmp spinner", -1, 100);
    Node* b = g->NewGroup("bool B:")->NewCheckbox("tmp bool");
    // Published in one step after the boxes exist, and before the buttons that read them are made.
    detail::updateDebugState([&](detail::DebugState& s) {
        s.activeLabel = label;
        s.activeLabelType = typeLabel;
        s.activeLabelNewName = name;
        s.activeLabelNewX = x;
        s.activeLabelNewY = y;
        s.activeLabelNewB = b;
    });

    // These buttons call the widget's own methods, unlike Margin() to Delete() further down, which
    // just send a record.
    Node* common = bench->NewGroup("common things");
    common->NewButton("Enable()", [] {
        if (Node* n = active("Enable()")) {
            n->Enable();
        }
    });
    common->NewButton("Disable()", [] {
        if (Node* n = active("Disable()")) {
            n->Disable();
        }
    });
    common->NewButton("Show()", [] {
        if (Node* n = active("Show()")) {
            n->Show();
        }
    });
    common->NewButton("Hide()", [] {
        if (Node* n = active("Hide()")) {
            n->Hide();
        }
    });
    common->NewButton("Dump()", [] {
        if (Node* n = active("Dump()")) {
            n->Dump();
        }
    });

    Node* add = bench->NewGroup("add things");
    debugAddWidgetButton(add);
    add->NewLabel("experiments:");
    debugAddWidgetButtons(add);

    Node* change = bench->NewGroup("change things");
    change->NewButton("AddText()", [] { sendTextRecord(ActionType::AddText, "AddText()"); });
    change->NewButton("SetText()", [] { sendTextRecord(ActionType::SetText, "SetText()"); });
    change->NewButton("Margin()", [] { sendRecord(ActionType::Margin, "Margin()"); });
    change->NewButton("Unmargin()", [] { sendRecord(ActionType::Unmargin, "Unmargin()"); });
    change->NewButton("Pad()", [] { sendRecord(ActionType::Pad, "Pad()"); });
    change->NewButton("Unpad()", [] { sendRecord(ActionType::Unpad, "Unpad()"); });
    // The record names the widget's current parent: the junk group only
    // stands by as a place a later Move could take a widget to.
    change->NewButton("Move(junk)", [] { sendRecord(ActionType::Move, "Move(junk)"); });
    change->NewButton("Delete()", [] { sendRecord(ActionType::Delete, "Delete()"); });

    bench->NewGroup("not working?");
    Node* junk = bench->NewGroup("junk:");
    junk->NewLabel("test junk");
    detail::updateDebugState([junk](detail::DebugState& s) { s.activeJunk = junk; });

    // The building call keeps a widget that is already active and falls back to the root, so the
    // buttons have something to work on.
    if (activeWidget() == nullptr) {
        setActiveWidget(me.rootNode);
    }
}

}  // namespace gui
