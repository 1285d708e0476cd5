# Sourced by scripts/test.sh and scripts/tsan.sh: configures a check tree
# (the sanitizer tree, the ThreadSanitizer tree) with clang when it is
# installed (scripts/setup.sh installs it, for the fuzz tree too), else with
# the system's compiler. Under the sanitizers at -O0 clang takes about 60 %
# of GCC's processor time for our sources (the sanitizer tree 1,900
# processor-seconds against 3,200), and the check trees' builds are most of
# the test command's time. The optimised tree, which the benchmarks measure
# and scripts/demo.sh builds, keeps the system's compiler.
#   check_tree_configure BUILD_DIR [cmake arguments...]
check_tree_configure() {
  local dir=$1 cc cxx
  shift
  if command -v clang >/dev/null && command -v clang++ >/dev/null; then
    cc=$(command -v clang) cxx=$(command -v clang++)
  else
    cc=$(command -v cc) cxx=$(command -v c++)
  fi
  # CMake drops the options given with a change of compiler (it empties
  # the cache): a tree made by another compiler is configured afresh.
  if [[ -f $dir/CMakeCache.txt ]] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$cxx\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "$@"
}
