// The two entry points every toolkit plug-in exports.
//
// Each is exported with C linkage as a const descriptor: ABI version, the
// size of Action, a signature tag, then the function. The loader refuses a
// descriptor whose version, size or tag differs from its own, so a plug-in
// built against another layout, or exporting a name with the wrong
// signature, never has its function called.
//
// Threads and locks at the boundary, as the library calls in:
// - PluginChannel is called first on the thread that loads the plug-in (the
//   main thread inside Default(), or a callback's thread for a LoadToolkit
//   later), with the library's dispatch lock held. While it has given no
//   queue, it is called again before each later record, on whichever thread
//   is changing the tree, also with the dispatch lock held.
// - Callback is called at most once, right after PluginChannel first gave a
//   queue, on the loading thread, with the dispatch lock held.
// - The records: the library sends on the plug-in's queue from whichever
//   thread changes the tree, with the dispatch lock held, and waits until the
//   queue accepts each one.
// - No other lock of the library is held in any of these calls.
// While the dispatch lock is held no widget can change anywhere in the
// program, so both entry points return promptly and never wait for the
// library (its event queue, a callback, a change), and the plug-in keeps
// taking records from its queue at all times, on a thread that waits for
// nothing else. Whatever an entry point throws is caught by the library; the
// plug-in is then taken as one that did not load and is not called again.
#pragma once

#include <cstdint>
#include <cstring>

#include "gui/toolkit/abi.hpp"
#include "gui/toolkit/queue.hpp"
#include "gui/toolkit/widget.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

using ActionQueue = Queue<Action>;

// [loading thread; dispatch lock held] Called once with the library's event
// queue (capacity 1). Starts the plug-in's own threads and returns promptly.
// The plug-in sends user events on guiChan from a thread of its own (never
// its reader's), from any number of them, and never closes it; the library's
// event loop is its only reader.
using CallbackFn = void (*)(ActionQueue* guiChan);
// [loading thread, then any thread that changes the tree; dispatch lock held]
// Returns the plug-in's action queue, which it owns and never frees, or null
// for none yet.
using PluginChannelFn = ActionQueue* (*)();

inline constexpr char callbackSignature[] = "void(gui::ActionQueue*)";
inline constexpr char pluginChannelSignature[] = "gui::ActionQueue*()";

// The part of a descriptor that is the same for every entry point.
struct EntryHeader {
    std::uint32_t abi;
    std::uint32_t actionSize;
    const char* signature;
};

template <class Fn>
struct EntryPoint {
    EntryHeader header;
    Fn fn;
};

using CallbackEntry = EntryPoint<CallbackFn>;
using PluginChannelEntry = EntryPoint<PluginChannelFn>;

// [thread-safe] What the loader checks of a looked-up descriptor before it
// trusts its type.
inline bool entryMatches(const EntryHeader& h, const char* signature) {
    return h.abi == abiVersion && h.actionSize == sizeof(Action) && h.signature != nullptr &&
           std::strcmp(h.signature, signature) == 0;
}

GUI_ABI_NAMESPACE_END
}  // namespace gui

// Plug-in side: export the two entry points, e.g.
//   GUI_EXPORT_CALLBACK(myCallback)
//   GUI_EXPORT_PLUGIN_CHANNEL(myPluginChannel)
#define GUI_EXPORT_CALLBACK(fn)                                                            \
    extern "C" __attribute__((visibility("default"))) const ::gui::CallbackEntry Callback; \
    extern "C" const ::gui::CallbackEntry Callback = {                                     \
        {::gui::abiVersion, sizeof(::gui::Action), ::gui::callbackSignature}, (fn)}

#define GUI_EXPORT_PLUGIN_CHANNEL(fn)                                                                \
    extern "C" __attribute__((visibility("default"))) const ::gui::PluginChannelEntry PluginChannel; \
    extern "C" const ::gui::PluginChannelEntry PluginChannel = {                                     \
        {::gui::abiVersion, sizeof(::gui::Action), ::gui::pluginChannelSignature}, (fn)}
