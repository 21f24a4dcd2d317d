// For tests that drive the real windows with synthetic input: with
// VISTREL_GEOMETRY naming a file, vistrel keeps in it where each widget is on the screen (names and places
// only, never values).
#pragma once

#include <string>

namespace vistrel {

class Builder;

// [gui-thread] Starts rewriting path whenever the places change.
void startGeometryFile(Builder* builder, const std::string& path);
// The file's text for the builder's widgets now: one line per widget, "id
// kind shown x y width height name" with tabs between (shown is 1 or 0; a
// tab's place is its button in the tab bar).
std::string geometryText(const Builder& builder);

}  // namespace vistrel
