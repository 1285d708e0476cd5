#!/usr/bin/env bash
# Checks the #include lines, installs what is missing, builds under
# AddressSanitizer and UndefinedBehaviorSanitizer, checks that no object
# files call each other in a cycle, runs the fuzz targets
# briefly and every platform, kit and core test under ThreadSanitizer, then
# runs every test. Each check tree builds only what its step runs (the fuzz
# tree its targets, the ThreadSanitizer tree its test programs: see
# roavel_tree in cmake/Roavel.cmake); compiles go through ccache when it is
# installed. Each step prints how long it took.
#   JOBS=N scripts/test.sh          (all cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# Work trees of one checkout share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

# The processor time, in seconds, of the children this shell has waited for
# (the kernel's count in clock ticks).
ticks=$(getconf CLK_TCK)
children_cpu() {
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%d", ($14 + $15) / t }' "/proc/$$/stat"
}

started=$SECONDS
step() {
  local name=$1 start=$SECONDS cpu
  cpu=$(children_cpu)
  shift
  "$@"
  echo "step: $name $((SECONDS - start)) s, processor $(($(children_cpu) - cpu)) s" \
       "(load $(cut -d' ' -f1-3 /proc/loadavg))"
}

# Includes point downward only (the core's wings, kit, platform) and never
# across deliverables.
step includes scripts/check-includes.sh
step setup scripts/setup.sh

asan_build() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROAVEL_SANITIZE=ON -DROAVEL_BENCH=OFF >/dev/null
  cmake --build build/asan -j "$jobs"
}
step "sanitizer build" asan_build
# No two object files of a deliverable call each other in a cycle.
step "call cycles" scripts/check-cycles.py build/asan

if command -v clang++ >/dev/null; then
  fuzz_build() {
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DROAVEL_FUZZ=ON -DROAVEL_TESTS=OFF -DROAVEL_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$jobs" --target tree_fuzz
  }
  step "fuzz build" fuzz_build
  step "fuzz runs" scripts/run-fuzz.sh build/fuzz "$jobs"
fi

# The platform, kit and core tests under ThreadSanitizer.
step "thread checker (build and tests)" env JOBS="$jobs" scripts/tsan.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each test program runs in shards side by side; `ctest` in build/asan runs
# one test on its own (`ctest -R Name`).
step tests scripts/run-tests.sh build/asan "$jobs"
echo "test command: $((SECONDS - started)) s"
