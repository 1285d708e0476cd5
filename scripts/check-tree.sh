# Sourced by scripts/test.sh and scripts/tsan.sh: configures a check tree
# (the sanitizer tree, the ThreadSanitizer tree) with clang when it is
# installed with the sanitizer's runtime (scripts/setup.sh installs both,
# for the fuzz tree too), else with the system's compiler. Under the
# sanitizers at -O0 clang takes about 60 % of GCC's processor time for our
# sources (the sanitizer tree 1,975 processor-seconds against 3,160), and
# the check trees' builds are most of the test command's time. The
# optimised tree, which the benchmarks measure and scripts/demo.sh builds,
# keeps the system's compiler.
#   check_tree_configure BUILD_DIR SANITIZER_FLAG [cmake arguments...]
# SANITIZER_FLAG is what the tree builds with (-fsanitize=address,undefined
# or -fsanitize=thread): a program clang builds with it must link and run.
# The test programs precompile their common headers (tests/CMakeLists.txt):
# the compiler cache takes objects made with a precompiled header only when
# told that the header's defines, times and fresh files may be trusted.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

clang_builds_with() {
  local flag=$1 probe status=0
  command -v clang >/dev/null && command -v clang++ >/dev/null || return 1
  probe=$(mktemp -d)
  echo 'int main() { return 0; }' >"$probe/probe.cpp"
  clang++ "$flag" "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 && "$probe/probe" || status=1
  rm -rf "$probe"
  return "$status"
}

check_tree_configure() {
  local dir=$1 flag=$2 cc cxx
  shift 2
  if clang_builds_with "$flag"; then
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
