// roavel_bench itself, where the tree builds it (the optimised tree): rows
// that share the process leave it as they found it, so a selection runs
// whole in any order. The shell's paint starts a navigator from an install
// folder of its own; the frame copied to a window then loads the core from
// the program's folder. Repeated and interleaved at random, each row runs
// after the other more often than not.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

#if defined(ROAVEL_BENCH_PROGRAM)

namespace {

TEST(BenchProgram, TheShellPaintAndAFrameCopiedToAWindowRunWholeRepeatedInAnyOrder) {
  const test::CommandRun run = test::RunCommand(
      std::string(ROAVEL_BENCH_PROGRAM) +
      " --benchmark_filter='^(ShellPaint/real_time|BM_FrameCopyToWindow)$' --benchmark_repetitions=4"
      " --benchmark_enable_random_interleaving=true --benchmark_min_time=0.01"
      " --benchmark_report_aggregates_only=true");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("roavel_bench: 2 benchmarks ran, each whole"), std::string::npos) << run.out;
}

// The JSON document, repetitions held back for their aggregates, closes
// once, with the summary beside the benchmarks.
TEST(BenchProgram, ItsJsonWithAggregatesOnlyIsOneDocumentEndingWithTheSummary) {
  const test::CommandRun run = test::RunCommand(
      std::string(ROAVEL_BENCH_PROGRAM) +
      " --benchmark_filter='^BM_FrameMemcpy$' --benchmark_repetitions=2 --benchmark_min_time=0.01"
      " --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null | python3 -c '"
      "import json, sys\n"
      "d = json.load(sys.stdin)\n"
      "print(sorted(b.get(\"aggregate_name\", \"run\") for b in d[\"benchmarks\"]), d[\"summary\"])'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("{'benchmarks': 1, 'failed': []}"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("'run'"), std::string::npos) << "the repetitions are left out: " << run.out;
}

}  // namespace

#endif
