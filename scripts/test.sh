#!/usr/bin/env bash
# Checks the #include lines, installs what is missing, builds under
# AddressSanitizer and UndefinedBehaviorSanitizer, runs the fuzz targets
# briefly, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Includes point downward only (the core's wings, kit, platform) and never
# across deliverables.
scripts/check-includes.sh
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROAVEL_SANITIZE=ON -DROAVEL_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"

if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DROAVEL_FUZZ=ON -DROAVEL_TESTS=OFF -DROAVEL_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  scripts/run-fuzz.sh build/fuzz
fi

# Every platform, kit and core test under ThreadSanitizer.
JOBS=$jobs scripts/tsan.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each test program runs in shards side by side; `ctest` in build/asan runs
# one test on its own (`ctest -R Name`).
scripts/run-tests.sh build/asan "$jobs"
