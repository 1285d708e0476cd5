#!/usr/bin/env bash
# Builds the test programs marked for the ThreadSanitizer tree (the
# platform's, the kit's, the core's and the shell's: every test where threads
# meet, the window system's cross-thread messages and the virtual clock, the
# render thread with its 1,000 render requests, the busy words, the map
# table, the navigator, and the shell started and ended on the real core with
# its worker and voice threads, and every other one beside them, so that no
# shared word is left unwatched) in build/tsan, and runs all their tests in shards side by
# side as the test command runs the sanitizer tree's. Each shard's output
# goes to build/tsan/shards/ and is shown when it fails.
#   JOBS=N scripts/tsan.sh          (all cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# With clang where it is installed, as the sanitizer tree (scripts/check-tree.sh).
source scripts/check-tree.sh
check_tree_configure build/tsan -fsanitize=thread -DCMAKE_BUILD_TYPE=Debug -DROAVEL_TSAN=ON -DROAVEL_BENCH=OFF >/dev/null
start=$SECONDS
cmake --build build/tsan -j "$jobs" --target tree_tsan
echo "tsan: built in $((SECONDS - start)) s"
start=$SECONDS
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# A program starts more slowly under ThreadSanitizer: as many shards a
# program as jobs (the sanitizer tree runs four times as many).
PROGRAMS=$(tr '\n' ' ' <build/tsan/tree_tsan.txt) scripts/run-tests.sh build/tsan "$jobs" "$jobs"
echo "tsan: tests ran in $((SECONDS - start)) s"
