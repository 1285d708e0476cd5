// roavel_bench's entry: Google Benchmark's own, with a summary. A benchmark
// that could not run (its outside data, a peer program or a child command
// missing or failing, a fixture that could not be made) is named with its
// reason and the run goes on with the next; at the end the program says how
// many benchmarks ran and names each that could not, on standard error, and
// exits with 1 when any could not, so that a run that measured nothing is
// never taken for a result. JSON output (--benchmark_format=json, or a
// --benchmark_out file in JSON) ends with the same summary as an object
// beside the benchmarks: {"benchmarks": ran, "failed": [{"name", "error"}]}.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Failure {
  std::string name, error;
};

// What a run reported, gathered by its reporters.
struct Tally {
  std::set<std::string> ran;  // benchmarks reported, failed ones among them
  std::vector<Failure> failed;
};

// The reporter chosen by --benchmark_format (or for the output file),
// noting each run and each that ended in an error. Only the display
// reporter counts, so that a file reporter beside it counts nothing twice.
template <class Reporter>
class Noting : public Reporter {
 public:
  template <class... Args>
  Noting(Tally* tally, bool counts, Args... args) : Reporter(args...), tally_(tally), counts_(counts) {}
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    if (counts_) {
      for (const auto& r : runs) {
        // Repetitions of a benchmark and their aggregates (all a run shows
        // with --benchmark_report_aggregates_only) count once, by the
        // benchmark's own name.
        const std::string name = r.run_name.str();
        if (!tally_->ran.insert(name).second) continue;
        if (r.error_occurred) tally_->failed.push_back({name, r.error_message});
      }
    }
    Reporter::ReportRuns(runs);
  }

 protected:
  Tally* tally_;

 private:
  bool counts_;
};

std::string JsonText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// The JSON reporter whose document ends with the summary: the list of
// benchmarks closed, then "summary" beside it.
class SummingJson : public Noting<benchmark::JSONReporter> {
 public:
  using Noting::Noting;
  void Finalize() override {
    std::ostream& out = GetOutputStream();
    out << "\n  ],\n  \"summary\": {\n    \"benchmarks\": " << tally_->ran.size() << ",\n    \"failed\": [";
    for (size_t i = 0; i < tally_->failed.size(); ++i)
      out << (i ? "," : "") << "\n      {\"name\": \"" << JsonText(tally_->failed[i].name) << "\", \"error\": \""
          << JsonText(tally_->failed[i].error) << "\"}";
    out << (tally_->failed.empty() ? "" : "\n    ") << "]\n  }\n}\n";
  }
};

// The value of --flag=value among the arguments, or `otherwise`.
std::string Flag(int argc, char** argv, const char* flag, const std::string& otherwise) {
  const size_t n = std::strlen(flag);
  std::string value = otherwise;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=') value = argv[i] + n + 1;
  return value;
}

int Finish(const Tally& tally) {
  benchmark::Shutdown();
  const size_t ran = tally.ran.size();
  std::fprintf(stderr, "roavel_bench: %zu benchmark%s ran", ran, ran == 1 ? "" : "s");
  if (tally.failed.empty()) {
    std::fprintf(stderr, ", each whole\n");
    return 0;
  }
  std::fprintf(stderr, "; %zu could not:\n", tally.failed.size());
  for (const Failure& f : tally.failed) std::fprintf(stderr, "  %s: %s\n", f.name.c_str(), f.error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string format = Flag(argc, argv, "--benchmark_format", "console");
  const std::string colour = Flag(argc, argv, "--benchmark_color", isatty(STDOUT_FILENO) ? "true" : "false");
  const bool color = colour != "false" && colour != "no";
  const bool toFile = !Flag(argc, argv, "--benchmark_out", "").empty();
  const bool fileJson = Flag(argc, argv, "--benchmark_out_format", "json") == "json";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Tally tally;
  // A JSON output file ends with the summary too (a file in another
  // format is Google Benchmark's own).
  SummingJson file(&tally, false);
  benchmark::BenchmarkReporter* fileReporter = toFile && fileJson ? &file : nullptr;
  if (format == "json") {
    SummingJson json(&tally, true);
    benchmark::RunSpecifiedBenchmarks(&json, fileReporter);
    return Finish(tally);
  }
  using Console = benchmark::ConsoleReporter;
  Noting<Console> console(&tally, true,
                          static_cast<Console::OutputOptions>(Console::OO_Tabular | (color ? Console::OO_Color : 0)));
  benchmark::RunSpecifiedBenchmarks(&console, fileReporter);
  return Finish(tally);
}
