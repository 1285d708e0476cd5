// The searches over a map member whose search tables come from the input:
// a valid member with a name index, a crossing index and a keyed index,
// patched by the input (each 3 bytes after the first a 16-bit position,
// taken modulo the size of the search tables, and a byte to store there),
// opened by a fresh engine that runs the name-index queries, the crossroads
// of the named roads, the keyed index, the keyword search and the areas at
// a point. Byte 0, bit 0: the packed form; bit 1: the input (after byte 0)
// is also the pinyin table, loaded and matched against a name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_table.h"
#include "core/search/crossroads.h"
#include "core/search/feature_pick.h"
#include "core/search/keyed_index.h"
#include "core/search/keyword_search.h"
#include "core/search/name_index.h"
#include "core/search/pinyin_table.h"
#include "core/search/search_run.h"
#include "kit/pkg.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;

constexpr uint32_t kMain = 0x65000001, kSide = 0x65000002;

tools::RegionMap Region() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 2000, 2000};
  m.AddTile({0, 0, 1000, 1000});
  m.AddTile({1000, 0, 2000, 1000});
  m.Add(1, LayerCode(FeatureKind::kRoad, 1), {kMain, "Main", {{10, 100}, {900, 100}}, {1, 0, 0}});
  m.Add(1, LayerCode(FeatureKind::kRoad, 1), {kSide, "Side", {{500, 10}, {500, 900}}, {1, 0, 0}});
  m.Add(2, LayerCode(FeatureKind::kRoad, 1), {0x65000003, "Main", {{1010, 100}, {1900, 100}}, {1, 0, 0}});
  m.Add(1, LayerCode(FeatureKind::kPoint, 4), {0xCC000004, "Shop", {{510, 110}}, {4, 1, 0}});
  m.Add(1, LayerCode(FeatureKind::kArea, 2),
        {0x02000005, "Park", {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}}, {2, 0, 0}});
  m.crossings.push_back({kMain, {{kSide, 500, 100}, {kSide, 1500, 100}}});
  m.crossings.push_back({kSide, {{kMain, 500, 100}}});
  m.nameIndex = {{"MAIN", kMain}, {"SIDE", kSide}, {"SHOP", 0xCC000004}, {"PARK", 0x02000005}};
  m.keyedIndex.push_back({kMain, 0, {{1, {20, 110}}, {3, {40, 110}}}});
  m.keyedIndex.push_back({kMain, 1, {{2, {20, 90}}}});
  return m;
}

tools::RegionMap Overview() {
  tools::RegionMap m("00000001");
  m.overview = true;
  m.AddTile({0, 0, 2000, 2000});
  m.Add(1, LayerCode(FeatureKind::kRoad, 5), {1, "o", {{1, 2}, {3.5f, 4.5f}}, {}});
  return m;
}

// The valid member and where its search tables begin (the member's end
// from table 3 on: the keyed index, the crossings, the name index).
struct Valid {
  std::string member;
  size_t searchAt;
};
Valid MakeValid(bool packed) {
  const std::string base = tools::MapMemberBytes(Region(), packed);
  return {base, static_cast<size_t>(static_cast<uint8_t>(base[8 * 3]) |
                                    static_cast<uint8_t>(base[8 * 3 + 1]) << 8 |
                                    static_cast<uint8_t>(base[8 * 3 + 2]) << 16)};
}
const Valid& ValidOf(bool packed) {
  static const Valid valid[2] = {MakeValid(false), MakeValid(true)};
  return valid[packed];
}

// The member with the input patched into its search tables.
std::string Member(const uint8_t* data, size_t size, bool packed) {
  const Valid& v = ValidOf(packed);
  return v.member.substr(0, v.searchAt) + fuzz::Patched(v.member.substr(v.searchAt), data, size);
}

int32_t Ignore(int32_t, void*) { return 0; }
int32_t IgnoreHit(void*, const uint8_t*, const kit::ObjId*, const char*, float, float) { return 1; }
int32_t IgnoreEntry(void*, const kit::ObjId*, const void*, float, float) { return 1; }

}  // namespace

// Seeds: patch lists over the whole of the search tables.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::string> seeds;
    for (uint8_t packed : {0, 1}) {
      const Valid& v = ValidOf(packed);
      seeds.push_back(fuzz::SpreadPatches(packed, v.member.substr(v.searchAt), 48));
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = size > 0 ? data[0] : 0;
  const bool packed = choice & 1;
  tools::MapPackage p;
  p.version = packed ? "2.0.0.2" : "2.0.0.1";
  p.maps = {Overview(), Region()};
  fuzz::WriteScratchFile(tools::kMapPackageFile,
                         tools::MapPackageBytes(p, {{"R1.mhw", Member(data, size, packed)}}));

  MapEngine* e = MapEngine_New();
  if (!e) return 0;
  MapEngine_SetDataDir(e, "\\");
  std::strcpy(e->catalog->mapDir, "\\");
  std::strcpy(e->catalog->entries[0].name, "00000001");
  std::strcpy(e->catalog->entries[1].name, "R1");
  e->catalog->firstKindCount = 2;
  e->catalog->ready = 1;
  DrawState_Defaults(e->draw);
  MapHandle map = MapEngine_OpenMap(e, 0, "R1", "sa", 0);
  if (map) {
    MapEngine_ActivateMap(e, map);
    SearchRequest r;
    std::memset(&r, 0, sizeof r);
    r.callback = Ignore;
    r.map = map;
    for (const char* key : {"", "M", "MAIN", "Z"}) Search_ByName(map, key, &r);
    std::memset(r.crossing.category, 0xFF, sizeof r.crossing.category);
    for (const char* road : {"Main", "Side"}) Search_ByCrossing(map, road, &r);
    Search_SetRun(1);
    for (kit::ObjId key : {kMain, kSide}) KeyedIndex_Enumerate(e->keyedIndex, *map, &key, IgnoreEntry, nullptr);
    // One byte walks every name; two read the names the name-key index offers.
    for (const char* text : {"a", "ai", "Ma%de"}) Search_Keyword(*map, nullptr, IgnoreHit, nullptr, text, 0);
    kit::ObjId ids[4];
    char names[4][kAreaNameBytes];
    Search_AreasAtPoint(*map, 200, 200, 4, ids, names);
  }
  if (choice & 2) {
    fuzz::WriteScratchFile("GB_PY_2.DAT", std::string(reinterpret_cast<const char*>(data) + 1, size ? size - 1 : 0));
    Pinyin_Load(e->pinyin, &e->archive, "\\", "GB_PY_2.DAT");
    char out[kPinyinOutputBytes];
    Pinyin_Match(e->pinyin, "\xD6\xD0\xC9\xBD\xC2\xB7(x)\xB1", "ZS", out);
  }
  MapEngine_Free(e);
  return 0;
}
