// The place query's name search over 1,000,000 places of "MapList.Dat":
// bisection of the sorted name index, then a forward read of the matching
// run, against a linear scan of the same index through the same package
// reader in the same run (the peer: every record read in 128,000-byte
// chunks, keyed and compared). The counters give the chunks each search
// touched (a bisection probe counts as one) and the matches; the pauses
// between chunks run on the virtual clock, so the times are the work alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/base_api.h"
#include "kit/pkg.h"
#include "kit/search_key.h"
#include "shell/query/query_engine.h"
#include "tools/lib/maplist_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

constexpr int kPlaces = 1000000;
constexpr int kChunkRecords = 2000;
constexpr int kPlaceBytes = 64;

const char* const kParts[] = {"al", "bor", "cal", "dun", "er", "fal", "gor", "hal",
                              "ing", "jor", "kel", "lun", "mar", "nor", "or", "pel"};

std::string NameOf(uint32_t i) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += kParts[(i >> (4 * k)) & 15];
  return s + " " + std::to_string(i % 997);
}

struct QueryData {
  ScratchRoot root;
  std::unique_ptr<MapEngine> engine = std::make_unique<MapEngine>();
  std::unique_ptr<MapCatalog> catalog = std::make_unique<MapCatalog>();
  std::unique_ptr<DrawState> draw = std::make_unique<DrawState>();
  QueryCursor* cursor = nullptr;
  uint32_t namesAt = 0;
  std::vector<std::string> probes;  // names that exist, as typed

  QueryData() {
    tools::MapListModel m;
    m.tree.push_back({"Land", {{"Region", {{"map", 1}}}}});
    m.places.reserve(kPlaces);
    std::mt19937 rng(7);
    for (int i = 0; i < kPlaces; ++i) {
      tools::MapListPlace p;
      p.name = NameOf(static_cast<uint32_t>(rng()));
      p.mapId = 1;
      p.order = static_cast<uint16_t>(i);
      if (i % 9973 == 0) probes.push_back(p.name);
      m.places.push_back(std::move(p));
    }
    namesAt = tools::MapList_LayoutOf(m).names;
    tools::SaveBytes(root.Host("MapList.Dat"), tools::MapList_Build(m, {}));
    std::strcpy(catalog->mapDir, "\\");
    draw->codePage = 936;
    engine->catalog = catalog.get();
    engine->draw = draw.get();
    QueryEngine_Bind(engine.get());
    Query_Open(nullptr, &cursor);
  }
  ~QueryData() { Query_Close(&cursor); }
};

int32_t CountMatch(QueryCursor*, void* user) {
  ++*static_cast<int64_t*>(user);
  return 1;
}

void BM_QueryNameSearchBisection(benchmark::State& state) {
  QueryData& d = SharedFixture<QueryData>();
  if (Query_Mode(d.cursor) != 1) {
    state.SkipWithError("MapList.Dat did not open");
    return;
  }
  QueryKey key{};
  QueryKey_Reset(&key);
  int64_t matches = 0, searches = 0;
  const int64_t before = Query_ChunkReads(d.cursor);
  size_t next = 0;
  Platform_UseVirtualClock(TRUE);  // the pauses between chunks cost no time
  for (auto _ : state) {
    const std::string& probe = d.probes[next++ % d.probes.size()];
    Query_Run(&key, d.cursor, probe.c_str(), CountMatch, &matches);
    ++searches;
  }
  Platform_UseRealClock();
  state.counters["chunks_per_search"] =
      static_cast<double>(Query_ChunkReads(d.cursor) - before) / static_cast<double>(searches);
  state.counters["matches_per_search"] = static_cast<double>(matches) / static_cast<double>(searches);
  state.counters["records"] = kPlaces;
}
// Each row of this file runs 0.1 s of processor time where the library would
// run 0.5 s: a search takes 0.2 ms (500 of them), the linear scan 38 ms (3
// scans), a figure the machine's load moves more than the count does.
BENCHMARK(BM_QueryNameSearchBisection)->Unit(benchmark::kMicrosecond)->MinTime(0.1);

// The peer: every record of the name index read in chunks and compared.
void BM_QueryNameSearchLinearScan(benchmark::State& state) {
  QueryData& d = SharedFixture<QueryData>();
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, "\\MapList.Dat", "rb");
  std::vector<uint8_t> chunk(static_cast<size_t>(kChunkRecords) * kPlaceBytes);
  int64_t matches = 0, searches = 0, chunks = 0;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& probe = d.probes[next++ % d.probes.size()];
    char want[kit::kCodePageKey], name[25] = {}, key[kit::kCodePageKey];
    std::strcpy(name, probe.c_str());
    kit::CodePage_FoldCase(nullptr, name);
    kit::CodePage_NormalizeKeyInto(936, 0, name, -1, want);
    const size_t wantLength = std::strlen(want);
    for (int at = 0; at < kPlaces; at += kChunkRecords) {
      kit::Pkg_Seek(archive, nullptr, -1, static_cast<int32_t>(d.namesAt + at * kPlaceBytes), 0);
      kit::Pkg_Read(archive, nullptr, -1, chunk.data(), static_cast<int32_t>(chunk.size()));
      ++chunks;
      for (int i = 0; i < kChunkRecords; ++i) {
        std::memcpy(name, chunk.data() + i * kPlaceBytes, 24);
        kit::CodePage_FoldCase(nullptr, name);
        kit::CodePage_NormalizeKeyInto(936, 0, name, -1, key);
        if (std::strncmp(key, want, wantLength) == 0) ++matches;
      }
    }
    ++searches;
  }
  kit::Pkg_Close(archive);
  state.counters["chunks_per_search"] = static_cast<double>(chunks) / static_cast<double>(searches);
  state.counters["matches_per_search"] = static_cast<double>(matches) / static_cast<double>(searches);
  state.counters["records"] = kPlaces;
}
BENCHMARK(BM_QueryNameSearchLinearScan)->Unit(benchmark::kMillisecond)->MinTime(0.1);

}  // namespace
