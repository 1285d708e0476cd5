// The map compiler on the Andorra extract (../shared/data; skipped when
// absent): compile time and package size per 1,000 ways of the extract,
// beside libosmium reading the same file with node locations and assembled
// areas, the part of the work any compiler of the extract does.
//
// And as commands, process start included: roavel_mapc against Navit's
// maptool (Debian package maptool) compiling the same extract, each run as a
// child process, its processor time the benchmark's time, with its wall
// time and peak resident memory (as GNU time reports it), per 1,000 ways
// and per node of the extract. At scale, the same two over extracts of 1,
// 10 and 50 copies of Andorra side by side (bench/tiled_extract.h), the
// compiler with its default region maps of 50 km: how each grows with its
// input.
#include <benchmark/benchmark.h>

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/shared_fixture.h"
#include "bench/tiled_extract.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/osm_rules.h"

namespace {

const std::string kExtract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";

benchmark::Counter PerThousand(double count) {
  return benchmark::Counter(count / 1000, benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

void Compile(benchmark::State& state, bool pinyin) {
  if (!std::filesystem::exists(kExtract)) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  mapmake::CompileOptions options;
  options.input = kExtract;
  options.output = (std::filesystem::temp_directory_path() / "roavel_mapc_bench.pkg").string();
  options.pinyin = pinyin && std::filesystem::exists(options.unihanPath);
  mapmake::CompileReport report;
  for (auto _ : state) report = mapmake::CompileOsm(options);
  std::filesystem::remove(options.output);
  double ways = static_cast<double>(report.osm.ways);
  state.counters["ways"] = ways;
  state.counters["s_per_1000_ways"] = PerThousand(ways);
  state.counters["package_bytes"] = static_cast<double>(report.packageBytes);
  state.counters["bytes_per_1000_ways"] = static_cast<double>(report.packageBytes) / (ways / 1000);
}

void BM_MapcAndorra(benchmark::State& state) { Compile(state, false); }
void BM_MapcAndorraWithPinyinTable(benchmark::State& state) { Compile(state, true); }

// The peer: libosmium alone, reading with node locations and assembling the
// areas the compiler asks for, into handlers that keep nothing.
void BM_LibosmiumReadAndorra(benchmark::State& state) {
  if (!std::filesystem::exists(kExtract)) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
  struct CountWays : osmium::handler::Handler {
    int64_t ways = 0;
    void way(const osmium::Way&) { ++ways; }
  };
  int64_t ways = 0;
  for (auto _ : state) {
    osmium::io::File file{kExtract};
    osmium::area::MultipolygonManager<osmium::area::Assembler> areas{
        osmium::area::Assembler::config_type{}, mapmake::AreaTagsFilter()};
    osmium::relations::read_relations(file, areas);
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations{index};
    locations.ignore_errors();
    CountWays count;
    osmium::io::Reader reader{file, osmium::io::read_meta::no};
    osmium::apply(reader, locations, count,
                  areas.handler([](osmium::memory::Buffer&& buffer) { benchmark::DoNotOptimize(buffer); }));
    reader.close();
    ways = count.ways;
  }
  state.counters["ways"] = static_cast<double>(ways);
  state.counters["s_per_1000_ways"] = PerThousand(static_cast<double>(ways));
}

// Ways and nodes of the extract, counted once by libosmium.
struct ExtractCounts {
  double ways = 0, nodes = 0;
  ExtractCounts() {
    if (!std::filesystem::exists(kExtract)) return;
    struct Count : osmium::handler::Handler {
      int64_t ways = 0, nodes = 0;
      void way(const osmium::Way&) { ++ways; }
      void node(const osmium::Node&) { ++nodes; }
    } count;
    osmium::io::Reader reader{osmium::io::File{kExtract}, osmium::io::read_meta::no};
    osmium::apply(reader, count);
    reader.close();
    ways = static_cast<double>(count.ways);
    nodes = static_cast<double>(count.nodes);
  }
};

void CompileCommand(benchmark::State& state, const std::vector<std::string>& argv, double ways, double nodes) {
  if (ways == 0) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  const std::string folder = std::filesystem::temp_directory_path() / "roavel_mapc_command";
  std::filesystem::create_directories(folder);
  const bool done = bench::TimeChild(state, argv, folder, "/dev/null", true);
  std::filesystem::remove_all(folder);
  if (!done) return;
  state.counters["ways"] = ways;
  state.counters["nodes"] = nodes;
  state.counters["cpu_ms_per_1000_ways"] = state.counters["cpu_ms"] / (ways / 1000);
  if (state.counters.count("peak_MB"))
    state.counters["peak_bytes_per_node"] = state.counters["peak_MB"] * 1024 * 1024 / nodes;
}

bool HaveMaptool(benchmark::State& state) {
  if (std::system("command -v maptool > /dev/null 2>&1") == 0) return true;
  state.SkipWithError("maptool is not installed (Debian package maptool)");
  return false;
}

void BM_MapcCommandAndorra(benchmark::State& state) {
  static const ExtractCounts counts;
  CompileCommand(state, {bench::Beside("roavel_mapc"), kExtract, "ROAVEL_MAP_A_2.PKG", "--code-page", "1252",
                         "--no-pinyin", "-q"},
                 counts.ways, counts.nodes);
}

void BM_MaptoolCommandAndorra(benchmark::State& state) {
  if (!HaveMaptool(state)) return;
  static const ExtractCounts counts;
  CompileCommand(state, {"maptool", "--protobuf", "-i", kExtract, "andorra.bin"}, counts.ways, counts.nodes);
}

// Extracts of 1, 10 and 50 copies of Andorra, written once a run.
class TiledExtracts {
 public:
  friend TiledExtracts& SharedFixture<TiledExtracts>();
  // The file of `copies` copies and its counts; empty without the extract.
  std::pair<std::string, bench::TiledCounts> Of(int copies) {
    if (!std::filesystem::exists(kExtract)) return {};
    auto it = made_.find(copies);
    if (it == made_.end()) {
      if (folder_.empty()) {
        char folder[] = "/tmp/roavel-tiled-XXXXXX";
        if (!::mkdtemp(folder)) return {};
        folder_ = folder;
      }
      const std::string path = folder_ + "/andorra-x" + std::to_string(copies) + ".osm.pbf";
      bench::MakingClock clock("Andorra extract of " + std::to_string(copies) + " copies");
      it = made_.emplace(copies, std::make_pair(path, bench::WriteTiledExtract(kExtract, copies, path))).first;
    }
    return it->second;
  }

 private:
  TiledExtracts() = default;
  ~TiledExtracts() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::string folder_;  // made at the first extract
  std::map<int, std::pair<std::string, bench::TiledCounts>> made_;
};

void BM_MapcCommandTiled(benchmark::State& state) {
  const auto [path, counts] = SharedFixture<TiledExtracts>().Of(static_cast<int>(state.range(0)));
  CompileCommand(state, {bench::Beside("roavel_mapc"), path, "ROAVEL_MAP_A_2.PKG", "--code-page", "1252",
                         "--no-pinyin", "-q"},
                 static_cast<double>(counts.ways), static_cast<double>(counts.nodes));
}

void BM_MaptoolCommandTiled(benchmark::State& state) {
  if (!HaveMaptool(state)) return;
  const auto [path, counts] = SharedFixture<TiledExtracts>().Of(static_cast<int>(state.range(0)));
  CompileCommand(state, {"maptool", "--protobuf", "-i", path, "tiled.bin"}, static_cast<double>(counts.ways),
                 static_cast<double>(counts.nodes));
}

BENCHMARK(BM_MapcAndorra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcAndorraWithPinyinTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibosmiumReadAndorra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcCommandAndorra)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MaptoolCommandAndorra)->Unit(benchmark::kMillisecond)->UseManualTime();
// One run each: the 50-copy compile takes seconds.
BENCHMARK(BM_MapcCommandTiled)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MaptoolCommandTiled)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
