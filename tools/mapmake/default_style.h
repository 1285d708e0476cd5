// The default day style of the map packages this project makes, written as
// members of the package: the style member named by the maps' style name (a
// 9,332-byte StyleBlock) and, with the style writers, its ".shw" layer list
// ("<style>.shw") and icon strips ("M1", "M2", "M3", "M3I").
//
// The style writers plug in here. Until they exist the style member is a
// zero block: every map opens and every table reads, but a view draws no
// layer of it (all modes are 0). AddDefaultStyle is the one place that
// builds the style; it receives the layer plan's classes with their labels
// (tools/lib/map_layer_plan.h) and the map code page the labels are written in.
#pragma once

#include <cstdint>
#include <string>

#include "tools/lib/map_model.h"

namespace mapmake {

inline constexpr char kDefaultStyleName[] = "DAY";

// Adds the style's members to the package (styles and members).
void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t codePage);

}  // namespace mapmake
