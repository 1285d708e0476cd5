#!/usr/bin/env bash
# Checks the #include lines, installs what is missing, builds under
# AddressSanitizer and UndefinedBehaviorSanitizer (with clang where it is
# installed: scripts/check-tree.sh) and runs every test; beside
# the tests, at a lower priority, it checks that no object files call each
# other in a cycle, runs the fuzz targets briefly and every platform, kit
# and core test under ThreadSanitizer. Each check tree builds only what its step runs (the fuzz
# tree its targets, the ThreadSanitizer tree its test programs: see
# roavel_tree in cmake/Roavel.cmake); compiles go through ccache when it is
# installed. Each step prints how long it took.
#   JOBS=N scripts/test.sh          (all cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# Work trees of one checkout share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

# The processor time, in seconds, of the children this shell (or the
# subshell the checks run in) has waited for (the kernel's count in clock
# ticks).
ticks=$(getconf CLK_TCK)
children_cpu() {
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%d", ($14 + $15) / t }' "/proc/$1/stat"
}

started=$SECONDS
step() {
  local name=$1 start=$SECONDS cpu status=0 self=$BASHPID
  cpu=$(children_cpu "$self")
  shift
  "$@" || status=$?
  echo "step: $name $((SECONDS - start)) s, processor $(($(children_cpu "$self") - cpu)) s" \
       "(load $(cut -d' ' -f1-3 /proc/loadavg))"
  return "$status"
}

# Includes point downward only (the core's wings, kit, platform) and never
# across deliverables.
step includes scripts/check-includes.sh
step setup scripts/setup.sh

# The sanitizer tree and the ThreadSanitizer tree compile with clang where
# it is installed (scripts/check-tree.sh says why).
source scripts/check-tree.sh
asan_build() {
  check_tree_configure build/asan -fsanitize=address,undefined -DCMAKE_BUILD_TYPE=Debug -DROAVEL_SANITIZE=ON -DROAVEL_BENCH=OFF >/dev/null &&
    cmake --build build/asan -j "$jobs"
}
step "sanitizer build" asan_build

# The checks beside the tests: no two object files of a deliverable call
# each other in a cycle, the fuzz targets run briefly, and the platform,
# kit and core tests run under ThreadSanitizer. They go on side by side
# with the sanitizer tree's tests, on the cores those leave idle: many of
# the tests wait on other programs, a display or the real clock, and the
# checks run under the scheduler's idle policy (SCHED_IDLE, inherited by
# every program they start), which gives them a core only when nothing else
# wants it, so that the tests paced by the real clock (the desktop window's,
# the serial line's) run as on a machine of their own. Their output is kept
# in build/checks.log and shown, with their steps' times, once they are done.
checks() {
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
  # The call cycles read the sanitizer tree's objects only: they go beside
  # the two check trees' builds, not before them (on the idle policy while
  # the tests took every core, they once held the thread checker back
  # 405 s for 151 processor-seconds of work). Their output is kept apart and
  # shown first.
  local cycles_log=build/cycles-checks.log
  (set -e; step "call cycles" scripts/check-cycles.py build/asan) >"$cycles_log" 2>&1 &
  local cycles_pid=$!
  if command -v clang++ >/dev/null; then
    fuzz_build() {
      CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DROAVEL_FUZZ=ON -DROAVEL_TESTS=OFF -DROAVEL_BENCH=OFF >/dev/null &&
        cmake --build build/fuzz -j "$jobs" --target tree_fuzz
    }
    # The fuzz tree and the ThreadSanitizer tree go side by side, each
    # taking the cores the other leaves (one waits on its links and its
    # shards' starts while the other compiles): one after the other, their
    # two builds alone outlasted the sanitizer tree's tests. The fuzz
    # chain's output is kept apart and shown after the thread checker's.
    fuzz_log=build/fuzz-checks.log
    (set -e; step "fuzz build" fuzz_build; step "fuzz runs" scripts/run-fuzz.sh build/fuzz "$jobs") \
      >"$fuzz_log" 2>&1 &
    fuzz_pid=$!
  fi
  # The platform, kit and core tests under ThreadSanitizer.
  local tsan_status=0 fuzz_status=0 cycles_status=0
  step "thread checker (build and tests)" env JOBS="$jobs" scripts/tsan.sh || tsan_status=$?
  wait "$cycles_pid" || cycles_status=$?
  cat "$cycles_log"
  ((cycles_status == 0)) || echo "the call cycles check failed (above; $cycles_log)"
  if [[ -n ${fuzz_pid:-} ]]; then
    wait "$fuzz_pid" || fuzz_status=$?
    cat "$fuzz_log"
    ((fuzz_status == 0)) || echo "the fuzz build or runs failed (above; $fuzz_log)"
  fi
  ((tsan_status == 0 && fuzz_status == 0 && cycles_status == 0))
}
checks_log=build/checks.log
# In a process group of their own (job control on for the start), so that
# an interrupted run ends them all.
set -m
(set -e; checks) >"$checks_log" 2>&1 &
checks_pid=$!
set +m
trap 'kill -- -"$checks_pid" 2>/dev/null; exit 130' INT TERM

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each test program runs in shards side by side; `ctest` in build/asan runs
# one test on its own (`ctest -R Name`).
status=0
step tests scripts/run-tests.sh build/asan "$jobs" || status=$?
# The platform's desktop window needs a display, which the shards have not:
# its tests run under a virtual X display of their own (they skip without
# one, so they would otherwise never run here).
window_tests() {
  (cd build/asan/tests &&
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s "-screen 0 640x480x24" \
      ../bin/platform_tests --gtest_filter='ScreenWindow.*' --gtest_brief=1) >build/asan/window-tests.log 2>&1 ||
    { cat build/asan/window-tests.log; return 1; }
  tail -n 3 build/asan/window-tests.log
  # A skip here would be a window test that never ran.
  ! grep -q '^\[  SKIPPED \]' build/asan/window-tests.log || { echo "a desktop window test skipped under Xvfb"; return 1; }
}
step window-tests window_tests || status=$?

# The tests done, the checks still going take the cores as any program
# does: back to the normal policy, every process of theirs (the programs
# they start from now on inherit it).
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
for pid in "$checks_pid" $(descendants "$checks_pid"); do
  chrt --other -p 0 "$pid" >/dev/null 2>&1 || renice -n 0 -p "$pid" >/dev/null 2>&1 || true
done

checks_status=0
wait "$checks_pid" || checks_status=$?
trap - INT TERM
cat "$checks_log"
((checks_status == 0)) || echo "the checks beside the tests failed (above; build/checks.log)"
echo "test command: $((SECONDS - started)) s"
((status == 0 && checks_status == 0))
