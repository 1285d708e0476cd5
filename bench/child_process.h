// A command run as a child process for the command benchmarks: its wall
// time and the processor time it used (its own and its children's, as the
// kernel counts them when it is reaped); the benchmarks report the
// processor time as their time (UseManualTime): on a shared machine it is
// the fair figure, and the wall time is a counter beside it. The timed runs
// start the command directly, so nothing else is counted.
//
// The peak resident memory comes from one more run under GNU time (Debian
// package time), which runs the command: a child spawned from this process
// would count the benchmark's own memory up to its exec.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  bool ok = false;        // started and exited with 0
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user and system
  long pageFaults = 0;    // minor and major: pages the child first touched
  long peakKb = 0;        // with `peak` only
};

inline bool HaveGnuTime() { return std::filesystem::exists("/usr/bin/time"); }

// The path of a program built beside the benchmark.
inline std::string Beside(const std::string& program) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
}

// Runs argv[0] (looked up on the PATH) with the arguments in `folder`, its
// standard input from `input` (or /dev/null) and its output thrown away,
// and waits for it. With `peak` it runs under GNU time for its peak
// memory (then the processor time includes GNU time's own, about a
// millisecond).
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::string& folder,
                         const std::string& input = "/dev/null", bool peak = false) {
  ChildRun run;
  const std::string peakFile = folder + "/.peak_kb";
  std::vector<std::string> line;
  if (peak) line = {"/usr/bin/time", "-q", "-f", "%M", "-o", peakFile};
  line.insert(line.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : line) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.pageFaults = usage.ru_minflt + usage.ru_majflt;
  if (peak) {
    std::ifstream in(peakFile);
    in >> run.peakKb;
  }
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs a command an iteration, `argvOf(i)` the i-th, and reports its
// processor time as the iteration's time (the benchmark is registered with
// UseManualTime), with the wall and processor times as counters; with
// `peak` (and GNU time installed) one more run of the first command
// measures the peak memory. False (the benchmark skipped with the reason)
// when a run fails.
template <class ArgvOf>
bool TimeChildren(benchmark::State& state, const ArgvOf& argvOf, const std::string& folder,
                  const std::string& input = "/dev/null", bool peak = false) {
  double wall = 0, cpu = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::vector<std::string> argv = argvOf(i++);
    const ChildRun run = RunChild(argv, folder, input);
    if (!run.ok) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      return false;
    }
    state.SetIterationTime(run.cpuSeconds);
    wall += run.wallSeconds;
    cpu += run.cpuSeconds;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = runs > 0 ? 1000 * wall / runs : 0;
  state.counters["cpu_ms"] = runs > 0 ? 1000 * cpu / runs : 0;
  if (peak && HaveGnuTime()) {
    const ChildRun measured = RunChild(argvOf(0), folder, input, true);
    if (!measured.ok) {
      state.SkipWithError("failed under GNU time");
      return false;
    }
    state.counters["peak_MB"] = static_cast<double>(measured.peakKb) / 1024;
  }
  return true;
}

// The same command every iteration.
inline bool TimeChild(benchmark::State& state, const std::vector<std::string>& argv, const std::string& folder,
                      const std::string& input = "/dev/null", bool peak = false) {
  return TimeChildren(state, [&](size_t) { return argv; }, folder, input, peak);
}

}  // namespace bench
