// Place search over every name of a map: a large synthetic city (the demo
// city with 220 named businesses a block, over 200,000 named features) and
// the Andorra extract (../shared/data, compiled by the map compiler;
// skipped when absent). The city's names are keyed by their pinyin initials
// when Debian's Unihan readings are installed. The core's keyword search reads
// the names of the region maps' layer tables that hold the rarest byte pair
// of the keyword (from its index of the names' keys, built at the first
// search: a row times the building, a counter gives its size), with the yields a device needs (1 ms
// after every 2,000 features read) and without them; its name index answers a key by
// binary search and looks up the 200 entries around it. The peer is SQLite
// in the same run, holding the same names: FTS5 for the keywords (Chinese
// characters as tokens of their own, Latin words as they are) and a LIKE
// scan; and for the name index the same keys, read from every region map's
// index, under an index of its own, asked for the same key. Counters give
// the hits; a name-index row and its SQLite peer check that both find the
// same number, and fail when they do not.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_sub_header.h"
#include "core/map/map_table.h"
#include "core/search/keyword_search.h"
#include "core/search/name_grams.h"
#include "core/search/name_index.h"
#include "core/search/search_run.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/source_file.h"

namespace {

namespace fs = std::filesystem;

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
constexpr int kBusinessesPerBlock = 220;

using tools::Utf16Of;
using tools::Utf8Of;

// Chinese characters as tokens of their own: a space around each.
std::string Tokens(const std::string& utf8) {
  std::string out;
  for (char16_t c : Utf16Of(utf8)) {
    const std::string one = Utf8Of(std::u16string(1, c));
    out += c >= 0x2E80 ? " " + one + " " : one;
  }
  return out;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// A compiled package opened by an engine of its own: every region map's
// tables loaded, the names read back, and SQLite filled with them.
class Dataset {
 public:
  Dataset(const std::string& folder, int32_t codePage) {
    const std::string device = "\\" + folder + "\\";
    engine_ = MapEngine_New();
    MapEngine_SetDataDir(engine_, device.c_str());
    std::strcpy(engine_->catalog->mapDir, device.c_str());
    DrawState_Defaults(engine_->draw);
    engine_->draw->codePage = codePage;
    if (codePage != kit::kCodePageGbk)
      kit::CodePage_LoadTables(engine_->codePage,
                               (device + kit::kMapPackageName + ",MapCodePage.T").c_str(), codePage, 0);
    ReadCatalogue(device);
    for (const std::string& name : regions_) {
      MapHandle h = MapEngine_OpenMap(engine_, 0, name.c_str(), "sa", 0);
      if (!h) std::abort();
      kit::PkgArchive* archive = nullptr;
      int32_t g = 0, n = 0;
      AreaLayer_Read(*h, &archive, nullptr, &g, &n);
      PointLayer_Read(*h, &archive, nullptr, &g, &n);
      kit::Pkg_Close(archive);
      Attr_EnsureLoaded(*h);
      maps_.push_back(h);
      ReadNames(*h);
      ReadKeys(*h);
    }
    FillSqlite();
  }
  ~Dataset() {
    for (sqlite3_stmt* s : {fts_, keyRange_, like_}) sqlite3_finalize(s);
    sqlite3_close(db_);
    MapEngine_Free(engine_);
  }

  const std::vector<MapHandle>& maps() const { return maps_; }
  size_t names() const { return names_.size(); }
  MapEngine* engine() const { return engine_; }
  // Map code page bytes of UTF-8 text.
  std::string ToMap(const std::string& utf8) const {
    char out[kit::kCodePageText];
    kit::CodePage_WideToAnsi(engine_->codePage, Utf16Of(utf8).c_str(), out);
    return out;
  }

  int64_t Fts(const std::string& keyword) { return Count(fts_, "\"" + Tokens(keyword) + "\""); }
  // Name-index keys that begin with the key, over every region map.
  int64_t KeysFrom(const std::string& key) {
    sqlite3_reset(keyRange_);
    sqlite3_bind_blob(keyRange_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const std::string end = key + "\xFF";
    sqlite3_bind_blob(keyRange_, 2, end.data(), static_cast<int>(end.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(keyRange_), db_);
    return sqlite3_column_int64(keyRange_, 0);
  }
  int64_t Like(const std::string& keyword) { return Count(like_, "%" + keyword + "%"); }

 private:
  void ReadCatalogue(const std::string& device) {
    kit::PkgArchive* a = kit::Pkg_Open(nullptr, (device + kit::kMapPackageName + ",GisBase").c_str(), "rb");
    if (!a || a->current < 0) std::abort();
    const int32_t size = static_cast<int32_t>(a->entries[a->current].size);
    std::vector<GisBase> records(static_cast<size_t>(size) / sizeof(GisBase));
    kit::Pkg_Read(a, nullptr, -1, records.data(), static_cast<int32_t>(records.size() * sizeof(GisBase)));
    kit::Pkg_Close(a);
    for (size_t i = 0; i < records.size(); ++i) {
      RegionEntry& e = engine_->catalog->entries[i];
      std::memcpy(e.name, records[i].name, sizeof e.name);
      std::memcpy(e.box, records[i].box, sizeof e.box);
      const std::string name(FieldText(records[i].name, sizeof records[i].name));
      if (name != kDefaultBaseMap) regions_.push_back(name);
    }
    engine_->catalog->firstKindCount = static_cast<int32_t>(records.size());
  }

  void Add(const uint8_t* length, const char* name) {
    if (!*length) return;
    std::string text(name, *length);
    WCHAR wide[kit::kCodePageText];
    kit::CodePage_AnsiToWideNoShape(engine_->codePage, text.c_str(), -1, wide);
    names_.push_back(Utf8Of(wide));
  }

  void ReadNames(const MapContext* map) {
    for (int kind = 0; kind < kLayerKinds; ++kind) {
      const LayerTable* t = LayerTable_Walkable(map, static_cast<LayerKind>(kind));
      for (int32_t tile = 0; t && tile <= t->tiles; ++tile)
        for (int32_t l = 0; l < kLayersPerKind; ++l) {
          const int32_t code = 100 * (kind + 1) + l;
          if (kind == kLayerPoint) {
            PointCursor c;
            for (auto* f = PointLayer_First(map, tile, code, &c); f; f = PointLayer_Next(map, &c))
              Add(f->nameLength, f->name);
          } else {
            LayerCursor c;
            for (auto* f = Layer_First(map, tile, code, &c); f; f = Layer_Next(map, &c))
              Add(f->nameLength, f->name);
          }
        }
    }
  }

  // Every key of the map's name index, as the index stores them (up to 8
  // bytes, zero-padded).
  void ReadKeys(MapContext* map) {
    uint8_t sub[kTableSubHeaderSize];
    if (!Map_ReadTableEntry(map, kTableNameIndex, sub)) return;
    const int32_t offset = kit::LoadLeI32(sub), size = kit::LoadLeI32(sub + 4);
    if (offset < 0 || size < kNameEntryBytes) return;
    std::vector<uint8_t> entries(static_cast<size_t>(size));
    MapArchiveLock lock(engine_);
    if (!Map_EnsureMember(&engine_->archive, map) ||
        !Member_ReadAt(&engine_->archive, offset, entries.data(), size))
      std::abort();
    for (int32_t i = 0; i + kNameEntryBytes <= size; i += kNameEntryBytes) {
      const char* key = reinterpret_cast<const char*>(entries.data() + i);
      keys_.emplace_back(key, strnlen(key, kNameKeyBytes));
    }
  }

  void FillSqlite() {
    Check(sqlite3_open(":memory:", &db_), db_);
    Check(sqlite3_exec(db_,
                       "CREATE TABLE places(name TEXT);"
                       "CREATE TABLE keys(key BLOB);"
                       "CREATE VIRTUAL TABLE words USING fts5(tokens);",
                       nullptr, nullptr, nullptr),
          db_);
    Check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
    sqlite3_stmt* place = nullptr;
    sqlite3_stmt* word = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO places VALUES(?1)", -1, &place, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO words VALUES(?1)", -1, &word, nullptr);
    for (const std::string& n : names_) {
      sqlite3_reset(place);
      sqlite3_bind_text(place, 1, n.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(place), db_);
      sqlite3_reset(word);
      const std::string tokens = Tokens(n);
      sqlite3_bind_text(word, 1, tokens.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(word), db_);
    }
    sqlite3_stmt* key = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO keys VALUES(?1)", -1, &key, nullptr);
    for (const std::string& k : keys_) {
      sqlite3_reset(key);
      sqlite3_bind_blob(key, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
      Check(sqlite3_step(key), db_);
    }
    sqlite3_finalize(place);
    sqlite3_finalize(word);
    sqlite3_finalize(key);
    Check(sqlite3_exec(db_, "COMMIT; CREATE INDEX keys_key ON keys(key);", nullptr, nullptr, nullptr), db_);
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM words WHERE words MATCH ?1", -1, &fts_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM keys WHERE key >= ?1 AND key < ?2", -1, &keyRange_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM places WHERE name LIKE ?1", -1, &like_, nullptr);
  }

  int64_t Count(sqlite3_stmt* s, const std::string& text) {
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(s), db_);
    return sqlite3_column_int64(s, 0);
  }

  MapEngine* engine_ = nullptr;
  std::vector<std::string> regions_;
  std::vector<MapHandle> maps_;
  std::vector<std::string> names_;
  std::vector<std::string> keys_;  // of the name indexes
  sqlite3* db_ = nullptr;
  sqlite3_stmt* fts_ = nullptr;
  sqlite3_stmt* keyRange_ = nullptr;
  sqlite3_stmt* like_ = nullptr;
};

// The large city: the demo city with businesses in every block.
struct LargeCity {
  ScratchRoot root;
  std::unique_ptr<Dataset> data;
  LargeCity() {
    mapmake::DemoCityOptions options;
    options.size = kBusinessesPerBlock;
    if (fs::exists(mapmake::kDefaultUnihanPath)) options.unihanPath = mapmake::kDefaultUnihanPath;
    mapmake::DemoCityReport report;
    fs::create_directories(root.Host("city"));
    tools::SaveMapPackage(mapmake::DemoCityPackage(options, &report),
                          root.Host("city/" + std::string(tools::kMapPackageFile)));
    data = std::make_unique<Dataset>("city", kit::kCodePageGbk);
  }
};

struct Andorra {
  ScratchRoot root;
  std::unique_ptr<Dataset> data;
  Andorra() {
    if (!fs::exists(kExtract)) return;
    fs::create_directories(root.Host("andorra"));
    mapmake::CompileOptions options;
    options.input = kExtract;
    options.output = root.Host("andorra/" + std::string(tools::kMapPackageFile));
    options.codePage = 1252;
    options.pinyin = false;
    mapmake::CompileOsm(options);
    data = std::make_unique<Dataset>("andorra", 1252);
  }
};

enum class Which { kCity, kAndorra };

Dataset* DataOf(Which which, benchmark::State& state) {
  Dataset* d = which == Which::kCity ? SharedFixture<LargeCity>().data.get()
                                     : SharedFixture<Andorra>().data.get();
  if (!d) state.SkipWithError("the Andorra extract is missing");
  return d;
}

int32_t CountHit(void* user, const uint8_t*, const kit::ObjId*, const char*, float, float) {
  ++*static_cast<int64_t*>(user);
  return 1;
}

// The core's keyword search over every layer of every region map.
void BM_KeywordCore(benchmark::State& state, Which which, const std::string& keyword, bool yields) {
  Dataset* d = DataOf(which, state);
  if (!d) return;
  const std::string text = d->ToMap(keyword);
  const uint32_t pause = Search_SetYieldPause(yields ? kSearchYieldMs : 0);
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    Search_SetRun(1);
    for (MapHandle map : d->maps()) Search_Keyword(*map, nullptr, CountHit, &hits, text.c_str(), 0);
    benchmark::DoNotOptimize(hits);
  }
  Search_SetYieldPause(pause);
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["names"] = static_cast<double>(d->names());
  uint64_t indexBytes = 0;
  for (MapHandle map : d->maps()) indexBytes += NameGrams_Bytes(static_cast<const NameGrams*>((*map)->searchIndex));
  state.counters["index_MB"] = static_cast<double>(indexBytes) / (1024.0 * 1024.0);
}

// The name-key index made afresh for every region map, as a map's first
// search makes it (without the device yields).
void BM_KeywordIndexBuild(benchmark::State& state, Which which) {
  Dataset* d = DataOf(which, state);
  if (!d) return;
  const uint32_t pause = Search_SetYieldPause(0);
  for (auto _ : state) {
    for (MapHandle map : d->maps()) {
      MapContext* m = *map;
      if (m->searchIndex && m->freeSearchIndex) m->freeSearchIndex(m->searchIndex);
      m->searchIndex = nullptr;
      benchmark::DoNotOptimize(NameGrams_Ensure(m));
    }
  }
  Search_SetYieldPause(pause);
  state.counters["names"] = static_cast<double>(d->names());
}

void BM_KeywordSqliteFts5(benchmark::State& state, Which which, const std::string& keyword) {
  Dataset* d = DataOf(which, state);
  if (!d) return;
  int64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = d->Fts(keyword));
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_KeywordSqliteLikeScan(benchmark::State& state, Which which, const std::string& keyword) {
  Dataset* d = DataOf(which, state);
  if (!d) return;
  int64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = d->Like(keyword));
  state.counters["hits"] = static_cast<double>(hits);
}

struct Counted {
  int64_t hits = 0;
  static int32_t On(int32_t, void* record) {
    ++static_cast<Counted*>(static_cast<NameHit*>(record)->user)->hits;
    return 0;
  }
};

// A key through the name index of every region map: the binary search, the
// window read and each matching entry's feature looked up by its id.
int64_t NameIndexHits(Dataset* d, const std::string& key) {
  Counted counted;
  for (MapHandle map : d->maps()) {
    SearchRequest r;
    std::memset(&r, 0, sizeof r);
    r.callback = Counted::On;
    r.map = map;
    r.user = &counted;
    std::strncpy(r.key, key.c_str(), sizeof r.key - 1);
    Search_OnQuery700(kQueryNameIndex, &r);
  }
  return counted.hits;
}

// Both sides must find the same entries: the index reports the matches
// among the 200 entries around the one its search finds, so a key with
// more matches than that in a map is no fair question (two initials of the
// city, "ZS", match thousands). The index also looks each hit's feature up
// by its id, which SQLite's count does not.
bool SameHits(benchmark::State& state, Dataset* d, const std::string& key) {
  const int64_t index = NameIndexHits(d, key), sqlite = d->KeysFrom(key);
  if (index == sqlite) return true;
  state.SkipWithError(("different hits for " + key + ": the name index " + std::to_string(index) + ", SQLite " +
                       std::to_string(sqlite))
                          .c_str());
  return false;
}

void BM_NameIndexLookup(benchmark::State& state, Which which, const std::string& key) {
  Dataset* d = DataOf(which, state);
  if (!d || !SameHits(state, d, key)) return;
  int64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = NameIndexHits(d, key));
  state.counters["hits"] = static_cast<double>(hits);
}

// The peer: the same keys in SQLite under an index, asked for the keys that
// begin with the key.
void BM_NameIndexSqlite(benchmark::State& state, Which which, const std::string& key) {
  Dataset* d = DataOf(which, state);
  if (!d || !SameHits(state, d, key)) return;
  int64_t hits = 0;
  for (auto _ : state) benchmark::DoNotOptimize(hits = d->KeysFrom(key));
  state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace

// Each row runs 0.1 s of processor time where the library would run 0.5 s:
// a search takes 1 us to 1.3 ms (hundreds to a hundred thousand of them), an
// index build or a LIKE scan of the city 20 to 30 ms (3 to 5 of them), a
// figure the machine's load moves more than the count does.
BENCHMARK_CAPTURE(BM_KeywordCore, City_Bank_Yielding, Which::kCity, "银行", true)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordCore, City_Bank, Which::kCity, "银行", false)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordCore, City_Qinghe, Which::kCity, "清河", false)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordIndexBuild, City, Which::kCity)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteFts5, City_Bank, Which::kCity, "银行")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteFts5, City_Qinghe, Which::kCity, "清河")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteLikeScan, City_Bank, Which::kCity, "银行")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexLookup, City_ZSBL, Which::kCity, "ZSBL")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexSqlite, City_ZSBL, Which::kCity, "ZSBL")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexLookup, City_ZSN, Which::kCity, "ZSN")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexSqlite, City_ZSN, Which::kCity, "ZSN")->Unit(benchmark::kMicrosecond)->MinTime(0.1);

BENCHMARK_CAPTURE(BM_KeywordCore, Andorra_Carrer_Yielding, Which::kAndorra, "Carrer", true)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordCore, Andorra_Carrer, Which::kAndorra, "Carrer", false)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordCore, Andorra_Meritxell, Which::kAndorra, "Meritxell", false)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordIndexBuild, Andorra, Which::kAndorra)->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteFts5, Andorra_Carrer, Which::kAndorra, "Carrer")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteFts5, Andorra_Meritxell, Which::kAndorra, "Meritxell")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_KeywordSqliteLikeScan, Andorra_Carrer, Which::kAndorra, "Carrer")->Unit(benchmark::kMillisecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexLookup, Andorra_AVINGUDA, Which::kAndorra, "AVINGUDA")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexSqlite, Andorra_AVINGUDA, Which::kAndorra, "AVINGUDA")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexLookup, Andorra_CARRERDE, Which::kAndorra, "CARRERDE")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK_CAPTURE(BM_NameIndexSqlite, Andorra_CARRERDE, Which::kAndorra, "CARRERDE")->Unit(benchmark::kMicrosecond)->MinTime(0.1);
