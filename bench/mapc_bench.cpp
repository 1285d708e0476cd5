// The map compiler on the Andorra extract (../shared/data; skipped when
// absent): compile time and package size per 1,000 ways of the extract,
// beside libosmium reading the same file with node locations and assembled
// areas, the part of the work any compiler of the extract does.
#include <benchmark/benchmark.h>

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <filesystem>
#include <string>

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

BENCHMARK(BM_MapcAndorra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcAndorraWithPinyinTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibosmiumReadAndorra)->Unit(benchmark::kMillisecond);

}  // namespace
