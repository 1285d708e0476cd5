#include "bench/run_summary.h"

namespace bench {

void RunSummary::Note(const benchmark::BenchmarkReporter::Run& run) {
  // Repetitions of a benchmark and their aggregates share the benchmark's
  // name; the aggregates are no runs of their own.
  const std::string name = run.run_name.str();
  auto [at, first] = byName_.try_emplace(name);
  if (first) {
    at->second.name = name;
    order_.push_back(name);
  }
  if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate) return;
  RunFailure& f = at->second;
  ++f.runs;
  if (!run.error_occurred) return;
  if (f.failedRuns++ == 0) f.error = run.error_message;
}

std::vector<RunFailure> RunSummary::Failures() const {
  std::vector<RunFailure> failed;
  for (const std::string& name : order_) {
    const RunFailure& f = byName_.at(name);
    if (f.failedRuns > 0) failed.push_back(f);
  }
  return failed;
}

}  // namespace bench
