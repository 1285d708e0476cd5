// The name query dialog's answer to a keystroke: on the demo city enlarged
// with 430 named businesses a block (over 200,000 named places in the
// region map searched), one character typed into the dialog's edit field
// until the list shows the new rows (the timer's search of every point,
// area and road class of the region map through the name index, the rows
// ordered by match, the list painted); the goal is under 100 ms. The first
// search, of the empty edit, builds the index and is not timed. The peer,
// in the same run, is SQLite's FTS5 prefix search over the same names
// (Chinese characters as tokens of their own), asked for the first 256
// names that begin a word with the character. The counters give the names,
// the names holding the character (the rows the dialog ranks, of which it
// lists the best 256) and the rows SQLite gave.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "tests/dialogs/dialog_host.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBusinessesPerBlock = 430;
constexpr int kRegionMap = 1;  // the larger of the city's two region maps
constexpr int kRowsShown = 256;

// Chinese characters as tokens of their own: a space around each.
std::string Tokens(const std::string& utf8) {
  std::string out;
  for (char16_t c : tools::Utf16Of(utf8)) {
    const std::string one = tools::Utf8Of(std::u16string(1, c));
    out += c >= 0x2E80 ? " " + one + " " : one;
  }
  return out;
}

// The enlarged city's package and SQLite's table of its names, made once.
struct LargeCity {
  std::string folder;
  std::string package;
  sqlite3* db = nullptr;
  sqlite3_stmt* prefix = nullptr;
  size_t names = 0;
  size_t matches = 0;  // names holding the typed character
  LargeCity() {
    char scratch[] = "/tmp/roavel-bench-XXXXXX";
    if (!::mkdtemp(scratch)) throw std::runtime_error("no scratch folder in /tmp");
    folder = scratch;
    mapmake::DemoCityOptions options;
    options.size = kBusinessesPerBlock;
    mapmake::DemoCityReport report;
    const tools::MapPackage city = mapmake::DemoCityPackage(options, &report);
    package = folder + "/" + tools::kMapPackageFile;
    tools::SaveMapPackage(city, package);
    // The same names for SQLite: every named feature of the region map.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("SQLite does not open");
    sqlite3_exec(db, "CREATE VIRTUAL TABLE names USING fts5(name)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO names(name) VALUES (?)", -1, &insert, nullptr);
    const tools::RegionMap& map = city.maps.at(kRegionMap);
    for (tools::FeatureKind kind : {tools::FeatureKind::kPoint, tools::FeatureKind::kArea, tools::FeatureKind::kRoad})
      for (int tile = 0; tile <= map.tileCount(); ++tile)
        for (int layer = 0; layer < 50; ++layer)
          for (const tools::MapFeature& f : map.Run(kind, tile, layer)) {
            if (f.name.empty()) continue;
            const std::string tokens = Tokens(tools::Utf8OfGbk(f.name));
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, tokens.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            ++names;
          }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT name FROM names WHERE names MATCH ? LIMIT 256", -1, &prefix, nullptr);
    // How many names the typed character finds: the rows the dialog ranks.
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM names WHERE names MATCH '\"人\"'", -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW) matches = static_cast<size_t>(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
  }
  ~LargeCity() {
    sqlite3_finalize(prefix);
    sqlite3_close(db);
    fs::remove_all(folder);
  }
};

// The dialogs' host with the city's map open, for one benchmark.
struct CityDialog {
  test::DialogHost host;
  explicit CityDialog(const LargeCity& city) : host(city.package, MapTables(), kRegionMap) {}
  static test::SkinOptions MapTables() {
    test::SkinOptions skin;
    skin.mapTables = true;
    return skin;
  }
};

// The keystrokes: 人 typed, then Backspace, alternately; the time of each
// 人 until the list is painted again.
void BM_NameQueryKeystrokeToList(benchmark::State& state) {
  LargeCity* city = SharedFixtureFor<LargeCity>(state);
  if (!city) return;
  const auto dialog = Own<CityDialog>(state, *city);
  if (!dialog) return;
  test::DialogHost& host = dialog->host;
  const std::u16string typed = u"人";
  host.DoModal(MSGDLG_NAME_FIRST, [&](test::ModalDriver& driver) {
    host.Tick(driver);  // the first search of the empty edit
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      driver.Char(typed[0]);
      host.Tick(driver);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      driver.Char(u'\b');
      host.Tick(driver);
    }
    driver.Key(VK_ESCAPE);
  });
  state.counters["names"] = static_cast<double>(city->names);
  state.counters["matches"] = static_cast<double>(city->matches);
}
BENCHMARK(BM_NameQueryKeystrokeToList)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NameQuerySqlitePrefix(benchmark::State& state) {
  LargeCity* city = SharedFixtureFor<LargeCity>(state);
  if (!city) return;
  LargeCity& d = *city;
  const std::string query = "\"人\"*";
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_reset(d.prefix);
    sqlite3_bind_text(d.prefix, 1, query.c_str(), -1, SQLITE_TRANSIENT);
    rows = 0;
    while (sqlite3_step(d.prefix) == SQLITE_ROW) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["names"] = static_cast<double>(d.names);
}

// 0.1 s of processor time where the library would run 0.5 s: a query takes
// 0.6 ms, so 160 of them.
BENCHMARK(BM_NameQuerySqlitePrefix)->Unit(benchmark::kMillisecond)->MinTime(0.1);

}  // namespace
