// roavel_bench takes the library's aggregates-only flags for itself (so
// that the library reports every repetition to it): what the environment
// and the arguments choose, read as the library reads them, and the
// arguments left for the library.
#include "bench/aggregates_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the arguments and the two variables' values going in, and the choice
// expected out. A null variable means it is not set.
struct ChoiceCase {
  std::vector<std::string> args;
  const char* reportEnv;
  const char* displayEnv;
  // The report flag sets both of these, while the display flag sets `display` alone and leaves
  // `file` false.
  bool display, file;
};

TEST(AggregatesChoice, TheFlagsAndTheirVariablesChooseAsTheLibraryReadsThem) {
  // A later flag beats an earlier one, so yes followed by off gives false for both. An argument
  // also beats its variable: =false with the report variable at "1" still gives false.
  const ChoiceCase cases[] = {
      {{"bench"}, nullptr, nullptr, false, false},
      {{"bench", "--benchmark_report_aggregates_only"}, nullptr, nullptr, true, true},
      {{"bench", "--benchmark_report_aggregates_only=true"}, nullptr, nullptr, true, true},
      {{"bench", "--benchmark_display_aggregates_only=1"}, nullptr, nullptr, true, false},
      {{"bench", "--benchmark_report_aggregates_only=false"}, nullptr, nullptr, false, false},
      {{"bench", "--benchmark_report_aggregates_only=No"}, nullptr, nullptr, false, false},
      {{"bench", "--benchmark_report_aggregates_only=f"}, nullptr, nullptr, false, false},
      {{"bench", "--benchmark_report_aggregates_only=yes", "--benchmark_report_aggregates_only=off"},
       nullptr, nullptr, false, false},
      {{"bench"}, "1", nullptr, true, true},
      {{"bench"}, "", nullptr, true, true},
      {{"bench"}, nullptr, "true", true, false},
      {{"bench"}, "0", "false", false, false},
      {{"bench", "--benchmark_report_aggregates_only=false"}, "1", nullptr, false, false},
  };
  for (const ChoiceCase& c : cases) {
    // The call edits the list it is given, so it works on a copy and the message below can still
    // print the row's arguments as they were.
    std::vector<std::string> args = c.args;
    const bench::AggregatesChoice choice = bench::TakeAggregatesChoice(&args, c.reportEnv, c.displayEnv);
    const std::string what = ::testing::PrintToString(c.args) + " report env " +
                             (c.reportEnv ? c.reportEnv : "unset") + ", display env " +
                             (c.displayEnv ? c.displayEnv : "unset");
    EXPECT_EQ(choice.display, c.display) << what;
    EXPECT_EQ(choice.file, c.file) << what;
  }
}

TEST(AggregatesChoice, TheLibraryIsToldToReportEveryRunAndKeepsItsOtherArguments) {
  // The last argument starts with a flag's whole name but goes on, so matching by prefix alone
  // would wrongly remove it.
  std::vector<std::string> args = {"bench", "--benchmark_filter=Blit", "--benchmark_report_aggregates_only",
                                   "--benchmark_display_aggregates_only=true", "--benchmark_repetitions=5",
                                   "--benchmark_report_aggregates_only_not_a_flag"};
  bench::TakeAggregatesChoice(&args, nullptr, nullptr);
  // Both flags are gone, with or without a value, and the rest keep their order. The explicit
  // =false pair comes last, where it outranks anything set earlier.
  EXPECT_EQ(args, (std::vector<std::string>{"bench", "--benchmark_filter=Blit", "--benchmark_repetitions=5",
                                            "--benchmark_report_aggregates_only_not_a_flag",
                                            "--benchmark_report_aggregates_only=false",
                                            "--benchmark_display_aggregates_only=false"}));
}

}  // namespace
