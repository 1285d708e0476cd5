// roavel_bench's reporters over a reporter that records what it is asked
// to show: every run noted in the summary (repetitions that failed beside
// good ones included) and, with aggregates only, a benchmark's repetitions
// shown only when no aggregates follow them.
#include "bench/noting_reporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RunRecord = benchmark::BenchmarkReporter::Run;

// What it was asked to show: one line a run ("name" or "name:aggregate").
class Recording : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<RunRecord>& runs) override {
    for (const RunRecord& r : runs)
      shown.push_back(r.run_name.str() + (r.run_type == RunRecord::RT_Aggregate ? ":" + r.aggregate_name : ""));
  }
  void Finalize() override { shown.push_back("end"); }
  std::vector<std::string> shown;
};

RunRecord Repetition(const std::string& name, bool failed = false) {
  RunRecord r;
  r.run_name.function_name = name;
  r.run_type = RunRecord::RT_Iteration;
  r.error_occurred = failed;
  if (failed) r.error_message = "the core does not load";
  return r;
}

RunRecord Mean(const std::string& name) {
  RunRecord r = Repetition(name);
  r.run_type = RunRecord::RT_Aggregate;
  r.aggregate_name = "mean";
  return r;
}

// As the library reports a run of three benchmarks told to report every
// run: BM_A repeated with aggregates, BM_B one run, BM_C repeated with one
// good run only (no aggregates), failing in the other.
void ReportThree(benchmark::BenchmarkReporter* r) {
  r->ReportRuns({Repetition("BM_A", true), Repetition("BM_A"), Repetition("BM_A")});
  r->ReportRuns({Mean("BM_A")});
  r->ReportRuns({Repetition("BM_B")});
  r->ReportRuns({Repetition("BM_C"), Repetition("BM_C", true)});
  r->Finalize();
}

TEST(NotingReporter, WithAggregatesOnlyRepetitionsAreShownOnlyWhereNoAggregatesFollowYetEachIsNoted) {
  bench::RunSummary summary;
  bench::Noting<Recording> reporter(&summary, true, true);
  ReportThree(&reporter);
  EXPECT_EQ(reporter.shown, (std::vector<std::string>{"BM_A:mean", "BM_B", "BM_C", "BM_C", "end"}));
  EXPECT_EQ(summary.Benchmarks(), 3u);
  const std::vector<bench::RunFailure> failed = summary.Failures();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].name, "BM_A");
  EXPECT_EQ(failed[0].failedRuns, 1);
  EXPECT_EQ(failed[0].runs, 3);
  EXPECT_EQ(failed[1].name, "BM_C");
}

TEST(NotingReporter, WithoutAggregatesOnlyEveryRunIsShownAsItComesAndAFileReporterNotesNothing) {
  bench::RunSummary summary;
  bench::Noting<Recording> reporter(&summary, false, false);
  ReportThree(&reporter);
  EXPECT_EQ(reporter.shown, (std::vector<std::string>{"BM_A", "BM_A", "BM_A", "BM_A:mean", "BM_B", "BM_C", "BM_C",
                                                      "end"}));
  EXPECT_EQ(summary.Benchmarks(), 0u);
}

}  // namespace
