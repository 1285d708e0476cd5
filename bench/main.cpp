// roavel_bench's entry: Google Benchmark's own, with one difference: the
// program exits with 1 when a benchmark could not run (its outside data,
// a peer program or a child command missing or failing), after naming each
// such benchmark and its reason on standard error, so that a run that
// measured nothing is never taken for a result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The display reporter chosen by --benchmark_format, noting each run that
// ended in an error.
template <class Reporter>
class Noting : public Reporter {
 public:
  using Reporter::Reporter;
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& r : runs)
      if (r.error_occurred) failed.push_back(r.benchmark_name() + ": " + r.error_message);
    Reporter::ReportRuns(runs);
  }
  std::vector<std::string> failed;
};

template <class Reporter>
int Run(Reporter* reporter) {
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  if (reporter->failed.empty()) return 0;
  std::fprintf(stderr, "roavel_bench: %zu benchmark%s could not run:\n", reporter->failed.size(),
               reporter->failed.size() == 1 ? "" : "s");
  for (const std::string& f : reporter->failed) std::fprintf(stderr, "  %s\n", f.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format = "console";
  bool color = isatty(STDOUT_FILENO);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
    if (std::strncmp(argv[i], "--benchmark_color=", 18) == 0)
      color = std::strcmp(argv[i] + 18, "false") != 0 && std::strcmp(argv[i] + 18, "no") != 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (format == "json") {
    Noting<benchmark::JSONReporter> json;
    return Run(&json);
  }
  using Console = benchmark::ConsoleReporter;
  Noting<Console> console(static_cast<Console::OutputOptions>(Console::OO_Tabular | (color ? Console::OO_Color : 0)));
  return Run(&console);
}
