/*
 * Reads GisBase records out of the map folder's package and switches the current region map. Both
 * readers open the package afresh through OpenCatalogue, which also reports the record count, and
 * close it before returning. A short read counts as failure, not as fewer records.
 */
#include "shell/context/map_base.h"

#include <atomic>
#include <cstring>
#include <string>

#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "shell/context/nav_core.h"

namespace {

constexpr int32_t kViewCommandMapChanged = 10;

// The "GisBase" member of the map folder's package, open at its start.
kit::PkgArchive* OpenCatalogue(NavCoreContext* c, int32_t* records) {
  const std::string path = std::string(c->base->shared->catalog->mapDir) + kit::kMapPackageName +
                           ",GisBase";
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  // A negative current means that the package opened but the member was not selected, so it still
  // has to be closed. The division below drops an incomplete record at the end.
  if (!a || a->current < 0) {
    kit::Pkg_Close(a);
    return nullptr;
  }
  *records = static_cast<int32_t>(a->entries[a->current].size / kGisBaseSize);
  return a;
}

}  // namespace

int32_t MapBase_ReadAll(NavCoreContext* c, GisBase* records, int32_t maximum) {
  if (!c || !c->base || !records || maximum <= 0) return 0;
  int32_t have = 0;
  kit::PkgArchive* a = OpenCatalogue(c, &have);
  if (!a) return 0;
  const int32_t count = have < maximum ? have : maximum;
  const int32_t bytes = count * kGisBaseSize;
  const int32_t got = kit::Pkg_Read(a, nullptr, -1, records, bytes);
  kit::Pkg_Close(a);
  return got == bytes ? count : 0;
}

int32_t MapBase_ReadOne(GisBase* record, int32_t index) {
  if (index < 0) return -1;
  NavCoreContext* c = NavCore_Global();
  if (!c || !c->base || !record) return 0;
  int32_t have = 0;
  kit::PkgArchive* a = OpenCatalogue(c, &have);
  if (!a) return 0;
  int32_t done = 0;
  if (index < have) {
    // The seek answers the distance it moved: the record's offset itself.
    const int32_t offset = index * kGisBaseSize;
    if (kit::Pkg_Seek(a, nullptr, -1, offset, 0) == offset)
      done = kit::Pkg_Read(a, nullptr, -1, record, kGisBaseSize) == kGisBaseSize ? 1 : 0;
  }
  kit::Pkg_Close(a);
  return done;
}

std::string NavCore_MapSpokenName(const GisBase* base) {
  const char* name = base->texts.spokenName;
  return std::string(name, strnlen(name, sizeof base->texts.spokenName));
}

int32_t NavCore_OpenAsCurrentMap(NavCoreContext* c, int32_t index) {
  if (!c || !c->base) return 0;
  const BaseApiRecord* base = c->base;
  MapCatalog* catalog = base->shared->catalog;
  if (index < 0 || index >= MapCatalog_Count(catalog)) return 0;
  if (NavCore_Load(catalog->currentIndex) == index) return 1;
  // Region_Reload is passed no index, so the new one has to be stored before the call.
  std::atomic_ref<int32_t>(catalog->currentIndex).store(index);
  base->api->Region_Reload(base->nav);  // slot 20
  // The two bound widths: kept when the new map's would be wider.
  NavViewState* view = base->shared->view;
  // Saved before the view command, which may change them. If either width grew, both are put back
  // so that they stay a matching pair: 0.5 degrees growing to 0.8 restores 0.5 and the old units.
  const float degrees = view->visibleWidthDeg, units = view->visibleWidthUnits;
  if (view->mainView) {
    base->api->Api_ViewCommand(view->mainView, kViewCommandMapChanged, 0, 0, 0, nullptr, nullptr,
                               nullptr);  // slot 34
    if (view->visibleWidthDeg > degrees || view->visibleWidthUnits > units) {
      view->visibleWidthDeg = degrees;
      view->visibleWidthUnits = units;
    }
  }
  return 1;
}
