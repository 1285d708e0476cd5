// What benchmarks stand on, in two kinds.
//
// Data kept for the run: SharedFixture<Data>() constructs Data the first
// time a benchmark asks for it (the benchmarks of a run go one after another
// on one thread) and keeps it to the end, when it is freed: files written
// into scratch folders, records read, tables made. Data holds nothing the
// process can hold only once.
//
// What a benchmark holds alone: Own<T>(state, ...) makes a T for the one
// benchmark that calls it, in its frame, gone when it returns: a core
// session, a loaded library with its host, a window, a clock switched. Each
// benchmark so leaves the process as it found it, whichever ran before.
//
// Either kind may fail to be made (outside data, a library or a program
// missing): the *For forms then name the benchmark as failed with the
// reason (SkipWithError) and return null, and the run goes on.
//
// Making the shared data is timed (MakingClock): a line on standard error
// for each, "roavel_bench: made DemoCityFolder in 0.41 s (0.38 s of
// processor time)", so that the time of a whole run can be told apart into
// its rows and what they stand on, and the making of two runs compared
// whatever the machine's load (the processor time is the process's, every
// thread of it).
#pragma once

#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace bench {

// The process's processor time so far, in seconds.
inline double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct MakingStart {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double processor = ProcessorSeconds();
};

// "roavel_bench: made <what> in <seconds> s (<seconds> s of processor
// time)" (or "could not make") on standard error.
inline void SayMade(const std::string& what, MakingStart start, bool made) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count();
  std::fprintf(stderr, "roavel_bench: %s %s in %.2f s (%.2f s of processor time)\n", made ? "made" : "could not make",
               what.c_str(), seconds, ProcessorSeconds() - start.processor);
}

// From its making to its end, the making of `what`, said when it ends: as
// made, or as not made when an exception leaves.
class MakingClock {
 public:
  explicit MakingClock(std::string what) : what_(std::move(what)), exceptions_(std::uncaught_exceptions()) {}
  ~MakingClock() { SayMade(what_, start_, std::uncaught_exceptions() <= exceptions_); }
  MakingClock(const MakingClock&) = delete;
  MakingClock& operator=(const MakingClock&) = delete;

 private:
  std::string what_;
  MakingStart start_;
  int exceptions_;
};

// The type's name as written, without the anonymous namespace a
// benchmark's file keeps it in.
template <class Data>
std::string FixtureName() {
  int status = 0;
  char* plain = abi::__cxa_demangle(typeid(Data).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : typeid(Data).name();
  std::free(plain);
  const std::string anonymous = "(anonymous namespace)::";
  for (size_t at; (at = name.find(anonymous)) != std::string::npos;) name.erase(at, anonymous.size());
  return name;
}

}  // namespace bench

// The data is made by the first pass through its static; the clock starts
// before, and starts again after a making that failed.
template <class Data>
Data& SharedFixture() {
  static bench::MakingStart start;
  try {
    static Data data;
    static const bool said = (bench::SayMade(bench::FixtureName<Data>(), start, true), true);
    (void)said;
    return data;
  } catch (...) {
    bench::SayMade(bench::FixtureName<Data>(), start, false);
    start = bench::MakingStart();
    throw;
  }
}

template <class Data>
Data* SharedFixtureFor(benchmark::State& state) {
  try {
    return &SharedFixture<Data>();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

template <class T, class... Args>
std::unique_ptr<T> Own(benchmark::State& state, Args&&... args) {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}
