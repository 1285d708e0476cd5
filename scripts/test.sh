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
cd build/asan
# ctest lists skipped tests after its summary; the summary line ends the output.
set +e
ctest -j "$jobs" --output-on-failure --timeout 300 2>&1 | tee ctest.log
status=${PIPESTATUS[0]}
set -e
grep -E "tests passed|tests failed" ctest.log | tail -n 1
exit "$status"
