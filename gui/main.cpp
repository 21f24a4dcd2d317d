// The library's start-up: runs before the application's first statement, so
// "init() has been run" is the first line a program on the library prints.
#include <new>

#include "gui/dispatch_internal.hpp"
#include "gui/event_loop.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/node_internal.hpp"
#include "gui/signals_internal.hpp"
#include "gui/sync/fatal.hpp"

namespace gui {

namespace {

void startLibrary(guiConfig& c) {
    installTerminateHandler();
    log("init() has been run");
    (void)detail::sendPauseSeconds();  // BREL_SEND_PAUSE_MS is read here, once
    detail::takeTerminationSignals();  // before any other thread starts
    detail::TreeGuard tree(detail::treeLock());
    c.counter = 0;
    Node* root = detail::addNodeLocked(c, "guiBinaryTree");
    detail::NodeIdentity::setType(*root, WidgetType::Root);
    c.rootNode = root;
    detail::newNodeLocked(c, root, "flag", WidgetType::Flag);
    detail::newNodeLocked(c, root, "stdout", WidgetType::Stdout);
    c.guiChan = new ActionQueue(1);  // lives for the whole run; never destroyed
}

// Storage for `me` whose destructor never runs: threads use the tree until the
// process ends. Constructed before every ordinary static initialiser of the
// application, so the start-up runs before the application's first statement.
union ConfigStorage {
    guiConfig config;
    ConfigStorage() {
        new (&config) guiConfig;
        startLibrary(config);
    }
    ~ConfigStorage() {}  // NOLINT(modernize-use-equals-default): a defaulted one is deleted in a union
};
__attribute__((init_priority(101))) ConfigStorage meStorage;

struct EventLoopStarter {
    EventLoopStarter() { startEventLoop(); }
};
__attribute__((init_priority(102))) EventLoopStarter eventLoopStarter;

}  // namespace

}  // namespace gui

// Every program on the library links this file, referenced or not (see the
// --undefined link option in gui/CMakeLists.txt): it holds the start-up.
extern "C" const int brel_gui_startup = 1;

namespace gui {

// Bound at compile time, so usable from any static initialiser after start-up.
guiConfig& me = meStorage.config;
GuiArgs GuiArg;

}  // namespace gui
