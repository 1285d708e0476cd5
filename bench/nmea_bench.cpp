// NMEA sentences a second: the navigator's parsers against gpsd's decoder on
// the same real captures (../shared/data/nmea, every sentence of every
// capture, repeated into one large log of about 100,000 sentences).
//  - whole commands over the same file, output thrown away: roavel_nmea
//    (built beside this program) and gpsd's gpsdecode (Debian's
//    gpsd-clients), each started, reading and decoding the file, and ending;
//    their time is the child's processor time (bench/child_process.h);
//  - in process: the parsers alone over the same sentences, in memory, each
//    sentence handed to its own parser (RMC, VTG, GGA, GSV; others passed
//    over after a look at the tag, as the shell does).
// gpsdecode decodes every sentence; the navigator's parsers take only the
// GPS talker's RMC, VTG, GGA and GSV.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/scratch_root.h"
#include "bench/shared_fixture.h"
#include "core/gps/gps_record.h"
#include "core/gps/nmea_parser.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kSentences = 100000;

class Captures {
 public:
  friend Captures& SharedFixture<Captures>();
  bool ok() const { return !sentences_.empty(); }
  const std::vector<std::string>& sentences() const { return sentences_; }
  const std::string& log() const { return log_; }

 private:
  Captures() {
    const fs::path folder = fs::path(ROAVEL_SHARED_DATA) / "nmea";
    if (!fs::exists(folder)) return;
    std::vector<std::string> once;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() != ".log") continue;
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '$') once.push_back(line);
      }
    }
    if (once.empty()) return;
    while (sentences_.size() < kSentences) sentences_.insert(sentences_.end(), once.begin(), once.end());
    log_ = root_.Host("captures.log");
    std::ofstream out(log_, std::ios::binary);
    for (const std::string& s : sentences_) out << s << "\r\n";
  }
  ScratchRoot root_;
  std::vector<std::string> sentences_;
  std::string log_;
};

void RunCommand(benchmark::State& state, const std::vector<std::string>& argv, const std::string& input) {
  Captures& c = SharedFixture<Captures>();
  if (!c.ok()) {
    state.SkipWithError("the NMEA captures of ../shared/data are absent");
    return;
  }
  if (!bench::TimeChild(state, argv, fs::temp_directory_path().string(), input)) return;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.sentences().size()));
}

void BM_Nmea_Command_RoavelNmea(benchmark::State& state) {
  Captures& c = SharedFixture<Captures>();
  RunCommand(state, {bench::Beside("roavel_nmea"), c.log()}, "/dev/null");
}

void BM_Nmea_Command_Gpsdecode(benchmark::State& state) {
  if (std::system("command -v gpsdecode > /dev/null 2>&1") != 0) {
    state.SkipWithError("gpsdecode (Debian's gpsd-clients) is missing");
    return;
  }
  Captures& c = SharedFixture<Captures>();
  RunCommand(state, {"gpsdecode"}, c.log());
}

void BM_Nmea_InProcess_Parsers(benchmark::State& state) {
  Captures& c = SharedFixture<Captures>();
  if (!c.ok()) {
    state.SkipWithError("the NMEA captures of ../shared/data are absent");
    return;
  }
  NmeaParser* parser = NmeaParser_Create(nullptr);
  GpsRecord gps{};
  GpsRecord_Defaults(&gps);
  for (auto _ : state) {
    for (const std::string& s : c.sentences()) {
      const char* text = s.data();
      const auto n = static_cast<int32_t>(s.size());
      if (s.compare(0, 7, "$GPRMC,") == 0) {
        Nmea_ParseRmc(parser, text, n, &gps, 0);
      } else if (s.compare(0, 7, "$GPVTG,") == 0) {
        Nmea_ParseVtg(parser, text, n, &gps);
      } else if (s.compare(0, 7, "$GPGGA,") == 0) {
        Nmea_ParseGga(parser, text, n, &gps);
      } else if (s.compare(0, 7, "$GPGSV,") == 0) {
        Nmea_ParseGsv(parser, text, n, &gps);
      }
    }
    benchmark::DoNotOptimize(gps);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.sentences().size()));
  NmeaParser_Free(parser);
}

}  // namespace

BENCHMARK(BM_Nmea_Command_RoavelNmea)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Nmea_Command_Gpsdecode)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Nmea_InProcess_Parsers)->Unit(benchmark::kMillisecond);
