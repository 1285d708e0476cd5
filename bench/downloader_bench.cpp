// The start of the traffic downloader, as a command: RoavelDownloader
// --help (built beside this program), which binds libcurl only when a
// download starts, against the peer curl --version (Debian curl, over the
// same libcurl, skipped when not installed), the least a program that
// links libcurl pays to say anything. Each time is the child's processor
// time, its wall time a counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/child_process.h"

namespace {

const std::string kCurl = "/usr/bin/curl";

void BM_DownloaderCommandHelp(benchmark::State& state) {
  const std::string downloader = bench::Beside("RoavelDownloader");
  if (!std::filesystem::exists(downloader)) {
    state.SkipWithError("RoavelDownloader is not built (libcurl4-gnutls-dev missing)");
    return;
  }
  bench::TimeChild(state, {downloader, "--help"}, std::filesystem::temp_directory_path().string());
}
// 30 starts each, where 100 added seconds to the bench under load: a start
// takes about a millisecond of processor time, and the mean of 30 moves less
// than the machine's load moves it.
BENCHMARK(BM_DownloaderCommandHelp)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurlCommandVersion(benchmark::State& state) {
  if (!std::filesystem::exists(kCurl)) {
    state.SkipWithError("curl is not installed");
    return;
  }
  bench::TimeChild(state, {kCurl, "--version"}, std::filesystem::temp_directory_path().string());
}
BENCHMARK(BM_CurlCommandVersion)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
