// A benchmark's data, made the first time a benchmark asks for it and kept
// for the rest of the run: SharedFixture<Data>() constructs Data once (the
// benchmarks of a run go one after another on one thread) and it is freed
// at exit.
#pragma once

template <class Data>
Data& SharedFixture() {
  static Data data;
  return data;
}
