// Shared by the fuzz targets of the cross-map readers: a small city cut into
// region maps (the writers give it province files, link tables and
// boundaries), its package with some members replaced, and a fresh engine
// over the package in the scratch folder with its route engine.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/map_engine.h"
#include "core/route/route_engine.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/province_writer.h"
#include "tools/lib/region_city.h"

namespace fuzz {

struct CityPackage {
  tools::RegionCity city;
  tools::MemberOverrides members;  // every map member, written once
  std::string province;            // the member name of the first province
};

// mapsX x mapsY maps of a lattice of 8 x 8 streets, in the packed form or
// the plain one.
inline CityPackage SmallCity(int mapsX, int mapsY, bool packed) {
  tools::RegionCityOptions o;
  o.columns = o.rows = 8;
  o.mapsX = mapsX;
  o.mapsY = mapsY;
  o.version = packed ? "2.0.0.2" : "2.0.0.1";
  CityPackage c{tools::MakeRegionCity(o), {}, {}};
  for (const tools::RegionMap& m : c.city.package.maps)
    c.members[m.name + ".mhw"] = tools::MapMemberBytes(m, packed);
  c.province = tools::ProvinceMemberName("row1");
  return c;
}

// Writes the package with `overrides` (on top of the map members) as the
// scratch folder's map package.
inline void WriteCityPackage(const CityPackage& c, const tools::MemberOverrides& overrides) {
  tools::MemberOverrides all = c.members;
  for (const auto& [name, bytes] : overrides) all[name] = bytes;
  WriteScratchFile(tools::kMapPackageFile, tools::MapPackageBytes(c.city.package, all));
}

// An engine over the scratch folder's package, its catalogue the city's maps.
inline MapEngine* CityEngine(const CityPackage& c) {
  MapEngine* e = MapEngine_New();
  if (!e) return nullptr;
  MapEngine_SetDataDir(e, "\\");
  std::strcpy(e->catalog->mapDir, "\\");
  const auto& maps = c.city.package.maps;
  for (size_t i = 0; i < maps.size(); ++i) {
    RegionEntry& r = e->catalog->entries[i];
    std::memcpy(r.name, maps[i].name.data(), std::min(maps[i].name.size(), sizeof r.name - 1));
    r.extent = maps[i].extent;
    r.box[0] = maps[i].box.minX;
    r.box[1] = maps[i].box.minY;
    r.box[2] = maps[i].box.maxX;
    r.box[3] = maps[i].box.maxY;
  }
  e->catalog->firstKindCount = static_cast<int32_t>(maps.size());
  DrawState_Defaults(e->draw);
  RouteEngine_Create("\\", e);
  return e;
}

}  // namespace fuzz
