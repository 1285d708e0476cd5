#!/usr/bin/env bash
# Builds the platform and core tests under ThreadSanitizer in build/tsan and
# runs the ones where threads meet: the window system's cross-thread
# messages and the virtual clock, the render thread tests (1,000 render
# requests among them), and the navigator: its worker on the virtual clock,
# the navigation word, the pending view request, track loads waiting for the
# word, its start, and the core bound by file name running and stopping it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROAVEL_TSAN=ON -DROAVEL_BENCH=OFF >/dev/null
cmake --build build/tsan -j "${JOBS:-4}" --target platform_tests core_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build/tsan/bin/platform_tests --gtest_filter='Messages.*:VirtualClock.*:Input.*:Paint.*:Windows.*:SystemTime.*'
build/tsan/bin/core_tests --gtest_filter='RenderThreadStress.*:RenderTest.*:ViewRegistry.*:Worker.*:NavBusy.*:ViewRequest.*:Tracks.*:Start.*:LoadByName.*:BaseApiExit.*'
