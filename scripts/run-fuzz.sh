#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short, fixed number of runs,
# JOBS targets side by side (all cores by default). Each target's output
# is kept in <build>/<target>.log and shown when it fails. Run one longer by
# hand with, for example,
#   build/fuzz/bin/package_fuzz -max_total_time=600 -max_len=4096
#   scripts/run-fuzz.sh BUILD_DIR [JOBS]
set -euo pipefail
dir=$(cd "${1:?usage: scripts/run-fuzz.sh BUILD_DIR [JOBS]}" && pwd)
jobs=${2:-$(nproc)}

# The targets the fuzz tree built (its list), else every one in bin/.
targets=()
if [[ -s $dir/tree_fuzz.txt ]]; then
  while read -r name; do [[ -n $name ]] && targets+=("$dir/bin/$name"); done <"$dir/tree_fuzz.txt"
else
  shopt -s nullglob
  targets=("$dir"/bin/*_fuzz)
fi
((${#targets[@]})) || { echo "no fuzz targets in $dir/bin" >&2; exit 1; }

# The runs of a target: 2,000, or fewer where one input costs much more.
runs_of() {
  [[ -n ${FUZZ_RUNS:-} ]] && { echo "$FUZZ_RUNS"; return; }
  case $1 in
    # A whole package opened and drawn per input runs about 13 times a
    # second; 300 runs reach the damaged style members and records.
    package_fuzz) echo 300 ;;
    # A package written and searched by a fresh engine runs about 55 times a
    # second.
    search_fuzz) echo 500 ;;
    # A damaged routing network opened, every region loaded, the matrices
    # read or computed and four routes planned runs about 3 to 4 times a
    # second.
    route_net_fuzz) echo 80 ;;
    # Damaged camera tables of both forms are loaded and checked at a few
    # positions, about 18 inputs a second.
    camera_table_fuzz) echo 500 ;;
    # The cross-map readers write a package (or the neighbour file) and
    # start an engine per input, about 60 to 80 inputs a second.
    province_costs_fuzz | map_tables_fuzz) echo 300 ;;
    neighbour_file_fuzz) echo 500 ;;
    # "MapList.Dat" of 4,100 places written and searched by every kind, about
    # 50 inputs a second.
    maplist_fuzz) echo 300 ;;
    *) echo 2000 ;;
  esac
}

run_one() {
  local dir=$1 target=$2 runs=$3 name
  name=$(basename "$target")
  # The target's seeds (whole members and patch lists over them, for the
  # targets that damage a whole member; none for the others) are its corpus.
  local corpus=$dir/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  ROAVEL_FUZZ_SEEDS=$corpus "$target" -runs=0 >/dev/null 2>&1
  local seeds
  seeds=$(ls "$corpus" | wc -l)
  if "$target" "$corpus" -runs="$runs" -seed=1 -max_len=65536 -artifact_prefix="$dir/" >/dev/null \
    2>"$dir/$name.log"; then
    echo "fuzz: $name ($runs runs, $seeds seeds)"
  else
    echo "fuzz: $name failed"
    cat "$dir/$name.log"
    exit 1
  fi
}
export -f run_one

for target in "${targets[@]}"; do
  echo "$dir $target $(runs_of "$(basename "$target")")"
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
