/*
 * Reads a map package through the engine's own code and copies what it finds into plain structs
 * that outlive the engine. WalkPackage puts the package under a fresh device root, fills the
 * engine's catalogue by hand from the records ReadCatalogue gets, then opens, activates, walks and
 * closes one map after another. WalkKind does the walking for one kind of layer, tile by tile and
 * layer by layer, and decodes lines into one buffer shared by all maps. Problems show as gtest
 * failures, so the walk must run inside a test.
 */
#include "tests/tools/map_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace mapwalk {

namespace {

constexpr char kPackagePath[] = "\\ROAVEL_MAP_A_2.PKG";

std::vector<GisBase> ReadCatalogue() {
  // The member's name follows the package path after a comma. If the package does not open or no
  // entry is current, the result is empty.
  std::string path = std::string(kPackagePath) + ",GisBase";
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, path.c_str(), "rb");
  std::vector<GisBase> records;
  if (a && a->current >= 0) {
    std::string bytes(a->entries[a->current].size, '\0');
    int32_t n = kit::Pkg_Read(a, nullptr, -1, bytes.data(), static_cast<int32_t>(bytes.size()));
    // Counts a failed read as nothing and leaves out an incomplete last record.
    records.resize(static_cast<size_t>(std::max(n, 0)) / sizeof(GisBase));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(GisBase));
  }
  kit::Pkg_Close(a);
  return records;
}

void FillCatalogue(MapCatalog* catalog, const std::vector<GisBase>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    RegionEntry& e = catalog->entries[i];
    std::memcpy(e.name, records[i].name, sizeof e.name);
    e.name[sizeof e.name - 1] = '\0';
    e.extent = records[i].extent;
    std::memcpy(e.box, records[i].box, sizeof e.box);
  }
  catalog->firstKindCount = static_cast<int32_t>(records.size());
}

bool ArcTableRead(MapEngine* engine) {
  char dataDir[128] = "\\";
  kit::PkgArchive* cell = nullptr;
  // The archive opened into cell is this function's to close, and it is closed only after the
  // projection that was created with it is gone.
  kit::Geodesy* g = kit::Geodesy_Create(dataDir, sizeof dataDir, &cell, engine);
  bool read = g && g->arcsRead == 1;
  kit::Geodesy_Destroy(g);
  kit::Pkg_Close(cell);
  return read;
}

void WalkKind(const MapContext* map, LayerKind kind, FeaturePolyline* polyline, WalkedMap* out) {
  const LayerTable* table = LayerTable_Walkable(map, kind);
  if (!table) return;
  // Tile 0 is extra and holds the features that no tile can take, hence <=: a table with one tile
  // means two rounds.
  for (int32_t tile = 0; tile <= table->tiles; ++tile) {
    for (int32_t layer = 0; layer < kLayersPerKind; ++layer) {
      // Kind 1 and layer 7, for example, give 207.
      int32_t code = 100 * (kind + 1) + layer;
      const uint8_t* attributes = Attr_Locate(map, tile, code);
      auto add = [&](int32_t index, uint32_t id, const char* name, uint8_t length,
                     std::vector<kit::PointF> points) {
        WalkedFeature f{code, tile, id, std::string(name, length), std::move(points), {}, false};
        if (attributes) {
          // Attributes lie three bytes a feature in the order of the walk, so the cursor's index
          // finds them.
          std::memcpy(f.attributes.data(), attributes + 3 * index, 3);
          f.hasAttributes = true;
        }
        out->features.push_back(std::move(f));
      };
      if (kind == kLayerPoint) {
        PointCursor c;
        for (auto* v = PointLayer_First(map, tile, code, &c); v; v = PointLayer_Next(map, &c)) {
          kit::PointF at{};
          EXPECT_EQ(PointFeature_Position(map, v, &at), 1);
          add(c.index, *v->id, v->name, *v->nameLength, {at});
        }
      } else {
        LayerCursor c;
        for (auto* v = Layer_First(map, tile, code, &c); v; v = Layer_Next(map, &c)) {
          // Each decode overwrites the shared buffer, so the points are copied out at once.
          int32_t n = Feature_DecodePolyline(map, v, polyline);
          EXPECT_GT(n, 0);
          add(c.index, *v->id, v->name, *v->nameLength,
              std::vector<kit::PointF>(polyline->points, polyline->points + n));
        }
      }
    }
  }
}

}  // namespace

WalkedPackage WalkPackage(const std::string& hostPath) {
  test::DeviceRoot root;
  std::filesystem::copy_file(hostPath, root.Host("ROAVEL_MAP_A_2.PKG"));
  // Boxes left from earlier tests would otherwise count against this package.
  Platform_ClearMessageBoxes();
  WalkedPackage out;
  MapEngine* engine = MapEngine_New();
  MapEngine_SetDataDir(engine, "\\");
  std::strcpy(engine->catalog->mapDir, "\\");
  std::vector<GisBase> records = ReadCatalogue();
  FillCatalogue(engine->catalog, records);
  DrawState_Defaults(engine->draw);
  out.arcTableRead = ArcTableRead(engine);
  auto polyline = std::make_unique<FeaturePolyline>();
  for (const GisBase& record : records) {
    std::string name(FieldText(record.name, sizeof record.name));
    MapHandle h = MapEngine_OpenMap(engine, 0, name.c_str(), "sa", 0);
    if (!h || !*h) {
      ADD_FAILURE() << "map " << name << " does not open";
      continue;
    }
    MapEngine_ActivateMap(engine, h);
    MapContext* map = *h;
    Attr_EnsureLoaded(map);
    WalkedMap m{name, map->base, map->projection, map->overview, map->version, {}, {}, {}};
    // Copied, because the result is used after the map is closed.
    for (int32_t t = 0; t < map->tileCount; ++t) m.tiles.push_back(map->tiles[t]);
    for (int k = 0; k < kLayerKinds; ++k) {
      const LayerTable* table = LayerTable_Walkable(map, static_cast<LayerKind>(k));
      // -1 tells a kind without a walkable table from one that has a table but no features, which
      // gives 0.
      m.tableFeatures[k] = table ? static_cast<int64_t>(LayerTable_FeatureCount(table)) : -1;
      WalkKind(map, static_cast<LayerKind>(k), polyline.get(), &m);
    }
    out.maps.push_back(std::move(m));
    MapEngine_CloseMap(h);
  }
  MapEngine_Free(engine);
  // Read after the engine is freed, so a box shown while closing counts too.
  out.messageBoxes = Platform_MessageBoxCount();
  return out;
}

// The pointers lead into p, which must outlive them and keep its vectors unchanged, so p may not
// be a temporary.
std::vector<const WalkedFeature*> FeaturesOf(const WalkedPackage& p, int32_t layerCode,
                                             bool overview) {
  std::vector<const WalkedFeature*> found;
  for (const WalkedMap& m : p.maps)
    if ((m.overview != 0) == overview)
      for (const WalkedFeature& f : m.features)
        if (f.layerCode == layerCode) found.push_back(&f);
  return found;
}

}  // namespace mapwalk
