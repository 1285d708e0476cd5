// The skin maker's glance indicators: the next-turn icon sets with
// their arrows for every turn class, ramps, roundabout exits, the arrival's
// destination flag and the distance gauge ("_M", "_L", "_N"; "_S", the icon without a route, is
// left empty so that nothing covers the map); the level bars of volume, brightness and power; the
// volume and battery value-window layouts; the 3D horizon by day and
// night; and the route's start and destination markers on the map. Drawn by
// the maker for the skin's screen size.
//
// Runs on the calling thread (a maker, a test); keeps no state between
// calls, so no busy word.
#pragma once

#include "tools/lib/skin_maker.h"

namespace tools {

// Where the next-turn icon of the map page lies (the medium set), for the
// demo's layout checks.
struct TurnPlace {
  int32_t x, y, side;
};
TurnPlace GlanceTurnPlace(int32_t width, int32_t height);

// Adds the members to `out`.
void MakeGlanceSkin(const SkinDescription& d, const SkinPalette& p, const LabelFace& face,
                    const SkinOptions& o, SkinFiles* out);

}  // namespace tools
