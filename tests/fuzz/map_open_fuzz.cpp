// Opening a map of a map package whose map member is the input, by a fresh
// engine for every input (so the fast-map buffer is sized from
// "FastMapPara" and the road slots are free each time): the engine opens
// the region map, reads the attributes with only its roads loaded (the
// counts the attribute table records) and reads every road's drawn-only
// mark, activates it, walks every run of every kind, decodes every
// polyline, builds the feature boxes and locates the attributes, releases
// the areas and points and reads the marks again, then frees everything.
// Byte 0 chooses: bit 0 the packed form (version 2.0.0.2), bit 1 patching a
// valid member instead of taking the rest of the input as the member (each
// following 3 bytes are a 16-bit position and a byte to store there), bit 2
// the map as the overview map (every kind loaded, float point data), bit 3
// a valid neighbour "R0" opened first, so that the map takes the second road
// slot (the end of the shared road buffer), bit 4 the two sizes of
// "FastMapPara" taken from bytes 1-8 (the rest then reads from byte 8 on
// as the member part reads from byte 0 on).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/feature_boxes.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;

tools::RegionMap Overview() {
  tools::RegionMap m("00000001");
  m.overview = true;
  m.AddTile({0, 0, 1000, 1000});
  m.Add(1, LayerCode(FeatureKind::kRoad, 0), {1, "o", {{1, 2}, {3.5f, 4.5f}}, {}});
  return m;
}

tools::RegionMap Region(const char* name = "R1") {
  tools::RegionMap m(name);
  m.AddTile({0, 0, 1000, 1000});
  m.AddTile({1000, 1000, 2000, 2000});
  m.Add(0, LayerCode(FeatureKind::kArea, 0), {2, "a0", {{1, 1}, {5, 1}, {5, 5}}, {1, 2, 3}});
  m.Add(0, LayerCode(FeatureKind::kArea, 0), {3, "", {{9.5f, 9}, {12, 9}}, {}});
  m.Add(2, LayerCode(FeatureKind::kArea, 7), {4, "a2", {{1010, 1020}, {1030, 1040}}, {}});
  m.Add(1, LayerCode(FeatureKind::kRoad, 3), {5, "road", {{10, 20}, {30, 40}, {-5, 7}}, {}});
  m.Add(0, LayerCode(FeatureKind::kRoad, 49), {6, "r", {{100, 100}}, {}});
  m.Add(2, LayerCode(FeatureKind::kPoint, 2), {7, "p", {{1500, 1500}}, {}});
  m.Add(0, LayerCode(FeatureKind::kPoint, 49), {8, "q", {{0.5f, 0.25f}}, {}});
  return m;
}

std::string MemberOf(const uint8_t* data, size_t size, bool packed) {
  if (size == 0 || (data[0] & 2) == 0)
    return std::string(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
  static const std::string valid[2] = {tools::MapMemberBytes(Region(), false),
                                       tools::MapMemberBytes(Region(), true)};
  return fuzz::Patched(valid[packed], data, size);
}

// The package with an empty R1 member, which is its last entry and its data
// the end of the file, and where that entry's size is kept.
struct Template {
  std::string bytes;
  size_t sizeField;
  size_t fastMapSizes;  // the two i32 of "FastMapPara"
};

Template MakeTemplate(bool packed) {
  tools::MapPackage p;
  p.version = packed ? "2.0.0.2" : "2.0.0.1";
  p.maps = {Overview(), Region("R0"), Region()};
  p.fastMapAreas = 4096;
  p.fastMapPoints = 4096;
  tools::PkgWriter w = tools::MapPackageWriter(p, {{"R1.mhw", std::string()}});
  // "FastMapPara" is the fourth entry, its sizes at byte 32.
  return {w.Build().bytes(), w.EntryAt(w.entryCount() - 1) + tools::PkgWriter::kEntrySizeField,
          w.DataAt(3) + 32};
}

// The package with the member in place of R1's, in a scratch folder made the
// device root.
void WritePackage(const std::string& member, bool packed, const uint8_t* fastMapSizes) {
  static const Template templates[2] = {MakeTemplate(false), MakeTemplate(true)};
  std::string bytes = templates[packed].bytes + member;
  if (fastMapSizes)
    for (int i = 0; i < 8; ++i)
      bytes[templates[packed].fastMapSizes + i] = static_cast<char>(fastMapSizes[i]);
  for (int i = 0; i < 4; ++i)
    bytes[templates[packed].sizeField + i] = static_cast<char>(member.size() >> (8 * i));
  fuzz::WriteScratchFile(tools::kMapPackageFile, bytes);
}

// A fresh engine over the package for one input.
MapEngine* NewEngine(bool overview) {
  MapEngine* e = MapEngine_New();
  if (!e) return nullptr;
  MapEngine_SetDataDir(e, "\\");
  std::strcpy(e->catalog->mapDir, "\\");
  std::strcpy(e->catalog->entries[0].name, "00000001");
  std::strcpy(e->catalog->entries[1].name, "R0");
  std::strcpy(e->catalog->entries[2].name, "R1");
  e->catalog->firstKindCount = 3;
  DrawState_Defaults(e->draw);
  if (overview) std::strcpy(e->draw->baseMapName, "R1");
  return e;
}

void WalkKind(MapContext* map, int kind, FeaturePolyline* line) {
  const LayerTable* t = LayerTable_Walkable(map, static_cast<LayerKind>(kind));
  int32_t tiles = t ? t->tiles : 0;
  for (int32_t tile = 0; tile <= tiles + 1; ++tile) {
    for (int32_t l = 0; l < kLayersPerKind; ++l) {
      int32_t code = 100 * (kind + 1) + l;
      Attr_Locate(map, tile, code);
      if (kind == kLayerPoint) {
        PointCursor c;
        kit::PointF p;
        for (auto* v = PointLayer_First(map, tile, code, &c); v; v = PointLayer_Next(map, &c))
          PointFeature_Position(map, v, &p);
        continue;
      }
      LayerCursor c;
      for (auto* v = Layer_First(map, tile, code, &c); v; v = Layer_Next(map, &c)) {
        Feature_DecodePolyline(map, v, line);
        FeatureHead head;
        if (Feature_Head(map, v, &head)) Feature_DecodePolylineRec(&head, line);
      }
    }
  }
}

// Every road's drawn-only mark, as route ends and road matching read it.
void ReadMarks(MapContext* map) {
  const LayerTable* t = LayerTable_Walkable(map, kLayerRoad);
  int32_t tiles = t ? t->tiles : 0;
  for (int32_t tile = 0; tile <= tiles + 1; ++tile) {
    for (int32_t l = 0; l < kLayersPerKind; ++l) {
      const int32_t code = 200 + l;
      const uint8_t* run = Attr_RoadRun(map, tile, code);
      LayerCursor c;
      for (auto* v = Layer_First(map, tile, code, &c); v; v = Layer_Next(map, &c))
        Attr_DrawnOnly(run, c.index);
    }
  }
}

}  // namespace

// Seeds: R1's whole member of either form, opened alone, after its
// neighbour and as the overview map; and patch lists over it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    for (uint8_t packed : {0, 1}) {
      const std::string member = tools::MapMemberBytes(Region(), packed);
      for (uint8_t how : {0, 4, 8}) seeds.push_back(fuzz::Led(packed | how, member));
      seeds.push_back(fuzz::SpreadPatches(packed | 2, member, 64));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size > 0 ? data[0] : 0;
  const bool packed = choice & 1;
  const bool sizes = (choice & 16) && size >= 9;
  const std::string member =
      sizes ? MemberOf(data + 8, size - 8, packed) : MemberOf(data, size, packed);
  WritePackage(member, packed, sizes ? data + 1 : nullptr);

  MapEngine* engine = NewEngine(choice & 4);
  if (!engine) return 0;
  if (choice & 8) MapEngine_OpenMap(engine, 0, "R0", "sa", 0);
  MapHandle map = MapEngine_OpenMap(engine, 0, "R1", "sa", 0);
  if (map) {
    Attr_EnsureLoaded(*map);
    ReadMarks(*map);
    MapEngine_ActivateMap(engine, map);
    Attr_EnsureLoaded(*map);
    Map_BuildAreaBoxes(*map, engine->workBuffer);
    Map_BuildLineBoxes(*map, engine->workBuffer);
    int32_t g = 0, n = 0;
    LineLayer_Sizes(*map, &engine->archive, &g, &n);
    for (int kind = 0; kind < kLayerKinds; ++kind) WalkKind(*map, kind, engine->workBuffer);
    kit::PointF p0;
    for (int32_t t = -1; t <= 3; ++t) Tile_DecodePoint(*map, t, 0xFFFFFFFFu, &p0);
    AreaLayer_Free(*map);
    PointLayer_Free(*map);
    ReadMarks(*map);
  }
  MapEngine_Free(engine);
  return 0;
}
