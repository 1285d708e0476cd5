/*
 * Serves travel costs between the border nodes of each map, read from per-province files in the
 * map package. Clb_LoadProvinces fills a ClbCache once with nodes, points and scales for the
 * catalogue maps; the cost matrices are far larger and come in one map at a time, when
 * Clb_MatrixCost first asks for a cell. The loaded matrices share a byte budget, and the least
 * recently used go first. Leg_Estimate turns the cells for one crossing of a map into hours and
 * metres, joining the map's own table with those matrices. Package reads hold the archive lock,
 * because the open member is state of the engine's one archive.
 */
#include "core/route/border_costs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_member.h"
#include "core/map/mem_pool.h"
#include "core/route/route_cost.h"
#include "core/route/route_net.h"
#include "core/route/route_net_file.h"
#include "kit/geodesy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

constexpr int32_t kGisBaseBytes = kGisBaseSize;
// Stamps stop growing at this value, so matrices used after the clock gets here all count as
// equally recent.
constexpr int32_t kStampStart = 0x0FFFFFFF;  // use stamps start below it
// Index into the sixteen words of a packed province header: this word holds the file offset of the
// border points, and word 4 that of the table of matrix offsets.
constexpr int kPackedPointsWord = 2;
constexpr int kPackedMatrixWord = 4;
constexpr int kLinkHeaderWords = 12;  // table 0, plain: 12 + A words before the points
constexpr int kLinkPackedWord = 2;
// The mode key tried when a province does not list the one asked for.
constexpr int32_t kFallbackKey = 2;
// In a map's plain table this key takes three matrices where other keys take two, which shifts
// whatever follows it.
constexpr int32_t kThreeTableKey = 4;
constexpr float kSecondsPerHour = 3600.0f;
constexpr float kSecondsPerMetrePerKmh = 3.6f;
// What a true cost may lie below the straight line between its nodes: a
// network's arc lengths are stored rounded (to ten map units), so a long
// straight road's sum of them may fall short of the line; a cell is also
// truncated to whole units of its scale. Damage (a bit of a cost lost, a
// cell of another map's matrix) falls far below.
constexpr float kLeastCostSlack = 0.5f;
constexpr int32_t kGisJcBytes = 56;

// "<map directory>ROAVEL_MAP_A_2.PKG," for package-wide members.
bool PackagePrefix(const MapEngine* engine, char* out, size_t size) {
  std::string_view dir = FieldText(engine->catalog->mapDir, sizeof engine->catalog->mapDir);
  // The directory is a view without a terminator, hence the explicit length in the format.
  const int n = std::snprintf(out, size, "%.*s%s,", static_cast<int>(dir.size()), dir.data(),
                              kMapPackage);
  // snprintf returns the length it wanted, so a result equal to the size already means a cut text:
  // 16 characters in 16 bytes leave no room for the terminator.
  return n > 0 && static_cast<size_t>(n) < size;
}

bool OpenMember(MapEngine* engine, std::string_view member) {
  char prefix[kMemberPrefixSize];
  return PackagePrefix(engine, prefix, sizeof prefix) &&
         Map_OpenPackageMember(&engine->archive, prefix, member);
}

bool ProvinceMember(const ClbProvince& p, char* out, size_t size) {
  const int n = std::snprintf(out, size, kClbMemberFormat, p.name);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Compares exactly and returns the first match. The result also indexes ClbCache::borders, which
// has one entry per "GisBase" record in the same order.
int32_t CatalogIndexOf(const MapCatalog* c, std::string_view name) {
  const int32_t total = MapCatalog_Count(c);
  for (int32_t i = 0; i < total; ++i)
    if (FieldText(c->entries[i].name, sizeof c->entries[i].name) == name) return i;
  return -1;
}

// Leaves stamp and matrixSize as they are: Clb_MatrixCost later passes the old size to Evict as
// the room a reload needs.
void FreeMatrix(ClbCache* cache, MapBorders* b) {
  if (!b->matrix) return;
  std::free(b->matrix);
  b->matrix = nullptr;
  cache->held -= b->matrixSize;
  if (cache->held < 0) cache->held = 0;
}

// The borders point into the node and point blocks freed here, so their pointers and counts are
// cleared too. Needs the engine and its pool to be still alive. A count of -1, provinces not
// loaded yet, is taken as none.
void ReleaseProvinces(ClbCache* cache) {
  for (int32_t i = 0; i < std::max(cache->provinceCount, 0); ++i) {
    ClbProvince& p = cache->provinces[i];
    MemPool_Free(cache->engine->pool, &p.nodeBlock);
    MemPool_Free(cache->engine->pool, &p.pointBlock);
    std::free(p.mapIndex);
    std::free(p.counts);
  }
  std::free(cache->provinces);
  cache->provinces = nullptr;
  for (int32_t i = 0; i < cache->borderMaps; ++i) {
    MapBorders& b = cache->borders[i];
    b.count = 0;
    b.nodes = nullptr;
    b.points = nullptr;
  }
}

// The province names of the "GisBase" records, in order of first
// appearance. A name without its terminator within 32 bytes, or one that
// cannot name a member, names no province.
std::vector<std::string_view> ProvinceNames(const std::vector<uint8_t>& base, int32_t records) {
  // The names are views into `base`, which must stay unchanged for as long as they are used. A
  // name's position becomes the index of its province.
  std::vector<std::string_view> names;
  for (int32_t r = 0; r < records; ++r) {
    const char* text = reinterpret_cast<const char*>(base.data()) +
                       static_cast<size_t>(r) * kGisBaseBytes + kClbProvinceNameAt;
    const size_t length = strnlen(text, kClbProvinceNameBytes);
    if (length == 0 || length >= kClbProvinceNameBytes || !Clb_SafeName(text, length)) continue;
    const std::string_view name(text, length);
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (static_cast<int32_t>(names.size()) >= kClbProvincesMax) break;
    names.push_back(name);
  }
  return names;
}

// Reads one province file, which must already be the archive's open member, into `p`. Header must
// succeed before Points, which needs its totals, and both before Attach. What they allocate
// belongs to the province, so after a failure the caller frees the pool blocks.
struct ProvinceReader {
  ClbCache* cache;
  MapEngine* engine;
  ClbProvince* p;
  int64_t size;
  int64_t base;  // where m lies: 0 plain, 64 packed

  // Keeps the pointer and not a copy, so `why` must be a string literal. Returns false so that a
  // caller can pass the failure on in one statement.
  bool Fail(const char* why) {
    cache->failure = why;
    return false;
  }

  bool ReadAt(int64_t at, void* out, int64_t n) {
    return routefile::Read(&engine->archive, routefile::Table{0, size}, at, out, n);
  }

  // m, the names, the counts, the 44-byte block and the keys.
  bool Header() {
    if (p->packed) {
      uint8_t words[kClbPackedHeaderBytes];
      if (!ReadAt(0, words, sizeof words)) return Fail("a province file is shorter than its header");
      for (int i = 0; i < 16; ++i) p->packedHeader[i] = kit::LoadLeU32(words + 4 * i);
    }
    uint8_t word[4];
    if (!ReadAt(base, word, 4)) return Fail("a province file has no map count");
    const int32_t m = kit::LoadLeI32(word);
    // Each map takes 16 bytes of the file, before the block.
    if (m < 1 || m > kCatalogEntries || 16 * static_cast<int64_t>(m) > size - base - 4)
      return Fail("a province file's map count does not fit the file");
    // The names of all maps come first and then all the counts, not name and count in turn. The
    // count m was checked against the file size above, so a damaged one cannot ask for a huge
    // buffer.
    std::vector<uint8_t> maps(static_cast<size_t>(m) * 16);
    uint8_t block[kClbBlockBytes];
    if (!ReadAt(base + 4, maps.data(), static_cast<int64_t>(maps.size())) ||
        !ReadAt(base + 4 + 16 * static_cast<int64_t>(m), block, kClbBlockBytes))
      return Fail("a province file ends before its 44-byte block");
    p->mapIndex = static_cast<int32_t*>(std::calloc(static_cast<size_t>(m), sizeof(int32_t)));
    p->counts = static_cast<int32_t*>(std::calloc(static_cast<size_t>(m), sizeof(int32_t)));
    if (!p->mapIndex || !p->counts) return Fail("no memory for a province");
    int64_t total = 0, squares = 0;
    for (int32_t j = 0; j < m; ++j) {
      const char* name = reinterpret_cast<const char*>(maps.data()) + kClbNameBytes * j;
      // A name may fill its field with no terminator. A map the catalogue lacks gets -1 but keeps
      // its place, since its points and matrices still take room in the file.
      p->mapIndex[j] = CatalogIndexOf(engine->catalog, {name, strnlen(name, kClbNameBytes)});
      const int32_t n = kit::LoadLeI32(maps.data() + kClbNameBytes * m + 4 * j);
      if (n < 0 || n > kClbBorderNodesMax) return Fail("a province file's border count is out of range");
      p->counts[j] = n;
      total += n;
      squares += static_cast<int64_t>(n) * n;
    }
    for (int i = 0; i < 8; ++i) p->header[i] = kit::LoadLeI32(block + 4 * i);
    p->timeDivisor = kit::LoadLeF32(block + 32);
    p->distanceScale = kit::LoadLeF32(block + 36);
    p->keyCount = kit::LoadLeI32(block + 40);
    if (p->keyCount < 0 || p->keyCount > kClbKeysMax)
      return Fail("a province file lists more than 16 route modes");
    uint8_t keys[4 * kClbKeysMax];
    // First the offset of the keys, then moved past them to the data. In a plain file with 3 maps
    // and 4 keys the keys start at 0 + 4 + 48 + 44 = 96 and the data at 112.
    p->dataOffset = base + 4 + 16 * static_cast<int64_t>(m) + kClbBlockBytes;
    if (!ReadAt(p->dataOffset, keys, 4 * p->keyCount)) return Fail("a province file's keys are cut");
    for (int32_t k = 0; k < p->keyCount; ++k) p->keys[k] = kit::LoadLeI32(keys + 4 * k);
    p->dataOffset += 4 * p->keyCount;
    // The points alone take 8 N bytes (plain), the matrices 2 A S.
    if (!p->packed && 8 * total + 2 * p->keyCount * squares > size - p->dataOffset)
      return Fail("a province file is shorter than its points and matrices");
    p->mapCount = m;
    p->nodeTotal = static_cast<int32_t>(total);
    p->squares = squares;
    return true;
  }

  bool Points() {
    // A province without border nodes is valid; its blocks stay null and Attach gives its maps a
    // count of 0.
    if (p->nodeTotal == 0) return true;
    MemPool* pool = engine->pool;
    const size_t n = static_cast<size_t>(p->nodeTotal);
    // One block holds the nodes of all maps of the province, in file order, and a second one their
    // points; Attach hands each map its slice of both.
    p->nodeBlock = MemPool_Alloc(pool, n * sizeof(BorderNode));
    p->pointBlock = MemPool_Alloc(pool, n * sizeof(MapPointF));
    if (!p->nodeBlock || !p->pointBlock) return Fail("no memory for a province's border nodes");
    std::vector<uint8_t> bytes(n * 8);
    bool read;
    if (p->packed) {
      int64_t end = 0;
      read = routefile::ReadStretch(&engine->archive, p->packedHeader[kPackedPointsWord],
                                    bytes.data(), static_cast<uint32_t>(bytes.size()), &end);
    } else {
      read = ReadAt(p->dataOffset, bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    if (!read) return Fail("a province file's border points do not read");
    auto* points = static_cast<MapPointF*>(p->pointBlock);
    auto* nodes = static_cast<BorderNode*>(p->nodeBlock);
    for (size_t k = 0; k < n; ++k) {
      points[k] = {kit::LoadLeF32(bytes.data() + 8 * k), kit::LoadLeF32(bytes.data() + 8 * k + 4)};
      nodes[k] = {-1, -1, -1, kNoCost, kNoCost, -1, -1};
    }
    return true;
  }

  // Gives each map its slice of the province's blocks. With counts 3, 0 and 5 the first map gets
  // nodes 0 to 2, the second null pointers and the third nodes 3 to 7. If two provinces list the
  // same map, the one attached later replaces the earlier.
  void Attach(int32_t index) {
    auto* nodes = static_cast<BorderNode*>(p->nodeBlock);
    auto* points = static_cast<MapPointF*>(p->pointBlock);
    int32_t before = 0;
    for (int32_t j = 0; j < p->mapCount; ++j) {
      const int32_t i = p->mapIndex[j];
      if (i >= 0 && i < cache->borderMaps) {
        MapBorders& b = cache->borders[i];
        b.timeDivisor = p->timeDivisor;
        b.distanceScale = p->distanceScale;
        std::memcpy(b.keys, p->keys, sizeof b.keys);
        b.keyCount = p->keyCount;
        b.count = p->counts[j];
        b.nodes = b.count ? nodes + before : nullptr;
        b.points = b.count ? points + before : nullptr;
        b.province = index;
      }
      // Advances for maps outside the catalogue as well; otherwise every later map would get its
      // neighbour's points.
      before += p->counts[j];
    }
  }
};

// The position of catalogue map `mapIndex` in its province, -1 none.
int32_t FileMapOf(const ClbProvince& p, int32_t mapIndex) {
  for (int32_t j = 0; j < p.mapCount; ++j)
    if (p.mapIndex[j] == mapIndex) return j;
  return -1;
}

// The position found, not the key itself, selects a matrix in the files, as they store matrices in
// the order of this list.
int32_t KeyIndex(const int32_t* keys, int32_t count, int32_t key) {
  for (int32_t i = 0; i < std::min(count, kClbKeysMax); ++i)
    if (keys[i] == key) return i;
  return -1;
}

// Frees matrices, lowest stamp first, until `need` more bytes fit the budget. On equal stamps the
// lowest map index goes. A need larger than the whole budget empties the cache and then returns. A
// budget of 0 or less evicts nothing here.
void Evict(ClbCache* cache, int64_t need) {
  while (cache->budget > 0 && cache->held + need > cache->budget) {
    MapBorders* oldest = nullptr;
    for (int32_t i = 0; i < cache->borderMaps; ++i) {
      MapBorders& b = cache->borders[i];
      if (b.matrix && (!oldest || b.stamp < oldest->stamp)) oldest = &b;
    }
    if (!oldest) return;
    FreeMatrix(cache, oldest);
    oldest->stamp = 0;
    oldest->matrixSize = 0;
  }
}

}  // namespace

bool Clb_SafeName(const char* name, size_t size) {
  // The comma is refused because it separates package from member in the name given to the
  // archive; the other characters and ".." would make a path of it.
  const std::string_view s(name, strnlen(name, size));
  return !s.empty() && s.find_first_of("/\\,:") == std::string_view::npos &&
         s.find("..") == std::string_view::npos;
}

ClbCache* ClbCache_Create(MapEngine* engine) {
  auto* cache = kit::Zeroed<ClbCache>();
  if (!cache) return nullptr;
  cache->engine = engine;
  // -1 means the provinces were not loaded yet, which Clb_LoadProvinces and Clb_SelectMode test; 0
  // means loading was tried and found none.
  cache->provinceCount = -1;
  cache->modeKey = -1;
  return cache;
}

void ClbCache_Destroy(ClbCache* cache) {
  if (!cache) return;
  // Matrices go first, then the provinces, and the borders array last, because both steps before
  // it walk that array.
  Clb_Release(cache);
  ReleaseProvinces(cache);
  cache->provinceCount = -1;
  std::free(cache->borders);
  std::free(cache);
}

namespace {

// Each catalogue map's scale from its "GisJC" record, for telling costs
// that cannot be true.
void ReadScales(ClbCache* cache, MapEngine* engine, int32_t records) {
  MapArchiveLock lock(engine);
  if (!OpenMember(engine, "GisJC")) return;
  const int64_t size = routefile::MemberSize(&engine->archive);
  uint8_t record[kGisJcBytes];
  // Record i belongs to catalogue map i. If the member is short, the remaining maps keep a scale
  // of 0, which turns the straight-line checks off for them.
  for (int32_t i = 0; i < records && (i + 1) * static_cast<int64_t>(kGisJcBytes) <= size; ++i) {
    if (!Member_ReadAt(&engine->archive, i * kGisJcBytes, record, kGisJcBytes)) return;
    const kit::GisJC jc = kit::GisJC_Decode(record);
    // The bound keeps the value well inside the range of a float before the cast.
    if (kit::GisJC_IsValid(jc) && jc.metresPerUnit < 1e30)
      cache->borders[i].metresPerUnit = static_cast<float>(jc.metresPerUnit);
  }
}

// Both indexes must lie below b.count and b.points must be set. Gives 0 for a map without a scale.
float StraightMetres(const MapBorders& b, int64_t from, int64_t to) {
  const MapPointF p = b.points[from], q = b.points[to];
  return static_cast<float>(std::hypot(static_cast<double>(q.x) - p.x,
                                       static_cast<double>(q.y) - p.y) *
                            b.metresPerUnit);
}

}  // namespace

float Clb_LeastCost(const MapBorders& b, int32_t key, float straightMetres) {
  // Written as negated comparisons so that a NaN also ends here.
  if (!(b.metresPerUnit > 0) || !(straightMetres > 0)) return 0;
  const float cost = key == kRouteShortest
                         ? (b.distanceScale > 0 ? straightMetres / b.distanceScale : 0)
                         : straightMetres / kClbFastestKmh * kSecondsPerMetrePerKmh * b.timeDivisor;
  return std::isfinite(cost) ? cost * kLeastCostSlack - 1 : 0;
}

int32_t Clb_LoadProvinces(ClbCache* cache) {
  if (!cache || cache->provinceCount >= 0) return 0;
  MapEngine* engine = cache->engine;
  // Set before any work, so a failed load is not tried again: later calls see a count of 0 and
  // return at once.
  cache->provinceCount = 0;
  cache->preload = 0;
  std::vector<uint8_t> base;
  {
    // This scope ends before ReadScales, which takes the lock itself.
    MapArchiveLock lock(engine);
    if (!OpenMember(engine, "GisBase")) {
      cache->failure = "the map package has no GisBase";
      return 0;
    }
    const int64_t size = routefile::MemberSize(&engine->archive);
    const int64_t records = std::min<int64_t>(size / kGisBaseBytes, kCatalogEntries);
    base.resize(static_cast<size_t>(records) * kGisBaseBytes);
    if (records > 0 &&
        !Member_ReadAt(&engine->archive, 0, base.data(), static_cast<int32_t>(base.size())))
      return 0;
  }
  const int32_t records = static_cast<int32_t>(base.size() / kGisBaseBytes);
  cache->borders = kit::Zeroed<MapBorders>(static_cast<size_t>(std::max(records, 1)));
  if (!cache->borders) return 0;
  cache->borderMaps = records;
  for (int32_t i = 0; i < records; ++i) {
    cache->borders[i].province = -1;
    cache->borders[i].firstIndex = -1;
  }
  ReadScales(cache, engine, records);
  const std::vector<std::string_view> names = ProvinceNames(base, records);
  cache->provinces = kit::Zeroed<ClbProvince>(std::max<size_t>(names.size(), 1));
  if (!cache->provinces) return 0;
  cache->provinceCount = static_cast<int32_t>(names.size());
  int64_t squares = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    ClbProvince& p = cache->provinces[i];
    // The view carries no terminator; the zeroed record supplies it.
    std::memcpy(p.name, names[i].data(), names[i].size());
    char member[kClbProvinceNameBytes + 16];
    MapArchiveLock lock(engine);
    // A province that cannot be opened keeps its slot with no maps, so the indexes of the others
    // still match the order of the names.
    if (!ProvinceMember(p, member, sizeof member) || !OpenMember(engine, member)) continue;
    p.packed = Pkg_GetVersion(&engine->archive) > kPackageVersionPlain;
    ProvinceReader reader{cache, engine, &p, routefile::MemberSize(&engine->archive),
                          p.packed ? kClbPackedHeaderBytes : 0};
    if (!reader.Header() || !reader.Points()) {
      // A damaged province keeps nothing: its maps have no border nodes.
      MemPool_Free(engine->pool, &p.nodeBlock);
      MemPool_Free(engine->pool, &p.pointBlock);
      p.mapCount = 0;
      p.nodeTotal = 0;
      p.squares = 0;
      continue;
    }
    // Runs only after both reads succeeded, so no map ever points into the blocks of a damaged
    // province.
    reader.Attach(static_cast<int32_t>(i));
    squares += p.squares;
  }
  // Room for every matrix of one mode at two bytes a cell, up to the initial limit. Two maps with
  // 100 and 200 border nodes need 2 * (10000 + 40000) = 100000 bytes.
  cache->budget = static_cast<int32_t>(std::min<int64_t>(2 * squares, kClbInitialBudget));
  return 1;
}

int32_t Clb_SelectMode(ClbCache* cache, int32_t key) {
  if (!cache) return 0;
  if (cache->provinceCount < 0) Clb_LoadProvinces(cache);
  if (cache->provinceCount <= 0 || key < 0) return 0;
  // A map has one matrix slot that does not record its key, so matrices of the previous mode must
  // go before the new key is used.
  Clb_Release(cache);
  for (int32_t i = 0; i < cache->borderMaps; ++i) cache->borders[i].stamp = 0;
  cache->clock = 0;
  cache->modeKey = key;
  return 1;
}

void Clb_Release(ClbCache* cache) {
  if (!cache) return;
  cache->clock = 0;
  for (int32_t i = 0; i < cache->borderMaps; ++i) {
    MapBorders& b = cache->borders[i];
    FreeMatrix(cache, &b);
    b.stamp = 0;
  }
  cache->held = 0;
}

// Forgets the order of use but keeps the matrices loaded. Until they are used again their stamps
// are equal, and eviction goes by map index.
void Clb_ResetUse(ClbCache* cache) {
  if (!cache) return;
  cache->clock = 0;
  for (int32_t i = 0; i < cache->borderMaps; ++i) cache->borders[i].stamp = 0;
}

// The key whose costs stand in for `key` on this map: itself if the province lists it, else the
// fallback if that is listed. With neither, the key comes back unchanged, and a matrix load with
// it then returns 0.
int32_t Clb_CostKey(const ClbCache* cache, int32_t mapIndex, int32_t key) {
  if (!cache || mapIndex < 0 || mapIndex >= cache->borderMaps || key == kRouteShortest) return key;
  const MapBorders& b = cache->borders[mapIndex];
  if (b.province < 0 || b.province >= cache->provinceCount) return key;
  const ClbProvince& p = cache->provinces[b.province];
  if (KeyIndex(p.keys, p.keyCount, key) >= 0) return key;
  return KeyIndex(p.keys, p.keyCount, kFallbackKey) >= 0 ? kFallbackKey : key;
}

// Returns the bytes loaded, or 0 on failure. The caller must add the result to cache->held, as
// Clb_MatrixCost does; only the removal of a replaced matrix is counted here.
int32_t Clb_LoadMatrix(ClbCache* cache, int32_t key, int32_t mapIndex) {
  if (!cache || mapIndex < 0 || mapIndex >= cache->borderMaps) return 0;
  MapBorders& b = cache->borders[mapIndex];
  if (b.province < 0 || b.province >= cache->provinceCount || b.count <= 0) return 0;
  const ClbProvince& p = cache->provinces[b.province];
  const int32_t i = KeyIndex(p.keys, p.keyCount, key);
  const int32_t j = FileMapOf(p, mapIndex);
  if (i < 0 || j < 0) return 0;  // no matrix for the key: nothing is read
  const int64_t n = p.counts[j];
  const int64_t bytes = 2 * n * n;
  // matrixSize is 32-bit: 32767 nodes still fit with 2147352578 bytes, 32768 do not.
  if (bytes > INT32_MAX) return 0;
  auto* matrix = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (!matrix) {
    cache->failure = "no memory for a border cost matrix";
    return 0;
  }
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  bool read = false;
  MapEngine* engine = cache->engine;
  {
    MapArchiveLock lock(engine);
    char member[kClbProvinceNameBytes + 16];
    if (ProvinceMember(p, member, sizeof member) && OpenMember(engine, member)) {
      const routefile::Table whole{0, routefile::MemberSize(&engine->archive)};
      if (p.packed) {
        uint8_t word[4];
        // The table holds one offset for each map of the first key, then for each map of the
        // second, and so on. With 2 maps, the second map under the second key is entry 1 + 1 * 2 =
        // 3, 12 bytes in.
        const int64_t at = static_cast<int64_t>(p.packedHeader[kPackedMatrixWord]) +
                           4 * (j + static_cast<int64_t>(i) * p.mapCount);
        int64_t end = 0;
        read = routefile::Read(&engine->archive, whole, at, word, 4) &&
               routefile::ReadStretch(&engine->archive, kit::LoadLeI32(word), raw.data(),
                                      static_cast<uint32_t>(bytes), &end);
      } else {
        int64_t before = 0;
        // Matrices lie key by key and, within a key, map by map. With counts 3 and 5, a key takes
        // 34 cells; the second map under the second key starts 8 * 8 + 2 * (34 + 9) = 150 bytes
        // after dataOffset.
        for (int32_t k = 0; k < j; ++k) before += static_cast<int64_t>(p.counts[k]) * p.counts[k];
        const int64_t at = p.dataOffset + 8 * static_cast<int64_t>(p.nodeTotal) +
                           2 * (static_cast<int64_t>(i) * p.squares + before);
        read = routefile::Read(&engine->archive, whole, at, raw.data(), bytes);
      }
    }
  }
  if (!read) {
    std::free(matrix);
    cache->failure = "a border cost matrix lies beyond its province file or does not decode";
    return 0;
  }
  for (int64_t c = 0; c < n * n; ++c) matrix[c] = kit::LoadLeU16(raw.data() + 2 * c);
  // A cost below what the straight line between its nodes takes is damage,
  // not a road: it reads as unreachable.
  if (n == b.count && b.points)
    for (int64_t r = 0; r < n; ++r)
      for (int64_t c = 0; c < n; ++c) {
        uint16_t& cell = matrix[r * n + c];
        // The diagonal, a node to itself, has no line to compare with.
        if (r == c || cell == kClbUnreachableCell) continue;
        if (cell < Clb_LeastCost(b, key, StraightMetres(b, r, c))) {
          cell = kClbUnreachableCell;
          ++cache->refusedCosts;
        }
      }
  // The old matrix is dropped only now, so a failed read leaves it in place.
  FreeMatrix(cache, &b);
  b.matrix = matrix;
  b.matrixSize = static_cast<int32_t>(bytes);
  ++cache->loads;
  return b.matrixSize;
}

// Loads the matrix on first use. `key` matters only for that load: a matrix already held answers
// whatever key is passed, so keys are changed through Clb_SelectMode.
float Clb_MatrixCost(ClbCache* cache, int32_t key, int32_t mapIndex, int32_t row, int32_t column) {
  if (!cache || mapIndex < 0 || mapIndex >= cache->borderMaps) return kClbUnreachable;
  MapBorders& b = cache->borders[mapIndex];
  if (row < 0 || column < 0 || row >= b.count || column >= b.count) return kClbUnreachable;
  if (!b.matrix) {
    // A negative budget keeps a single matrix at a time: all others are freed before the next is
    // read.
    if (cache->budget < 0) Clb_Release(cache);
    // Room is made before loading. The map itself has no matrix at this point, so it cannot be the
    // one evicted.
    if (cache->budget > 0) Evict(cache, b.matrixSize);
    cache->held += Clb_LoadMatrix(cache, key, mapIndex);
    cache->peakHeld = std::max(cache->peakHeld, cache->held);
  }
  b.stamp = cache->clock < kStampStart ? cache->clock : kStampStart;
  ++cache->clock;
  // A matrix that could not be read is never read from.
  if (!b.matrix) return kClbUnreachable;
  return static_cast<float>(b.matrix[static_cast<int64_t>(row) * b.count + column]);
}

// Returns 1 with both results set, or 0 if the leg has no estimate. The outputs may have been
// written even when it returns 0, so read them only after a 1.
int32_t Leg_Estimate(ClbCache* cache, int32_t key, int32_t map, int32_t entry, int32_t exit,
                     float* hours, float* metres) {
  if (!cache || entry < 0 || exit < 0 || map < 0 || map >= cache->borderMaps) return 0;
  MapBorders& b = cache->borders[map];
  const int64_t n = b.count;
  if (entry >= n || exit >= n || b.timeDivisor == 0) return 0;
  int32_t k = KeyIndex(b.keys, b.keyCount, key);
  if (k < 0) {
    // The key itself is replaced, not just its position, so the choices between tables below
    // follow the fallback too.
    key = kFallbackKey;
    k = KeyIndex(b.keys, b.keyCount, key);
    if (k < 0) return 0;
  }
  MapEngine* engine = cache->engine;
  // Byte offset of the cell within one matrix: with n = 5, entry 2 and exit 3 it is 2 * 13 = 26,
  // in a matrix of 50 bytes.
  const int64_t cell = 2 * (n * entry + exit);
  const int64_t square = 2 * n * n;
  uint16_t first = 0, second = 0;
  bool packed = false, ok = false;
  {
    // The lock covers just the reads from the map's own member. Clb_MatrixCost below locks again
    // and may open a province member, so nothing may be read from this one after the scope.
    MapArchiveLock lock(engine);
    MapTableEntry directory[kMapTables];
    int32_t version = 0;
    if (!Map_OpenMember(&engine->archive, engine, map, directory, &version) ||
        !MapTable_Present(&engine->archive, directory[0]))
      return 0;
    const routefile::Table t{directory[0].offset, directory[0].size};
    packed = version > kPackageVersionPlain;
    uint8_t v[2];
    if (packed) {
      uint8_t sub[kRouteSubHeaderBytes], word[4];
      const routefile::Table whole{0, routefile::MemberSize(&engine->archive)};
      if (!routefile::Read(&engine->archive, t, 0, sub, sizeof sub)) return 0;
      const int64_t table = kit::LoadLeI32(sub + 4 * kLinkPackedWord);
      if (!routefile::Read(&engine->archive, whole, table + 4 * static_cast<int64_t>(k), word, 4))
        return 0;
      const int64_t block = kit::LoadLeI32(word);
      ok = routefile::Read(&engine->archive, whole, block + cell, v, 2);
      first = kit::LoadLeU16(v);
      // A packed block has a second matrix, the time, only for this key; for the others the
      // missing half comes from the province matrix further down.
      if (ok && key == kThreeTableKey) {
        ok = routefile::Read(&engine->archive, whole, block + square + cell, v, 2);
        second = kit::LoadLeU16(v);
      }
    } else {
      // Skips the header, the key words, the points and the matrices of earlier keys. With keys 1,
      // 4, 2 and n = 5, key 2 starts at 4 * (12 + 3) + 40 + (2 + 3) * 50 = 350; its length matrix
      // comes first and its time matrix 50 bytes later.
      int64_t at = 4 * (kLinkHeaderWords + static_cast<int64_t>(b.keyCount)) + 8 * n;
      for (int32_t i = 0; i < k; ++i) at += (b.keys[i] == kThreeTableKey ? 3 : 2) * square;
      ok = routefile::Read(&engine->archive, t, at + cell, v, 2);
      first = kit::LoadLeU16(v);
      ok = ok && routefile::Read(&engine->archive, t, at + square + cell, v, 2);
      second = kit::LoadLeU16(v);
    }
  }
  if (!ok) return 0;
  // An unreachable cell is no length and no time: the leg has no estimate.
  const float perHour = b.timeDivisor * kSecondsPerHour;
  float length = first, time = second;  // the cells of the length and the time
  // For a packed key 1 the map's own cell is the time and the province matrix gives the length;
  // for the other two-table keys it is the other way round.
  if (packed && key == 1) {
    time = first;
    length = Clb_MatrixCost(cache, 1, map, entry, exit);
  } else if (packed && key != kThreeTableKey) {
    time = Clb_MatrixCost(cache, key, map, entry, exit);
  }
  // Nor is a leg shorter than the line between its ends.
  if (length == kClbUnreachable || time == kClbUnreachable ||
      length * b.distanceScale < StraightMetres(b, entry, exit) * kLeastCostSlack)
    return 0;
  *metres = length * b.distanceScale;
  *hours = time / perHour;
  // With a timeDivisor of 2 an hour is 7200 units, so a time cell of 3600 gives 0.5 hours. A
  // damaged scale can make either result infinite or NaN, which is refused here.
  return std::isfinite(*metres) && std::isfinite(*hours) ? 1 : 0;
}
