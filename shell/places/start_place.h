// The place the navigator starts at when it keeps no view of its own: the
// map folder's "MapList.Dat" may name one (roavel_mapc names an extract's
// most important place, a city before a town, then the larger population),
// and the engine then opens on it at street zoom instead of fitting the
// whole map into the view. A saved view still wins (the engine takes the
// start place only where it would fit the map), and a folder that names
// none, or whose file does not check out, starts on the whole map.
//
// Threads: the shell's worker, before it starts the engine; no busy word
// (the engine reads the view's start fields on the same thread).
#pragma once

#include <cstdint>

struct NavCoreContext;

// How many metres the view shows across at the start place: streets and
// their names, a few blocks either way.
inline constexpr float kStartPlaceWidthMetres = 2000.0f;

// Writes the start place of the map folder into the main view's start
// fields (and clears them when the folder names none); true when one is
// named.
bool NavCore_NameStartPlace(NavCoreContext* c);
