// Loading a view's style set: the ".shw" style list, the StyleBlock and the
// four icon strips, looked up as loose files of the style folder first and
// as members of the map package second, all through one package handle
// that a load keeps open and closes at its end.
//
// Names (folder: the caller's style folder; style: the map's style name;
// number: the style number in decimal; package: the map's member prefix,
// the package path with its comma):
//   ".shw"  folder "RoavelOprt_" style number ".shw", folder "RoavelOprt_"
//           style ".shw", then package style ".shw"
//   ".tx"   folder "RoavelOprt_" style number ".tx", folder "RoavelOprt_"
//           style ".tx", then package style number, package style
//   icons   prefix style set ".b", prefix set ".b", package style set
//           ".bmp", package set ".bmp" (prefix: folder "RoavelOprt_", or
//           the package without a folder)
//   route line  folder "RoavelOprt_RouteLine" number ".shw" only
// Without a folder only the package is searched. A style name that could
// lead out of the folder (a separator, a drive colon, a comma or "..") is
// not used at all: nothing of that style is found.
//
// Threads: the host's thread (a view's attachment, base API slots); the
// package handle is the load's own. No busy word guards the view's style
// records (map_style.h): a load is expected while no frame of the view is
// being drawn.
#pragma once

#include <cstdint>

#include "core/view/map_style.h"

namespace kit {
struct PkgArchive;
}
struct MapView;

// The largest ".shw" text read; a longer file is read up to this size.
inline constexpr int32_t kShwMaxBytes = 1 << 20;
// A skin's own pinyin table, in its style folder.
inline constexpr char kSkinPinyinFile[] = "RoavelOprt_GB_PY_2.DAT";

// Loads the list, the block and the icon strips into the view and stores
// the style number; the first load of a view with a folder also replaces
// the engine's pinyin table by the folder's kSkinPinyinFile (through the
// installed pass; a missing file leaves the table). 1, or 0 without a map.
int32_t MapView_LoadStyles(MapView* view, int32_t styleNumber, const char* styleDir);
// The list: its count is reset before the lookup; 1 loaded, 0 not found.
int32_t Style_LoadShw(MapView* view, kit::PkgArchive** pkg, int32_t styleNumber,
                      const char* styleDir);
// The route and trace lines of the folder's route-line file; 1 loaded, 0
// not found.
int32_t Style_LoadRouteLine(MapView* view, int32_t styleNumber, const char* styleDir);
// The StyleBlock: the first 9,332 bytes found (a shorter file fills only its
// length); 1 loaded, 0 not found (the block is left as it was).
int32_t MapView_LoadStyle(MapView* view, kit::PkgArchive** pkg, int32_t styleNumber,
                          const char* styleDir);
// One icon strip into `set`; 1 when a bitmap was loaded, else 0 with the
// record empty.
int32_t MapView_LoadIcon(MapView* view, kit::PkgArchive** pkg, const char* setName, IconSet* set,
                         const char* styleDir);
// code = table x 100 + layer index. Table 0 writes the clear switch, 1 the
// area mode, 2 and 3 the road mode; each table also writes those after it
// (0: clear switch, area and road mode; 1: area and road mode). An index
// outside 0-49 writes no mode. 1, 0 for a missing view.
int32_t MapView_SetStyleValue(MapView* view, int32_t code, int32_t value);

// Whether a style name taken from map data may be formed into a path.
bool Style_NameIsSafe(const char* name, size_t size);
