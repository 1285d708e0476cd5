// "MapList.Dat" over arbitrary bytes: the input as the file, and a file of
// 4,100 places (large enough to be bisected) patched by the input. The
// place queries open it or fall back to the region list, and every search
// kind, the map index and the current-map lookup run without reading or
// writing out of bounds. Seeds: small whole files of our writer, and patch
// lists spread over the template.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "shell/query/query_engine.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/maplist_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

struct Engine {
  std::unique_ptr<MapEngine> engine = std::make_unique<MapEngine>();
  std::unique_ptr<MapCatalog> catalog = std::make_unique<MapCatalog>();
  std::unique_ptr<DrawState> draw = std::make_unique<DrawState>();
  Engine() {
    std::strcpy(catalog->mapDir, "\\");
    catalog->currentIndex = 1;
    draw->codePage = 936;
    engine->catalog = catalog.get();
    engine->draw = draw.get();
    QueryEngine_Bind(engine.get());
    Platform_UseVirtualClock(TRUE);  // the pauses between chunks cost no time
    tools::PkgWriter pkg;
    pkg.SetHeaderText("maps");
    pkg.Add("GisBase", std::string(3 * 216, 'x'));
    fuzz::WriteScratchFile("ROAVEL_MAP_A_2.PKG", pkg.Build().bytes());
  }
};

const std::string& Template() {
  static const std::string bytes = [] {
    tools::MapListModel m;
    m.tree.push_back({"A", {{"B", {{"m", 1}}}, {"C", {{"n", 2}}}}});
    for (int i = 0; i < 4100; ++i)
      m.places.push_back({"p" + std::to_string(i * 37 % 4100), 1.0f, 2.0f,
                          std::to_string(i * 13 % 997), static_cast<uint16_t>(i % 3),
                          static_cast<uint8_t>(i % 5), static_cast<uint16_t>(i)});
    return tools::MapList_Build(m, {});
  }();
  return bytes;
}

// Small whole files: a tree and a few places, with and without codes.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (int places : {1, 7, 40}) {
    tools::MapListModel m;
    m.tree.push_back({"A", {{"B", {{"m", 1}}}}});
    for (int i = 0; i < places; ++i)
      m.places.push_back({"p" + std::to_string(i), 1.0f + i, 2.0f, std::to_string(i * 13 % 97),
                          static_cast<uint16_t>(i % 3), static_cast<uint8_t>(i % 5), static_cast<uint16_t>(i)});
    seeds.push_back(tools::MapList_Build(m, {}));
  }
  for (size_t patches : {8, 64, 400}) seeds.push_back(fuzz::SpreadPatches(0, Template(), patches));
  return seeds;
}

int32_t Count(QueryCursor* c, void* user) {
  if (strnlen(c->placeName, sizeof c->placeName) > sizeof c->placeName) std::abort();
  return ++*static_cast<int*>(user) < 5000 ? 1 : -1;
}

void Search(const std::string& bytes) {
  fuzz::WriteScratchFile("MapList.Dat", bytes);
  QueryCursor* cursor = nullptr;
  int32_t count = 0;
  Query_Open(&count, &cursor);
  int seen = 0;
  QueryKey key{};
  QueryKey_Reset(&key);
  for (int32_t kind : {kQueryKindName, kQueryKindCode, kQueryKindList}) {
    key.kind = kind;
    for (const char* text : {"", "p1", "P40", "9"}) Query_Run(&key, cursor, text, Count, &seen);
  }
  key.kind = kQueryKindName;
  key.index = 4099;
  Query_Run(&key, cursor, "x", Count, &seen);
  key.index = -1;
  key.mapId = 1;
  Query_SeekIndex(&key, cursor);
  QueryCursor place{};
  Query_LocateCurrent(nullptr, &place);
  Query_LocateCurrent(cursor, &place);
  if (place.state) std::abort();
  Query_Close(&cursor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteSeedsIfAsked(Seeds);
  static Engine engine;
  Search(std::string(reinterpret_cast<const char*>(data), size));
  Search(fuzz::Patched(Template(), data, size));
  return 0;
}
