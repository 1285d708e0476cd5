/*
 * Settles the aggregates choice from the environment values first and then the arguments, so a
 * flag overrides its variable. Arguments that aren't one of the two flags are kept in order, and
 * the rebuilt list replaces the caller's.
 */
#include "bench/aggregates_choice.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace bench {
namespace {

constexpr char kReport[] = "--benchmark_report_aggregates_only";
constexpr char kDisplay[] = "--benchmark_display_aggregates_only";

bool Truthy(std::string value) {
  if (value.empty()) return true;
  // The unsigned char parameter matters because tolower is undefined for negative char values.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A lone punctuation mark such as "-" also means no.
  if (value.size() == 1) return std::isalnum(static_cast<unsigned char>(value[0])) && value != "0" &&
                                value != "f" && value != "n";
  return value != "false" && value != "no" && value != "off";
}

// The value `arg` gives the flag (none when it is another argument).
std::optional<bool> FlagValue(const std::string& arg, const std::string& flag) {
  if (arg == flag) return true;
  // Requiring '=' right after the name keeps longer flag names from matching; an empty value after
  // it counts as yes.
  if (arg.size() > flag.size() && arg.compare(0, flag.size(), flag) == 0 && arg[flag.size()] == '=')
    return Truthy(arg.substr(flag.size() + 1));
  return std::nullopt;
}

}  // namespace

AggregatesChoice TakeAggregatesChoice(std::vector<std::string>* args, const char* reportEnv,
                                      const char* displayEnv) {
  bool report = reportEnv && Truthy(reportEnv);
  bool display = displayEnv && Truthy(displayEnv);
  std::vector<std::string> kept;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& arg = (*args)[i];
    if (i > 0) {
      // This tests whether the flag was present, not its value, so "=false" is also consumed and
      // can undo an earlier yes.
      if (const auto v = FlagValue(arg, kReport)) {
        report = *v;
        continue;
      }
      if (const auto v = FlagValue(arg, kDisplay)) {
        display = *v;
        continue;
      }
    }
    kept.push_back(arg);
  }
  // Explicit false flags also override the environment variables the library reads itself.
  kept.push_back(std::string(kReport) + "=false");
  kept.push_back(std::string(kDisplay) + "=false");
  *args = std::move(kept);
  // As the library decides: the report flag covers both.
  return AggregatesChoice{report || display, report};
}

}  // namespace bench
