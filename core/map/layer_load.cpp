/*
 * Reads the geometry and name tables of one layer kind from the map's archive, checks them and
 * releases them again. The package version picks the plain or the packed reader, and each table
 * lands in the caller's room or in a pool block. RunWalk then walks both tables to build the run
 * index, and only after that is the LayerTable stored and its loaded flag raised. A kind whose
 * tables are refused or fail the walk also ends as loaded, but empty, so a return of 1 does not
 * mean there are features. Releasing takes the attributes first, then the blocks, the run index
 * and the boxes.
 */
#include "core/map/layer_load.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/map/draw_state.h"
#include "core/map/fast_map.h"
#include "core/map/huffman.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_tiles.h"
#include "core/map/mem_pool.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"

namespace {

// Leaves room for the rounding: the largest size accepted, 2147483631, rounds to 2147483632, which
// still fits the int32_t that carries the rounded size.
constexpr int64_t kMaxTable = std::numeric_limits<int32_t>::max() - 16;
constexpr uint32_t kProgressHalf = 500;

// Where a table goes: the caller's room when its rounded size fits, else a
// pool block of the map's own. Null when neither can be had.
uint8_t* PlaceTable(MapContext* map, LayerTarget* target, int64_t rounded, int32_t* own) {
  // Room is used up only on a fit. With 100 bytes left, a 120-byte geometry table goes to the pool
  // and a 64-byte name table after it still takes the room, leaving 36.
  if (target && target->at && static_cast<uint64_t>(rounded) <= target->room) {
    uint8_t* at = target->at;
    target->at += rounded;
    target->room -= static_cast<size_t>(rounded);
    *own = 0;
    return at;
  }
  *own = 1;
  return static_cast<uint8_t*>(MemPool_Alloc(map->engine->pool, static_cast<size_t>(rounded)));
}

// Frees pool blocks only; a block in the caller's room (own 0) is just forgotten. A null block is
// accepted, so ReadKind can pass tables that were never read.
void ReleaseBlock(MapContext* map, uint8_t** block, int32_t own) {
  if (own && *block) {
    void* p = *block;
    MemPool_Free(map->engine->pool, &p);
  }
  *block = nullptr;
}

// A name table whose block cannot be had: the features keep no names.
int32_t EmptyNames(MapContext* map, TableBlock* out) {
  *out = {map->engine->fastMap->emptyNames, kEmptyNamesSize, 0};
  // Counts as a successful read. The rounded size is not written, so ReadKind reports 0 for it, as
  // no room was used.
  return 1;
}

// The refusals shared by both forms.
bool Refused(const MapContext* map, TableRole role, const MapTableEntry& entry) {
  if (entry.size <= 0) return true;
  // The overview map's names pass this test, but ReadKind does not get to them once the geometry
  // is refused.
  return role == TableRole::kGeometry && map->overview && map->tileCount != 1;
}

// A packed table's header before its output is allocated: the stretch lies
// in its table, its block decodes exactly the raw size, and the raw size is
// one its stream could give (a bit per symbol at least, or one repeated
// symbol).
bool PlausibleStretch(uint32_t raw, uint32_t packed, uint32_t symbols, int32_t tableSize) {
  if (raw == 0 || raw > kMaxTable || symbols != raw) return false;
  if (packed > static_cast<uint32_t>(tableSize) - kHuffHeaderSize) return false;
  // With 100 packed bytes a raw size of 800 passes and 801 does not, unless it is within
  // kHuffOneLeafMax. The 64-bit factor keeps the product from wrapping.
  return raw <= kHuffOneLeafMax || raw <= 8 * static_cast<uint64_t>(packed);
}

// Travels as the untyped context through LayerTable_ReadPacked to ReportRoadProgress. One object
// on LoadKind's stack serves both tables, with ReadTable setting the base before each.
struct RoadProgress {
  MapEngine* engine;
  uint32_t base;  // 0 for the geometry, 500 for the names
};

void ReportRoadProgress(void* context, uint64_t total, uint64_t done) {
  auto* p = static_cast<RoadProgress*>(context);
  if (total == 0) return;
  // A scaled value of 250 is sent as 250 while the geometry decodes and as 750 while the names do,
  // so the host sees one progress over both tables.
  MapEvent_Notify(p->engine, MAPEV_ROADS, 0,
                  p->base + Huff_ProgressScale(total, done, kProgressHalf));
}

void CopyMapName(const MapContext* map, char* cell) {
  std::string_view name = MapContext_Name(map);
  // Cut to leave a byte for the terminator; the cell must be as large as base.name.
  size_t n = std::min(name.size(), sizeof map->base.name - 1);
  std::memcpy(cell, name.data(), n);
  cell[n] = '\0';
}

// Walks every run of the kind, checking each count, point count and name
// length against the tables' sizes, and records where each run begins.
class RunWalk {
 public:
  // A point is two floats in the overview map and two 16-bit steps elsewhere. The table is held by
  // reference and the running offsets are not reset, so one object serves one walk of a table that
  // outlives it.
  RunWalk(const LayerTable& t, LayerKind kind, bool overview)
      : t_(t), kind_(kind), pointBytes_(overview ? 8 : 4) {}

  // Returns a malloc'd array the caller owns, or null as soon as one run does not fit its tables.
  // With 3 tiles there are 4 x 50 = 200 runs, so the count block takes 800 bytes and the first run
  // begins at offset 800.
  RunOffsets* Build() {
    uint64_t runCount = static_cast<uint64_t>(t_.tiles + 1) * kLayersPerKind;
    geometry_ = runCount * 4;
    if (geometry_ > t_.geometrySize) return nullptr;
    auto* runs = static_cast<RunOffsets*>(std::malloc(runCount * sizeof(RunOffsets)));
    if (!runs) return nullptr;
    for (uint64_t r = 0; r < runCount; ++r) {
      // Recorded before Run moves the offsets, so the entry holds where the run begins. The casts
      // lose nothing: the offsets stay within 32-bit table sizes and Run refuses a larger feature
      // total.
      runs[r] = {static_cast<uint32_t>(geometry_), static_cast<uint32_t>(names_),
                 static_cast<uint32_t>(features_)};
      uint32_t count = kit::LoadLeU32(t_.geometry + 4 * r);
      if (!Run(count, r / kLayersPerKind == 0)) {
        std::free(runs);
        return nullptr;
      }
    }
    return runs;
  }

 private:
  // Steps over one run in its stored order. Three features in tile 1 take 3 x (4 + 4) = 24 bytes
  // of ids and positions, against 36 in tile 0. The count is 64-bit so that these products cannot
  // wrap.
  bool Run(uint64_t count, bool tileZero) {
    uint64_t head = count * (4 + (tileZero ? 8 : 4));
    if (!Advance(&geometry_, head, t_.geometrySize)) return false;
    if (kind_ != kLayerPoint && !Points(count)) return false;
    if (t_.named && !Names(count)) return false;
    features_ += count;
    return features_ <= std::numeric_limits<uint32_t>::max();
  }

  bool Points(uint64_t count) {
    // Taken before the offset moves on, but read only after Advance has shown that the counts lie
    // inside the table. Three counts fill 6 bytes and are stepped over as 8.
    const uint8_t* pointCounts = t_.geometry + geometry_;
    if (!Advance(&geometry_, 4 * ((count + 1) / 2), t_.geometrySize)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      // Stored values from 0x8000 up read as negative and fail the whole table.
      auto n = static_cast<int16_t>(kit::LoadLeU16(pointCounts + 2 * i));
      if (n < 0 || !Advance(&geometry_, static_cast<uint64_t>(n) * pointBytes_, t_.geometrySize))
        return false;
    }
    return true;
  }

  // Lengths of 4, 0 and 6 move the offset by 3 + 10 = 13 bytes; a feature without a name is valid.
  bool Names(uint64_t count) {
    const uint8_t* lengths = t_.names + names_;
    if (!Advance(&names_, count, t_.namesSize)) return false;
    uint64_t text = 0;
    for (uint64_t i = 0; i < count; ++i) text += lengths[i];
    return Advance(&names_, text, t_.namesSize);
  }

  // Relies on the offset never exceeding the size, which each successful step preserves. Comparing
  // with what remains, instead of adding first, rules out overflow; a failed step leaves the
  // offset alone.
  static bool Advance(uint64_t* offset, uint64_t by, uint64_t size) {
    if (by > size - *offset) return false;
    *offset += by;
    return true;
  }

  const LayerTable& t_;
  LayerKind kind_;
  uint64_t pointBytes_;
  uint64_t geometry_ = 0;
  uint64_t names_ = 0;
  uint64_t features_ = 0;
};

void ReleaseKind(MapContext* map, LayerKind kind) {
  LayerTable* t = &map->layers[kind];
  if (!std::atomic_ref<int32_t>(t->loaded).load()) return;
  // Cleared before the blocks go, so LayerTable_Walkable stops handing the table out. Readers
  // already walking it are not waited for; the BusyState has to keep them away.
  std::atomic_ref<int32_t>(t->loaded).store(0);
  ReleaseBlock(map, &t->geometry, t->ownGeometry);
  ReleaseBlock(map, &t->names, t->ownNames);
  std::free(t->runs);
  std::free(t->boxes);
  *t = LayerTable{};
}

// Reads one table in the map's form.
int32_t ReadTable(kit::PkgArchive** cell, LayerTarget* target, MapContext* map, LayerKind kind,
                  TableRole role, TableBlock* out, int32_t* rounded, RoadProgress* progress) {
  if (map->version > kPackageVersionPlain) {
    // Set before each table, so that progress of the names is not reported on the geometry's base.
    if (progress) progress->base = role == TableRole::kGeometry ? 0 : kProgressHalf;
    return LayerTable_ReadPacked(cell, target, map, kind, role, out, rounded,
                                 progress ? ReportRoadProgress : nullptr, progress);
  }
  return LayerTable_ReadPlain(cell, target, map, kind, role, out, rounded);
}

void EnsureDirectory(kit::PkgArchive** cell, MapContext* map) {
  if (map->directoryRead) return;
  MapArchiveLock lock(map->engine);
  // The result is not needed: the table readers call this again under their own lock and give up
  // when it fails. The lock taken here ends before they take theirs.
  Map_EnsureMember(cell, map);
}

int32_t ReadKind(MapContext* map, LayerKind kind, kit::PkgArchive** cell, LayerTarget* target,
                 char* nameCell, int32_t* geometrySize, int32_t* namesSize,
                 RoadProgress* progress) {
  // Copied before the loaded test, so the cell is filled even when the tables are already there.
  if (nameCell) CopyMapName(map, nameCell);
  LayerTable* t = &map->layers[kind];
  // The size cells stay untouched in this case.
  if (std::atomic_ref<int32_t>(t->loaded).load()) return 1;
  EnsureDirectory(cell, map);
  int32_t geometryRounded = 0, namesRounded = 0;
  TableBlock geometry{}, names{};
  // The names are read only after the geometry succeeded, which also gives the geometry the first
  // claim on the target's room.
  bool read = ReadTable(cell, target, map, kind, TableRole::kGeometry, &geometry, &geometryRounded,
                        progress) &&
              ReadTable(cell, target, map, kind, TableRole::kNames, &names, &namesRounded,
                        progress);
  if (geometrySize) *geometrySize = geometryRounded;
  if (namesSize) *namesSize = namesRounded;
  LayerTable built{};
  built.geometry = geometry.data;
  built.geometrySize = geometry.size;
  built.ownGeometry = geometry.own;
  built.names = names.data;
  built.namesSize = names.size;
  built.ownNames = names.own;
  // Told by address: EmptyNames hands out this shared area, and RunWalk then leaves the names out
  // of its walk.
  built.named = names.data != map->engine->fastMap->emptyNames;
  built.tiles = std::max(map->tileCount, 0);
  if (read) built.runs = RunWalk(built, kind, map->overview != 0).Build();
  // A failed read and a failed walk both arrive here with no runs. Whatever was read is released
  // and the kind becomes empty.
  if (!built.runs) {
    ReleaseBlock(map, &built.geometry, built.ownGeometry);
    ReleaseBlock(map, &built.names, built.ownNames);
    built = LayerTable{};
  }
  *t = built;
  // Raised last, because readers test it before they touch the table. An empty kind is marked too,
  // so it is not read again until it is released.
  std::atomic_ref<int32_t>(t->loaded).store(1);
  return 1;
}

int32_t LoadKind(MapContext* map, LayerKind kind, kit::PkgArchive** cell, LayerTarget* target,
                 char* nameCell, int32_t* geometrySize, int32_t* namesSize) {
  MapEngine* engine = map->engine;
  int32_t code = MAPEV_AREAS + static_cast<int32_t>(kind);
  // Holds 1 for areas, 2 for roads and 3 for points, so that 0 can mean no load is running. It is
  // raised before the first event and lowered after the last.
  std::atomic_ref<int32_t>(engine->loadingThrottle).store(kind + 1);
  MapEvent_Notify(engine, code, 0, 0);
  RoadProgress progress{engine, 0};
  ReadKind(map, kind, cell, target, nameCell, geometrySize, namesSize,
           kind == kLayerRoad ? &progress : nullptr);
  MapEvent_Notify(engine, code, 1, 0);
  std::atomic_ref<int32_t>(engine->loadingThrottle).store(0);
  return 1;
}

}  // namespace

int32_t LayerTable_ReadPlain(kit::PkgArchive** cell, LayerTarget* target, MapContext* map,
                             LayerKind kind, TableRole role, TableBlock* out, int32_t* rounded) {
  *out = TableBlock{};
  MapArchiveLock lock(map->engine);
  if (!Map_EnsureMember(cell, map)) return 0;
  const MapTableEntry& entry = map->directory[LayerTable_Entry(kind, role)];
  if (Refused(map, role, entry) || !MapTable_Present(cell, entry) || entry.size > kMaxTable)
    return 0;
  int64_t size = LayerTable_Rounded(entry.size);
  int32_t own = 0;
  uint8_t* block = PlaceTable(map, target, size, &own);
  // Missing memory costs only the names; without the geometry there is nothing to walk.
  if (!block) return role == TableRole::kNames ? EmptyNames(map, out) : 0;
  if (!Member_ReadAt(cell, entry.offset, block, entry.size)) {
    ReleaseBlock(map, &block, own);
    return 0;
  }
  // The rounded size is always larger than the table, so 1 to 8 bytes are cleared: 3 for a size of
  // 13, 8 for a size of 16.
  std::memset(block + entry.size, 0, static_cast<size_t>(size - entry.size));
  *out = {block, static_cast<uint32_t>(entry.size), own};
  *rounded = static_cast<int32_t>(size);
  return 1;
}

int32_t LayerTable_ReadPacked(kit::PkgArchive** cell, LayerTarget* target, MapContext* map,
                              LayerKind kind, TableRole role, TableBlock* out, int32_t* rounded,
                              TableProgressFn progress, void* context) {
  *out = TableBlock{};
  MapArchiveLock lock(map->engine);
  if (!Map_EnsureMember(cell, map)) {
    // Points fail without a message.
    if (kind != kLayerPoint) Map_ShowDataError(role == TableRole::kGeometry ? 2 : 3);
    return 0;
  }
  const MapTableEntry& entry = map->directory[LayerTable_Entry(kind, role)];
  uint8_t header[kHuffHeaderSize + 4];
  if (Refused(map, role, entry) || !MapTable_Present(cell, entry) ||
      !Member_ReadAt(cell, entry.offset, header, sizeof header))
    return 0;
  // Raw size, packed size and symbol count are checked before the block is allocated, since the
  // raw size decides how much is asked for.
  uint32_t raw = kit::LoadLeU32(header);
  uint32_t packed = kit::LoadLeU32(header + 4);
  if (!PlausibleStretch(raw, packed, kit::LoadLeU32(header + 8), entry.size)) return 0;
  int64_t size = LayerTable_Rounded(raw);
  int32_t own = 0;
  uint8_t* block = PlaceTable(map, target, size, &own);
  if (!block) return role == TableRole::kNames ? EmptyNames(map, out) : 0;
  uint32_t decoded = 0;
  // Huff_ReadMember is given no offset, so the archive is first placed at the start of the
  // stretch. A decoded size other than the raw one discards the block.
  if (kit::Pkg_Seek(*cell, nullptr, -1, entry.offset, 0) < 0 ||
      !Huff_ReadMember(cell, &block, static_cast<size_t>(size), &decoded, 0, progress, context) ||
      decoded != raw) {
    ReleaseBlock(map, &block, own);
    return 0;
  }
  std::memset(block + raw, 0, static_cast<size_t>(size - raw));
  *out = {block, raw, own};
  *rounded = static_cast<int32_t>(size);
  return 1;
}

int32_t AreaLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       int32_t* geometrySize, int32_t* namesSize) {
  return LoadKind(map, kLayerArea, cell, target, nullptr, geometrySize, namesSize);
}

int32_t LineLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       char* nameCell, int32_t* geometrySize, int32_t* namesSize) {
  return LoadKind(map, kLayerRoad, cell, target, nameCell, geometrySize, namesSize);
}

int32_t PointLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                        int32_t* geometrySize, int32_t* namesSize) {
  return LoadKind(map, kLayerPoint, cell, target, nullptr, geometrySize, namesSize);
}

int32_t AreaLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       int32_t* geometrySize, int32_t* namesSize) {
  return ReadKind(map, kLayerArea, cell, target, nullptr, geometrySize, namesSize, nullptr);
}

int32_t LineLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       char* nameCell, int32_t* geometrySize, int32_t* namesSize) {
  return ReadKind(map, kLayerRoad, cell, target, nameCell, geometrySize, namesSize, nullptr);
}

int32_t PointLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                        int32_t* geometrySize, int32_t* namesSize) {
  return ReadKind(map, kLayerPoint, cell, target, nullptr, geometrySize, namesSize, nullptr);
}

// Each table that cannot be sized keeps its 0 and does not stop the other. Refused and
// PlausibleStretch are not asked, so a size given here does not promise that the load will
// succeed.
int32_t LineLayer_Sizes(MapContext* map, kit::PkgArchive** cell, int32_t* geometrySize,
                        int32_t* namesSize) {
  MapArchiveLock lock(map->engine);
  *geometrySize = 0;
  *namesSize = 0;
  if (!Map_EnsureMember(cell, map)) return 1;
  int32_t* sizes[] = {geometrySize, namesSize};
  TableRole roles[] = {TableRole::kGeometry, TableRole::kNames};
  for (int i = 0; i < 2; ++i) {
    const MapTableEntry& entry = map->directory[LayerTable_Entry(kLayerRoad, roles[i])];
    if (!MapTable_Present(cell, entry) || entry.size > kMaxTable) continue;
    int64_t raw = entry.size;
    uint8_t header[kHuffHeaderSize];
    if (map->version > kPackageVersionPlain) {
      if (!Member_ReadAt(cell, entry.offset, header, kHuffHeaderSize)) continue;
      // In the packed form the directory size is that of the stretch, so the unpacked size comes
      // from the header's first word.
      raw = kit::LoadLeU32(header);
      if (raw > kMaxTable) continue;
    }
    *sizes[i] = static_cast<int32_t>(LayerTable_Rounded(raw));
  }
  return 1;
}

void AreaLayer_Free(MapContext* map) {
  // Attributes placed by the loaded tables' counts lose their basis once a kind goes; those with
  // recorded counts stay.
  Attr_KindReleased(map);
  ReleaseKind(map, kLayerArea);
}

void PointLayer_Free(MapContext* map) {
  Attr_KindReleased(map);
  ReleaseKind(map, kLayerPoint);
}

void LineLayer_Free(MapContext* map, RoadSlot* slots) {
  if (slots) {
    std::string_view name = MapContext_Name(map);
    for (int i = 0; i < 2; ++i) {
      // An unused slot is skipped by its empty name, so it cannot match a map whose name is empty.
      if (slots[i].mapName[0] && FieldText(slots[i].mapName, sizeof slots[i].mapName) == name)
        slots[i] = RoadSlot{};
    }
  }
  // Unlike the other two kinds, roads take the attributes with them even when their counts are
  // recorded.
  Attr_Free(map);
  ReleaseKind(map, kLayerRoad);
}

void Map_FreeLayers(MapContext** handle) {
  if (!handle || !*handle) return;
  MapContext* map = *handle;
  AreaLayer_Free(map);
  LineLayer_Free(map, map->engine->fastMap->roadSlots);
  PointLayer_Free(map);
  Map_FreeTiles(map);
}
