#include "gui/examples/gallery/gallery.hpp"

#include <atomic>
#include <iostream>
#include <memory>
#include <string>

#include "gui/gui.hpp"

namespace gallery {
namespace {

using gui::Node;

// Every callback reports the widget's new value on standard error.
void reportValue(Node* n) { gui::Log("gallery:", n->Name(), "=", n->GetText()); }

void boxes(Node* window) {
    Node* tab = window->NewTab("Boxes");
    Node* across = tab->NewBox("across", true);
    across->NewLabel("left");
    across->NewLabel("right");
    Node* down = tab->NewBox("down", false);
    down->NewLabel("top");
    down->NewLabel("bottom");
    Node* grid = tab->NewGrid("grid with a gap", 3, 2);
    grid->NewLabel("cell 1,1");
    grid->NewLabel("cell 2,1");
    grid->At(1, 2)->NewLabel("cell 1,2");
    grid->At(3, 2)->NewLabel("cell 3,2");  // leaves (3,1) and (2,2) empty
    tab->NewGroup("a group")->NewLabel("inside the group");
    tab->NewGroup("another group")->NewLabel("inside another group");
}

void buttons(Node* window) {
    Node* tab = window->NewTab("Buttons");
    // Buttons take their callback when made, so no press can come before it.
    tab->NewButton("plain button", [] { gui::Log("gallery: plain button clicked"); });
    tab->NewButton("button without callback", nullptr);
    for (const char* name : {"first check box", "second check box"}) {
        Node* check = tab->NewCheckbox(name);
        check->SetCustom([check] { gui::Log("gallery:", check->Name(), "=", check->Checked()); });
    }
    // Standard output into a pipe nobody reads holds this callback, and the
    // stream's lock, for good; every end must still come, and the terminal
    // come back, without waiting on that reader.
    tab->NewButton("fill standard output", [] {
        gui::Log("gallery: writing 1 MiB to standard output");
        std::cout << std::string(std::size_t{1} << 20, '.') << std::endl;
        gui::Log("gallery: standard output taken");
    });
}

void choices(Node* window) {
    Node* tab = window->NewTab("Choices");
    Node* drop = tab->NewDropdown("drop-down");
    for (const char* choice : {"alpha", "beta", "gamma"}) {
        drop->AddText(choice);
    }
    drop->SetCustom([drop] { reportValue(drop); });
    Node* combo = tab->NewCombobox("combo box");
    for (const char* choice : {"one", "two"}) {
        combo->AddText(choice);
    }
    combo->SetCustom([combo] { reportValue(combo); });
}

void texts(Node* window) {
    Node* tab = window->NewTab("Text");
    tab->NewLabel("a label");
    Node* entry = tab->NewEntryLine("entry line");
    entry->SetCustom([entry] { reportValue(entry); });
    Node* secret = tab->NewPasswordEntry("password entry");
    // Its value never goes to the log, only its length.
    secret->SetCustom([secret] {
        const auto characters = static_cast<std::int64_t>(gui::passwordMask(secret->GetText()).size());
        gui::Log("gallery:", secret->Name(), "changed, characters =", characters);
    });
    Node* lines = tab->NewTextbox("text box");
    lines->SetCustom([lines] { reportValue(lines); });
}

void numbers(Node* window) {
    Node* tab = window->NewTab("Numbers");
    Node* slider = tab->NewSlider("slider", 0, 100);
    Node* spinner = tab->NewSpinner("spinner", -10, 10);
    for (Node* n : {slider, spinner}) {
        n->SetCustom([n] { gui::Log("gallery:", n->Name(), "=", n->snapshot().I); });
    }
    tab->NewImage("image");
}

void actions(Node* root, Node* window) {
    Node* tab = window->NewTab("Actions");
    Node* target = tab->NewLabel("changed by the buttons");
    Node* choicesBox = tab->NewDropdown("filled by the buttons");
    Node* toggled = tab->NewButton("shown and enabled in turn", nullptr);
    auto round = std::make_shared<std::atomic<int>>(0);
    tab->NewButton("change other widgets", [=] {
        const int r = ++*round;
        target->SetText("changed " + std::to_string(r) + " times");
        choicesBox->AddText("choice " + std::to_string(r));
        if (r % 2 == 1) {
            toggled->Hide();
            toggled->Disable();
        } else {
            toggled->Show();
            toggled->Enable();
        }
        gui::Log("gallery: changed other widgets, round =", r);
    });
    tab->NewButton("open a second window", [root] {
        Node* second = root->NewWindow("second window");
        second->SetCustom([second] {
            second->StandardClose();
            gui::Log("gallery: second window closed");
        });
        second->NewLabel("closing this window leaves the program running");
    });
    // For watching callbacks run side by side: each click sleeps a second.
    auto clicks = std::make_shared<std::atomic<int>>(0);
    tab->NewButton("slow button", [clicks] {
        const int n = ++*clicks;
        gui::Log("gallery: slow button start", n);
        gui::Sleep(1);
        gui::Log("gallery: slow button end", n);
    });
    // A long build (every record costs its pause), during which events still
    // have to be taken.
    tab->NewButton("build many widgets", [root] {
        gui::Log("gallery: building many widgets");
        Node* w = root->NewWindow("many widgets");
        w->SetCustom([w] { w->StandardClose(); });
        Node* box = w->NewBox("many", false);
        for (int i = 1; i <= 50; ++i) {
            box->NewLabel("label " + std::to_string(i));
        }
        gui::Log("gallery: built many widgets");
    });
    // An unrecoverable error ends the program with status 2; the toolkits
    // must give the terminal or the display back on that path too.
    tab->NewButton("end abnormally", [] { throw gui::Fatal("gallery: abnormal end asked for"); });
    Node* name = tab->NewEntryLine("toolkit to load");
    name->SetText("konsel");
    tab->NewButton("close the toolkit named above", [root, name] {
        const std::string toolkit = name->GetText();
        gui::Log("gallery: closing toolkit", toolkit);
        root->CloseToolkit(toolkit);
    });
    tab->NewButton("load a second toolkit", [root, name] {
        const std::string toolkit = name->GetText();
        gui::Log("gallery: loading toolkit", toolkit);
        root->LoadToolkit(toolkit);
    });
}

}  // namespace

void build(Node* root) {
    Node* window = root->NewWindow("gallery");
    boxes(window);
    buttons(window);
    choices(window);
    texts(window);
    numbers(window);
    actions(root, window);
}

}  // namespace gallery
