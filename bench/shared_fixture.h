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
#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <utility>

template <class Data>
Data& SharedFixture() {
  static Data data;
  return data;
}

// The shared Data, or null with the benchmark failed when it cannot be
// made; a later benchmark tries again.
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
