// Versioning of the plug-in boundary.
//
// Every type that crosses between the library and a plug-in lives in a
// versioned inline namespace, so a plug-in built against an older layout
// fails to link or is refused by the loader instead of loading silently.
// Raise the version whenever Action, Queue or an entry point changes layout.
#pragma once

#include <cstdint>

#define GUI_ABI_VERSION 1
#define GUI_ABI_NAMESPACE_BEGIN inline namespace abi_v1 {
#define GUI_ABI_NAMESPACE_END }

namespace gui {
inline constexpr std::uint32_t abiVersion = GUI_ABI_VERSION;
}  // namespace gui
