// The default day style of the map packages this project makes, written as
// members of the package: the style member named by the maps' style name (a
// 9,332-byte StyleBlock), its ".shw" layer list ("<style>.shw") and icon
// strips ("<style>M1.bmp" ... "<style>M3I.bmp"), from the day style of
// tools/lib/default_day_style.h with its class labels in the map code page.
#pragma once

#include <cstdint>
#include <string>

#include "tools/lib/map_model.h"

namespace mapmake {

inline constexpr char kDefaultStyleName[] = "DAY";

// Adds the style's members to the package (styles and members).
void AddDefaultStyle(tools::MapPackage* package, const std::string& styleName, int32_t codePage);

}  // namespace mapmake
