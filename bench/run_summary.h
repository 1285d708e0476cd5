// What a run of roavel_bench came to: the benchmarks it reported (each once,
// by its own name, however many repetitions and aggregates it had) and each
// one that ended in an error in any of its runs, with the first error and
// how many of its runs ended so. A benchmark that failed in one repetition
// of five is a failed benchmark: the four good repetitions do not make its
// figures whole (they may come from the runs after whatever went wrong).
//
// It is fed every run the library reports, the repetitions as well as
// their aggregates (roavel_bench asks the library for all of them and
// leaves out the repetitions on display itself: aggregates_choice.h), so
// no failed repetition goes unseen. One thread (the benchmarks' own).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RunFailure {
  std::string name;
  std::string error;   // the first run's that failed
  int failedRuns = 0;  // of `runs`: the repetitions (or the one run) that failed
  int runs = 0;
};

class RunSummary {
 public:
  void Note(const benchmark::BenchmarkReporter::Run& run);
  // The benchmarks reported, failed ones among them.
  size_t Benchmarks() const { return order_.size(); }
  // Each benchmark that failed in any run, in the order they were reported.
  std::vector<RunFailure> Failures() const;

 private:
  std::map<std::string, RunFailure> byName_;
  std::vector<std::string> order_;
};

}  // namespace bench
