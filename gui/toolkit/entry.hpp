// The two entry points every toolkit plug-in exports.
//
// Each is exported with C linkage as a const descriptor: ABI version, the
// size of Action, a signature tag, then the function. The loader refuses a
// descriptor whose version, size or tag differs from its own, so a plug-in
// built against another layout, or exporting a name with the wrong
// signature, never has its function called.
#pragma once

#include <cstdint>
#include <cstring>

#include "gui/toolkit/abi.hpp"
#include "gui/toolkit/queue.hpp"
#include "gui/toolkit/widget.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

using ActionQueue = Queue<Action>;

// Called once, on the loading thread, with the library's event queue (capacity
// 1). Starts the plug-in's own threads and returns promptly.
using CallbackFn = void (*)(ActionQueue* guiChan);
// Called on the loading thread (and again before later sends while it returned
// nothing). Returns the plug-in's action queue, which it owns and never frees.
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

// What the loader checks of a looked-up descriptor before it trusts its type.
inline bool entryMatches(const EntryHeader& h, const char* signature) {
    return h.abi == abiVersion && h.actionSize == sizeof(Action) && h.signature != nullptr &&
           std::strcmp(h.signature, signature) == 0;
}

GUI_ABI_NAMESPACE_END
}  // namespace gui

// Plug-in side: export the two entry points, e.g.
//   GUI_EXPORT_CALLBACK(myCallback)
//   GUI_EXPORT_PLUGIN_CHANNEL(myPluginChannel)
#define GUI_EXPORT_CALLBACK(fn)                                                          \
    extern "C" __attribute__((visibility("default"))) const ::gui::CallbackEntry Callback; \
    extern "C" const ::gui::CallbackEntry Callback = {                                   \
        {::gui::abiVersion, sizeof(::gui::Action), ::gui::callbackSignature}, (fn)}

#define GUI_EXPORT_PLUGIN_CHANNEL(fn)                                                \
    extern "C" __attribute__((visibility("default")))                                \
    const ::gui::PluginChannelEntry PluginChannel;                                   \
    extern "C" const ::gui::PluginChannelEntry PluginChannel = {                     \
        {::gui::abiVersion, sizeof(::gui::Action), ::gui::pluginChannelSignature}, (fn)}
