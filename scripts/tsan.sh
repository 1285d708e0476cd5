#!/usr/bin/env bash
# Builds the platform, kit, core and shell tests under ThreadSanitizer in
# build/tsan and runs all of them: every test where threads meet (the
# window system's cross-thread messages and the virtual clock, the render
# thread with its 1,000 render requests, the busy words, the map table, the
# navigator, and the shell started and ended on the real core with its
# worker and voice threads) and every other one beside them, so that no
# shared word is left unwatched. The programs run side by side; each one's
# output goes to build/tsan/<program>.log and is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROAVEL_TSAN=ON -DROAVEL_BENCH=OFF >/dev/null
programs=(platform_tests kit_tests core_tests shell_tests)
cmake --build build/tsan -j "${JOBS:-4}" --target "${programs[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
declare -A pids
for p in "${programs[@]}"; do
  build/tsan/bin/"$p" --gtest_brief=1 >"build/tsan/$p.log" 2>&1 &
  pids[$p]=$!
done
status=0
for p in "${programs[@]}"; do
  if wait "${pids[$p]}"; then
    echo "tsan: $p clean ($(grep -E '^\[  PASSED  \]' "build/tsan/$p.log" | head -n 1))"
  else
    echo "tsan: $p failed"
    cat "build/tsan/$p.log"
    status=1
  fi
done
exit "$status"
