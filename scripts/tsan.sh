#!/usr/bin/env bash
# Builds the core tests under ThreadSanitizer in build/tsan and runs the
# render thread tests there (1,000 render requests among them).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROAVEL_TSAN=ON -DROAVEL_BENCH=OFF >/dev/null
cmake --build build/tsan -j "${JOBS:-4}" --target core_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/bin/core_tests --gtest_filter='RenderThreadStress.*:RenderTest.*:ViewRegistry.*'
