// The debug window, its debug tab, and the active widget.
#include "gui/debug.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gui/debug_internal.hpp"
#include "gui/event_loop.hpp"
#include "gui/log/log.hpp"
#include "gui/plugin.hpp"

namespace gui {

namespace detail {

std::mutex& debugStateLock() {
    static auto* m = new std::mutex;  // never destroyed: callbacks may run at exit
    return *m;
}

// The caller must hold debugStateLock(), as debugSnapshot() and updateDebugState() do. The object
// is never destroyed, for the same late callbacks.
DebugState& debugState() {
    static auto* s = new DebugState;
    return *s;
}

// With makeWindow set, n is ignored and may be null. Otherwise a null n is logged, and the null
// result tells the caller to build nothing.
Node* debugContainer(Node* n, bool makeWindow, std::string_view windowTitle, std::string_view tabTitle) {
    if (makeWindow) {
        Node* w = me.rootNode->NewWindow(windowTitle);
        w->SetCustom([w] { w->StandardClose(); });
        return w;
    }
    if (n == nullptr) {
        log(debugError, "debug view", tabTitle, "has no debug window to go in: open the debug window first");
        return nullptr;
    }
    return n->NewTab(tabTitle);
}

}  // namespace detail

namespace {

// A drop-down's own table from entry text to node, filled while the
// drop-down is built and read by its callback. Two equal texts keep the
// node added later.
struct DropdownTable {
    std::mutex mutex;  // guards nodes
    std::unordered_map<std::string, Node*> nodes;

    void add(const std::string& text, Node* n) {
        std::lock_guard lock(mutex);
        nodes[text] = n;
    }
    Node* find(const std::string& text) {
        std::lock_guard lock(mutex);
        auto it = nodes.find(text);
        return it == nodes.end() ? nullptr : it->second;
    }
};

// Null is stored as it comes, so a pick that matches no entry clears the active widget;
// setActiveWidget() then logs the null and leaves the labels alone.
void setActive(Node* w) {
    detail::updateDebugState([w](detail::DebugState& s) { s.activeWidget = w; });
}

void listPlugins() {
    for (const aplug* p : allPlugins()) {
        log("Loaded plugin:", p->name, p->filename);
    }
}

void listToolkits() {
    for (const aplug* p : allPlugins()) {
        log(logNow, "ListToolkits() already loaded toolkit plugin =", p->name);
    }
}

}  // namespace

Node* bugWin() { return detail::debugSnapshot().bugWin; }
Node* activeWidget() { return detail::debugSnapshot().activeWidget; }

// DebugTab() only returns its box, so bugWin is recorded here, once the tab is complete. The tab's
// buttons ask for bugWin() when pressed; until this store they get the previous box, or null at
// first, which debugContainer() refuses for a tab.
void DebugWindow() {
    Node* win = me.rootNode->NewWindow("brelhub/gui debug window");
    Node* box = DebugTab(win, "Debug Tab");
    detail::updateDebugState([box](detail::DebugState& s) { s.bugWin = box; });
    win->SetCustom([win] { win->StandardClose(); });
}

Node* DebugTab(Node* n, std::string_view title) {
    if (n == nullptr) {
        log(debugError, "DebugTab() node == nil");
        return nullptr;
    }
    Node* box = n->NewTab(title);

    Node* g1 = box->NewGroup("Debugging Windows:");
    Node* separate = g1->NewCheckbox("Seperate windows");
    separate->SetCustom([separate] {
        const bool b = separate->Checked();
        // A ticked box gives true, which the view buttons pass on as makeWindow: true opens a
        // window, false adds a tab.
        makeTabs.store(b);
        log(debugGui, "Custom() n.widget =", separate->Name(), b);
    });
    // makeTabs is shared by every debug tab, so building another one sets the switch back to false
    // for all of them; this tab's check box is cleared to match.
    makeTabs.store(false);
    separate->Set(false);
    g1->NewButton("Debug Flags", [] { DebugFlags(bugWin(), makeTabs.load()); });
    g1->NewButton("Debug Widgets", [box] { DebugWidgetWindow(box); });
    g1->NewButton("Runtime Internals", [] { DebugRuntimeWindow(bugWin(), makeTabs.load()); });
    g1->NewButton("Channel Demo", [] { DebugChannels(bugWin(), makeTabs.load()); });
    g1->NewLabel("Force Quit:");
    g1->NewButton("Exit()", [] { Exit(); });

    Node* g2 = box->NewGroup("list things");
    g2->NewButton("List toolkits", [g2] {
        dropdownWindow(g2);
        listToolkits();
    });
    g2->NewButton("List Windows", [g2] { dropdownWindow(g2); });
    g2->NewButton("List Window Widgets", [g2] { dropdownWindowWidgets(g2); });

    Node* g3 = box->NewGroup("more things");
    g3->NewButton("Node.ListChildren(true)", [] {
        Node* active = nullptr;
        // The test and the default happen under one lock, so a widget chosen meanwhile by another
        // thread is not overwritten by the root. The listing runs after the lock is released.
        detail::updateDebugState([&active](detail::DebugState& s) {
            if (s.activeWidget == nullptr) {
                s.activeWidget = me.rootNode;
            }
            active = s.activeWidget;
        });
        ListChildren(active, true);
    });
    g3->NewButton("testTaskGroup()", [] { testTaskGroup(); });
    g3->NewButton("List Plugins", [] { listPlugins(); });
    g3->NewButton("load toolkit 'konsel'", [] { me.rootNode->LoadToolkit("konsel"); });
    return box;
}

void dropdownWindow(Node* p) {
    if (p == nullptr) {
        log(debugError, "dropdownWindow() node == nil");
        return;
    }
    auto table = std::make_shared<DropdownTable>();
    Node* dd = p->NewDropdown("Window Dropdown");
    // The callback is set before the first entry is added. It shares ownership of the table, which
    // therefore outlives this function for as long as the callback is kept.
    dd->SetCustom([dd, table] {
        const std::string picked = dd->GetText();
        Node* w = table->find(picked);
        setActive(w);
        setActiveWidget(w);
        log("The Window was set to", picked);
    });
    log(debugGui, "dd =", dd);
    if (activeWidget() == nullptr) {
        return;
    }
    for (Node* child : me.rootNode->Children()) {
        log(logInfo, "\t\t", child->id(), child->Name());
        // Into the table first: a pick may come as soon as the entry shows.
        table->add(child->Name(), child);
        dd->AddText(child->Name());
    }
}

void dropdownWindowWidgets(Node* p) {
    if (p == nullptr) {
        log(debugError, "dropdownWindowWidgets() node == nil");
        return;
    }
    auto table = std::make_shared<DropdownTable>();
    Node* dd = p->NewDropdown("Window Widgets Dropdown");
    dd->SetCustom([dd, table] {
        Node* w = table->find(dd->GetText());
        setActive(w);
        setActiveWidget(w);
    });
    log(debugGui, "dd =", dd);
    // One locked read of the whole tree, then one entry per node: the depth
    // each node was read at stands for the walk's descent, so the shared
    // depth counter moves as a recursive walk would move it.
    std::int64_t depth = 0;
    for (const Node::Entry& e : me.rootNode->Subtree()) {
        // Adds only the difference from the previous node, so what other threads added to the
        // counter survives. Depths 1, 2, 2, 1 add 1, 1, 0 and -1; the last depth, 1, is subtracted
        // after the loop, which takes this walk's share out again.
        listChildrenDepth.fetch_add(e.depth - depth);
        depth = e.depth;
        // One string serves as both table key and entry text; a second dump could differ, and the
        // callback's lookup would then miss.
        const std::string description = dumpWidget(e.node, true);
        table->add(description, e.node);
        dd->AddText(description);
    }
    listChildrenDepth.fetch_sub(depth);
}

void setActiveWidget(Node* w) {
    if (w == nullptr) {
        log(debugError, "setActiveWidget() was sent nil !!!");
        return;
    }
    Node* label = nullptr;
    Node* typeLabel = nullptr;
    // The label handles are copied under the lock and used after it is released, because SetText()
    // takes the dispatch and tree locks and sends a record. While the workbench is not built they
    // are null, and only the state and the log line change.
    detail::updateDebugState([&](detail::DebugState& s) {
        s.activeWidget = w;
        label = s.activeLabel;
        typeLabel = s.activeLabelType;
    });
    log("The Widget is set to", w->id(), w->Name());
    if (label == nullptr) {
        return;
    }
    label->SetText("ID =" + std::to_string(w->id()) + " " + w->Name());
    if (typeLabel != nullptr) {
        typeLabel->SetText("widget.Type = " + std::string(String(w->WidgetType())));
    }
}

}  // namespace gui
