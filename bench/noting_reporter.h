// roavel_bench's reporters: Google Benchmark's own (console, JSON, CSV),
// each noting the runs it is given in the run's summary and leaving a
// benchmark's repetitions out of what it shows when only aggregates were
// asked for. The library gives them every run (aggregates_choice.h).
//
// The display reporter notes every run (a file reporter beside it counts
// nothing twice). With aggregates only, a benchmark's runs are held until
// it is known whether aggregates follow them (the library reports the two
// lists one after the other): dropped when they do, shown when none do (a
// single run, or too few good ones to aggregate), as the library itself
// shows them. One thread (the benchmarks' own).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/run_summary.h"

namespace bench {

template <class Reporter>
class Noting : public Reporter {
 public:
  using Run = benchmark::BenchmarkReporter::Run;
  template <class... Args>
  Noting(RunSummary* summary, bool counts, bool aggregatesOnly, Args... args)
      : Reporter(args...), summary_(summary), counts_(counts), aggregatesOnly_(aggregatesOnly) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    if (counts_)
      for (const Run& r : runs) summary_->Note(r);
    if (!aggregatesOnly_) {
      Reporter::ReportRuns(runs);
      return;
    }
    const bool aggregates = !runs.empty() && runs.front().run_type == Run::RT_Aggregate;
    if (aggregates && !held_.empty() && held_.front().run_name.str() == runs.front().run_name.str()) held_.clear();
    ShowHeld();
    if (aggregates) {
      Reporter::ReportRuns(runs);
    } else {
      held_ = runs;
    }
  }
  void Finalize() override {
    ShowHeld();
    Reporter::Finalize();
  }

 protected:
  // Shows the runs held back, if any: before the reporter closes its
  // output, whether by its own Finalize or by a subclass's closing.
  void ShowHeld() {
    if (!held_.empty()) Reporter::ReportRuns(held_);
    held_.clear();
  }
  RunSummary* summary_;

 private:
  bool counts_;
  bool aggregatesOnly_;
  std::vector<Run> held_;
};

}  // namespace bench
