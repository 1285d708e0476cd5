/*
 * Looks up the place that the map folder's region file names and copies its position, with a fixed
 * street-zoom width, into the main view's start fields.
 */
#include "shell/places/start_place.h"

#include <cstring>
#include <string>

#include "kit/pkg.h"
#include "shell/context/nav_core.h"
#include "shell/query/maplist_file.h"

bool NavCore_NameStartPlace(NavCoreContext* c) {
  if (!c || !c->base) return false;
  NavViewState* view = c->base->shared->view;
  // Cleared before the path and file checks, so any later failure leaves a zero width; the start
  // longitude and latitude then keep their earlier values.
  view->startWidthMetres = 0;
  const MapCatalog* catalog = c->base->shared->catalog;
  const std::string path =
      std::string(catalog->mapDir, strnlen(catalog->mapDir, sizeof catalog->mapDir)) + kMapListFileName;
  if (path.size() >= kit::kPkgPathMax) return false;
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  bool named = false;
  MapListFile file;
  if (archive && archive->current >= 0 && MapList_ReadFile(&archive, &file)) {
    float lon = 0, lat = 0;
    named = MapList_StartPlace(&archive, &file, &lon, &lat);
    if (named) {
      view->startLon = lon;
      view->startLat = lat;
      view->startWidthMetres = kStartPlaceWidthMetres;
    }
    MapList_FreeFile(&file);
  }
  kit::Pkg_Close(archive);
  return named;
}
