// Whether a benchmark's repetitions are left out of the report in favour of
// their aggregates (mean, median, ...), on display and in the output file:
// the library's flags --benchmark_report_aggregates_only and
// --benchmark_display_aggregates_only (and their environment variables
// BENCHMARK_REPORT_AGGREGATES_ONLY and BENCHMARK_DISPLAY_AGGREGATES_ONLY),
// which roavel_bench takes for itself. The library is then told to report
// every run, and roavel_bench's reporters leave the repetitions out where
// they were asked to: left out by the library, a repetition that failed
// beside good ones would never be reported at all, and the run would look
// whole.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct AggregatesChoice {
  bool display = false;  // on the display (or standard output)
  bool file = false;     // in the --benchmark_out file
};

// The choice that the environment's values (null when unset) and then the
// arguments make, as the library reads them (a later flag wins; "false",
// "no", "off", "0", "f", "n" say no, anything else or no value yes). The two
// flags are taken out of `args` (its first is the program) and both are
// added, set false, for the library.
AggregatesChoice TakeAggregatesChoice(std::vector<std::string>* args, const char* reportEnv,
                                      const char* displayEnv);

}  // namespace bench
