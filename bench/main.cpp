// roavel_bench's entry: Google Benchmark's own, with a summary. A benchmark
// that could not run (its outside data, a peer program or a child command
// missing or failing, a fixture that could not be made), in any of its
// repetitions, is named with its reason and the run goes on with the next;
// at the end the program says how many benchmarks ran and names each that
// could not (with how many of its runs failed), on standard error, and exits
// with 1 when any could not, so that a run that measured nothing, or not
// everything, is never taken for a result. JSON output
// (--benchmark_format=json, or a --benchmark_out file in JSON) ends with the
// same summary as an object beside the benchmarks: {"benchmarks": ran,
// "failed": [{"name", "error", "failed_runs", "runs"}]}.
//
// The library reports every run to the reporters here (aggregates_choice.h):
// the summary sees each repetition, and the reporters leave the repetitions
// out of what they show where --benchmark_report_aggregates_only or
// --benchmark_display_aggregates_only asked for that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bench/aggregates_choice.h"
#include "bench/noting_reporter.h"
#include "bench/run_summary.h"

namespace {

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
class SummingJson : public bench::Noting<benchmark::JSONReporter> {
 public:
  using Noting::Noting;
  void Finalize() override {
    ShowHeld();  // the runs held back first; the library's own closing is left out for this one
    std::ostream& out = GetOutputStream();
    const std::vector<bench::RunFailure> failed = summary_->Failures();
    out << "\n  ],\n  \"summary\": {\n    \"benchmarks\": " << summary_->Benchmarks() << ",\n    \"failed\": [";
    for (size_t i = 0; i < failed.size(); ++i)
      out << (i ? "," : "") << "\n      {\"name\": \"" << JsonText(failed[i].name) << "\", \"error\": \""
          << JsonText(failed[i].error) << "\", \"failed_runs\": " << failed[i].failedRuns
          << ", \"runs\": " << failed[i].runs << "}";
    out << (failed.empty() ? "" : "\n    ") << "]\n  }\n}\n";
  }
};

// The value of --flag=value among the arguments, or `otherwise`.
std::string Flag(const std::vector<std::string>& args, const std::string& flag, const std::string& otherwise) {
  std::string value = otherwise;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i].compare(0, flag.size(), flag) == 0 && args[i].size() > flag.size() && args[i][flag.size()] == '=')
      value = args[i].substr(flag.size() + 1);
  return value;
}

int Finish(const bench::RunSummary& summary) {
  benchmark::Shutdown();
  const size_t ran = summary.Benchmarks();
  const std::vector<bench::RunFailure> failed = summary.Failures();
  std::fprintf(stderr, "roavel_bench: %zu benchmark%s ran", ran, ran == 1 ? "" : "s");
  if (failed.empty()) {
    std::fprintf(stderr, ", each whole\n");
    return 0;
  }
  std::fprintf(stderr, "; %zu could not:\n", failed.size());
  for (const bench::RunFailure& f : failed) {
    std::fprintf(stderr, "  %s: %s", f.name.c_str(), f.error.c_str());
    if (f.runs > 1) std::fprintf(stderr, " (%d of %d runs)", f.failedRuns, f.runs);
    std::fprintf(stderr, "\n");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const bench::AggregatesChoice aggregates = bench::TakeAggregatesChoice(
      &args, std::getenv("BENCHMARK_REPORT_AGGREGATES_ONLY"), std::getenv("BENCHMARK_DISPLAY_AGGREGATES_ONLY"));
  const std::string format = Flag(args, "--benchmark_format", "console");
  const std::string colour = Flag(args, "--benchmark_color", isatty(STDOUT_FILENO) ? "true" : "false");
  const bool color = colour != "false" && colour != "no";
  const bool toFile = !Flag(args, "--benchmark_out", "").empty();
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, pointers.data());
  if (benchmark::ReportUnrecognizedArguments(count, pointers.data())) return 1;
  bench::RunSummary summary;
  // The output file's reporter: a JSON file ends with the summary too.
  using Console = benchmark::ConsoleReporter;
  SummingJson json(&summary, false, aggregates.file);
  bench::Noting<Console> consoleFile(&summary, false, aggregates.file, Console::OO_None);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  bench::Noting<benchmark::CSVReporter> csvFile(&summary, false, aggregates.file);
#pragma GCC diagnostic pop
  const std::string fileFormat = Flag(args, "--benchmark_out_format", "json");
  benchmark::BenchmarkReporter* fileReporter = nullptr;
  if (toFile) {
    if (fileFormat == "json") fileReporter = &json;
    if (fileFormat == "console") fileReporter = &consoleFile;
    if (fileFormat == "csv") fileReporter = &csvFile;
  }
  if (format == "json") {
    SummingJson display(&summary, true, aggregates.display);
    benchmark::RunSpecifiedBenchmarks(&display, fileReporter);
    return Finish(summary);
  }
  bench::Noting<Console> console(&summary, true, aggregates.display,
                          static_cast<Console::OutputOptions>(Console::OO_Tabular | (color ? Console::OO_Color : 0)));
  benchmark::RunSpecifiedBenchmarks(&console, fileReporter);
  return Finish(summary);
}
