// roavel_bench's summary of a run, fed run records as Google Benchmark
// reports them: a benchmark that fails in any repetition is failed, with
// its first error and how many of its runs failed, whatever the good runs
// and the aggregates beside it say.
#include "bench/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RunRecord = benchmark::BenchmarkReporter::Run;

// The pointer serves as both flag and text: null gives a good run, anything else, an empty string
// included, gives a failed one with that message.
RunRecord Repetition(const std::string& name, const char* error = nullptr) {
  RunRecord r;
  r.run_name.function_name = name;
  r.run_type = RunRecord::RT_Iteration;
  r.error_occurred = error != nullptr;
  if (error) r.error_message = error;
  return r;
}

// Built as a good repetition and then retyped, so it carries the same function name as the runs it
// sums up and no error of its own. That lets a mean stand beside a failed repetition.
RunRecord Aggregate(const std::string& name, const char* which) {
  RunRecord r = Repetition(name);
  r.run_type = RunRecord::RT_Aggregate;
  r.aggregate_name = which;
  return r;
}

struct SummaryCase {
  const char* what;
  std::vector<RunRecord> runs;
  size_t benchmarks;
  // Each entry is name, first error, failed runs and counted runs. In the case with 1 and 5, one
  // of five repetitions failed, and the mean and median are not counted as runs.
  std::vector<bench::RunFailure> failed;
};

TEST(RunSummary, ABenchmarkThatFailsInAnyRunIsFailedWithItsFirstErrorAndTheCountOfItsFailedRuns) {
  const SummaryCase cases[] = {
      {"one whole run", {Repetition("BM_A")}, 1, {}},
      {"one failed run", {Repetition("BM_A", "no data")}, 1, {{"BM_A", "no data", 1, 1}}},
      {"the first of five repetitions failed",
       {Repetition("BM_A", "the core does not load"), Repetition("BM_A"), Repetition("BM_A"), Repetition("BM_A"),
        Repetition("BM_A"), Aggregate("BM_A", "mean"), Aggregate("BM_A", "median")},
       1,
       {{"BM_A", "the core does not load", 1, 5}}},
      {"four of five failed, the good one first",
       {Repetition("BM_A"), Repetition("BM_A", "the core does not load"), Repetition("BM_A", "later"),
        Repetition("BM_A", "later"), Repetition("BM_A", "later")},
       1,
       {{"BM_A", "the core does not load", 4, 5}}},
      {"two benchmarks, the second failing in its last repetition",
       {Repetition("BM_A"), Repetition("BM_A"), Aggregate("BM_A", "mean"), Repetition("BM_B"),
        Repetition("BM_B", "gone"), Aggregate("BM_B", "mean")},
       2,
       {{"BM_B", "gone", 1, 2}}},
      {"aggregates alone count the benchmark, no run", {Aggregate("BM_A", "mean")}, 1, {}},
  };
  for (const SummaryCase& c : cases) {
    // A new summary for each case, since Note adds to what the summary has already seen.
    bench::RunSummary summary;
    for (const RunRecord& r : c.runs) summary.Note(r);
    EXPECT_EQ(summary.Benchmarks(), c.benchmarks) << c.what;
    const std::vector<bench::RunFailure> failed = summary.Failures();
    // An assertion, because the loop below would read past the expected list if more failures came
    // back.
    ASSERT_EQ(failed.size(), c.failed.size()) << c.what;
    for (size_t i = 0; i < failed.size(); ++i) {
      EXPECT_EQ(failed[i].name, c.failed[i].name) << c.what;
      EXPECT_EQ(failed[i].error, c.failed[i].error) << c.what;
      EXPECT_EQ(failed[i].failedRuns, c.failed[i].failedRuns) << c.what;
      EXPECT_EQ(failed[i].runs, c.failed[i].runs) << c.what;
    }
  }
}

TEST(RunSummary, RepetitionsInterleavedWithOtherBenchmarksCountForTheirOwn) {
  bench::RunSummary summary;
  // BM_Copy fails in the second record and succeeds in the fourth, with BM_Paint between. The
  // counts must be kept by name to give 1 failure in 2 runs and 2 benchmarks.
  for (const RunRecord& r : {Repetition("BM_Paint"), Repetition("BM_Copy", "the core does not load"),
                       Repetition("BM_Paint"), Repetition("BM_Copy")})
    summary.Note(r);
  EXPECT_EQ(summary.Benchmarks(), 2u);
  const std::vector<bench::RunFailure> failed = summary.Failures();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].name, "BM_Copy");
  EXPECT_EQ(failed[0].failedRuns, 1);
  EXPECT_EQ(failed[0].runs, 2);
}

}  // namespace
