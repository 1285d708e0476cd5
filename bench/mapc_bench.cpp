// The map compiler on the Andorra extract (../shared/data; skipped when
// absent): compile time and package size per 1,000 ways of the extract,
// beside libosmium reading the same file with node locations and assembled
// areas, the part of the work any compiler of the extract does.
//
// And as commands, process start included: roavel_mapc against Navit's
// maptool (Debian package maptool) compiling the same extract, each run as a
// child process with its wall time and peak resident memory (as GNU time
// reports it), given per 1,000 ways and per node of the extract.
#include <benchmark/benchmark.h>

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

std::string Beside(const std::string& program) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
}

// Runs a command (output to /dev/null) and waits for it: false when it does
// not start or fails; the peak resident kilobytes in *peakKb. GNU time runs
// it and reports its peak: a child spawned from this process would count
// the benchmark's own memory up to its exec.
bool RunChild(const std::vector<std::string>& argv, const std::string& folder, long* peakKb) {
  const std::string peakFile = folder + "/peak_kb";
  std::vector<std::string> timed = {"/usr/bin/time", "-q", "-f", "%M", "-o", peakFile};
  timed.insert(timed.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : timed) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  std::ifstream peak(peakFile);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && (peak >> *peakKb);
}

void CompileCommand(benchmark::State& state, const std::vector<std::string>& argv) {
  static const ExtractCounts counts;
  if (counts.ways == 0) {
    state.SkipWithError("the Andorra extract is missing");
    return;
  }
  if (!std::filesystem::exists("/usr/bin/time")) {
    state.SkipWithError("GNU time is not installed (Debian package time)");
    return;
  }
  const std::string folder = std::filesystem::temp_directory_path() / "roavel_mapc_command";
  std::filesystem::create_directories(folder);
  long peakKb = 0, worstKb = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunChild(argv, folder, &peakKb)) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    worstKb = std::max(worstKb, peakKb);
  }
  std::filesystem::remove_all(folder);
  const double runs = static_cast<double>(state.iterations());
  state.counters["ways"] = counts.ways;
  state.counters["nodes"] = counts.nodes;
  state.counters["ms_per_1000_ways"] = runs > 0 ? seconds * 1000 / runs / (counts.ways / 1000) : 0;
  state.counters["peak_MB"] = static_cast<double>(worstKb) / 1024;
  state.counters["peak_bytes_per_node"] = static_cast<double>(worstKb) * 1024 / counts.nodes;
}

void BM_MapcCommandAndorra(benchmark::State& state) {
  CompileCommand(state, {Beside("roavel_mapc"), kExtract, "ROAVEL_MAP_A_2.PKG", "--code-page", "1252",
                         "--no-pinyin", "-q"});
}

void BM_MaptoolCommandAndorra(benchmark::State& state) {
  if (std::system("command -v maptool > /dev/null 2>&1") != 0) {
    state.SkipWithError("maptool is not installed (Debian package maptool)");
    return;
  }
  CompileCommand(state, {"maptool", "--protobuf", "-i", kExtract, "andorra.bin"});
}

BENCHMARK(BM_MapcAndorra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcAndorraWithPinyinTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibosmiumReadAndorra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapcCommandAndorra)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaptoolCommandAndorra)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
