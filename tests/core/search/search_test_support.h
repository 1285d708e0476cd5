// Fixtures of the search tests: GBK text, a pinyin table from a few
// readings, features of a map model, and a world of one region map (with
// its search indexes) opened and activated in an engine, with a view
// bound to it and a style of the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/map/map_engine.h"
#include "core/search_records.h"
#include "core/view/map_view.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/map_model.h"

namespace searchtest {

// UTF-16 text in the GBK code page.
std::string Gbk(const std::u16string& text);

// The dense pinyin table "GB_PY_2.DAT" with the initials of a few
// characters: 北 B, 京 J, 中 Z, 山 S, 路 L, 重 Z and C, 长 C and Z, 人 R,
// 民 M, 大 D, 道 D, 街 J, 西 X, 东 D, 南 N.
std::string PinyinTableFile();

tools::MapFeature Feature(uint32_t id, std::string name, std::vector<tools::MapPoint> points,
                          std::array<uint8_t, 3> category = {0, 0, 0});
std::vector<tools::MapPoint> Square(float x, float y, float side);

// The package of the map and the overview map, with a style member named
// as the map's style name when `style` is given, and `members` added.
tools::MapPackage PackageOf(tools::RegionMap map, const std::string& style = {},
                            std::vector<std::pair<std::string, std::string>> members = {});

// The package's bytes with the member of map `mapIndex` patched: `bytes`
// written at `at` bytes into table `table` of the member.
std::string PatchedPackage(const tools::MapPackage& package, size_t mapIndex, int table, size_t at,
                           const std::string& bytes);
// A little-endian i32.
std::string I32(int32_t v);

// A zero-filled request of the map with its callback and user value.
SearchRequest Request(MapHandle map, SearchResultFn callback, void* user);

// An engine over the package, its region map opened and activated (areas
// and points loaded), the catalogue ready.
class SearchWorld {
 public:
  SearchWorld(const tools::MapPackage& package, const std::string& mapName);
  // Over raw package bytes whose catalogue lists the maps.
  SearchWorld(const std::string& packageBytes, const std::vector<tools::RegionMap>& maps,
              const std::string& mapName);
  ~SearchWorld();
  SearchWorld(const SearchWorld&) = delete;
  SearchWorld& operator=(const SearchWorld&) = delete;

  MapEngine* engine() const { return fixture_.engine(); }
  MapHandle handle() const { return handle_; }
  MapContext* map() const { return *handle_; }
  std::string HostPath(const std::string& name) const { return fixture_.HostPath(name); }

  // A view of 400 x 300 pixels (margins 80) on the map with the style
  // block, centred on (cx, cy) at `scale` map units per pixel, north up,
  // its frame set up and applied. Made once; a later call re-aims it.
  MapView* View(const std::string& styleBlock, float cx, float cy, double scale);

 private:
  void Start(const std::string& mapName);
  maptest::MapEngineFixture fixture_;
  MapHandle handle_ = nullptr;
  MapView* view_ = nullptr;
  struct Vars;
  std::unique_ptr<Vars> vars_;
};

}  // namespace searchtest
