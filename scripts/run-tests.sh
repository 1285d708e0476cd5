#!/usr/bin/env bash
# Runs every test program of a build in shards: each program is cut into
# SHARDS pieces (GoogleTest's own sharding) and JOBS pieces run side by side.
# A sanitizer build's program takes most of a second just to start, so one
# process per test (as ctest runs them) spends more time starting than
# testing; a shard starts once for a few dozen tests. The longest shards
# start first (see order below). Each shard's output is
# kept in <build>/shards/<program>.<n>.log and shown when it fails; the last
# line sums the tests passed, skipped and failed.
#   [PROGRAMS="a_tests b_tests"] scripts/run-tests.sh build/asan [JOBS] [SHARDS]
# PROGRAMS names the programs to run (by default every *_tests of bin/).
# ctest in the build folder still runs one test (or a pattern) on its own.
set -euo pipefail
build=${1:?usage: scripts/run-tests.sh BUILD_DIR [JOBS] [SHARDS]}
jobs=${2:-$(nproc)}
shards=${3:-$((jobs * 4))}
build=$(cd "$build" && pwd)
logs=$build/shards
# How long each shard took the last time (program, index, shard count,
# milliseconds), kept beside the logs: the longest start first.
times=$build/shard-times.txt
rm -rf "$logs" && mkdir -p "$logs"
# The fixtures the shards of this run share (made once, read or copied by
# each test that needs them; see tests/host/western_install_test.cpp), afresh
# for each run.
export ROAVEL_SHARED_FIXTURES=$logs/fixtures

shopt -s nullglob
programs=()
if [[ -n ${PROGRAMS:-} ]]; then
  read -r -a programs <<<"$PROGRAMS"
else
  for p in "$build"/bin/*_tests; do programs+=("$(basename "$p")"); done
fi
((${#programs[@]})) || { echo "no test programs in $build/bin" >&2; exit 1; }

# The tests run where ctest runs them: the build's tests folder.
run_one() {
  local build=$1 program=$2 index=$3 total=$4
  local log=$build/shards/$program.$index.log
  (cd "$build/tests" &&
    GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$index timeout 1800 "$build/bin/$program" \
      --gtest_brief=1) \
    >"$log" 2>&1 || { echo "FAILED $program shard $index"; exit 1; }
}
export -f run_one

# The shards start longest first, so that no long one starts last and runs
# on alone while the other cores wait: by the time each took the last run,
# else by its program's place in HEAVY (the heaviest programs first; their
# shards one after another, so that a program's shards run side by side
# with the lighter programs' ones).
heavy=${HEAVY:-host_tests tools_tests programs_tests core_tests shell_tests dialogs_tests}
order() {
  local rank=0 program i
  declare -A weight=()
  for program in $heavy; do weight[$program]=$((1000 - rank++)); done
  for program in "${programs[@]}"; do
    for ((i = 0; i < shards; i++)); do
      echo "${weight[$program]:-0} $build $program $i $shards"
    done
  done | awk -v times="$times" '
    BEGIN { while ((getline line < times) > 0) { split(line, f, " "); last[f[1] " " f[2] " " f[3]] = f[4] } }
    { key = $3 " " $4 " " $5
      # A shard timed before weighs its milliseconds; one not timed, its
      # program'"'"'s rank (in the millions, ahead of every timed one: a
      # program that is new or sharded anew may be heavy).
      print (key in last ? last[key] : ($1 + 1) * 1000000), $2, $3, $4, $5 }' |
    sort -s -k1,1nr | cut -d' ' -f2-
}

set +e
order | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
status=$?
set -e

# Each shard's time, for the next run's order.
for log in "$logs"/*.log; do
  name=$(basename "$log" .log)
  ms=$(grep -oE '\(([0-9]+) ms total\)$' "$log" | tail -1 | grep -oE '[0-9]+' || true)
  echo "${name%.*} ${name##*.} $shards ${ms:-0}"
done >"$times.new" && mv "$times.new" "$times"

passed=0 skipped=0 failed=0
for log in "$logs"/*.log; do
  n=$(grep -oE '^\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  s=$(grep -oE '^\[  SKIPPED \] [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  # Brief output names each failed test on a line of its own.
  f=$(grep -cE '^\[  FAILED  \] [A-Za-z_]' "$log" || true)
  passed=$((passed + ${n:-0})) skipped=$((skipped + ${s:-0})) failed=$((failed + ${f:-0}))
  if grep -qE '^\[  FAILED  \]|(ERROR|WARNING): (Address|Leak|Thread)Sanitizer|runtime error' "$log" ||
     ! grep -qE '^\[  PASSED  \]|^\[==========\]' "$log"; then
    echo "---- $(basename "$log")"
    cat "$log"
    status=1
  fi
done
# The tests skipped (outside data or a program that is absent) by name.
grep -hE '^\[  SKIPPED \] [A-Za-z]' "$logs"/*.log | sort -u || true
echo "tests: $passed passed, $skipped skipped, $failed failed"
exit "$status"
