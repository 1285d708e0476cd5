#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short, fixed number of runs,
# JOBS targets side by side (all cores by default), the slowest first and
# the slowest few in pieces. Each target's output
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

# The longest targets' runs are cut into pieces run side by side, each from
# a seed of its own (-seed=1, 2, ...) over its own copy of the seeds: the
# same count of runs in all, in a fraction of the time. Pieces of a target
# (its runs spread over them):
pieces_of() {
  case $1 in
    # A whole map opened and searched per input, about 15 inputs a second:
    # alone it took over two minutes.
    map_open_fuzz) echo 4 ;;
    search_fuzz | maplist_fuzz | package_fuzz | point_list_fuzz) echo 2 ;;
    *) echo 1 ;;
  esac
}
# The order they start in: the slowest first, so that no long target starts
# last and runs on alone.
first=(map_open_fuzz search_fuzz maplist_fuzz package_fuzz point_list_fuzz font_fuzz panel_skin_fuzz
       camera_table_fuzz geodesy_fuzz route_net_fuzz huffman_fuzz)

run_one() {
  local dir=$1 target=$2 runs=$3 piece=$4 pieces=$5 name
  name=$(basename "$target")
  local label=$name
  ((pieces > 1)) && label="$name piece $piece of $pieces"
  # The target's seeds (whole members and patch lists over them, for the
  # targets that damage a whole member; none for the others) are its corpus.
  local corpus=$dir/corpus/$name
  ((pieces > 1)) && corpus=$dir/corpus/$name.$piece
  rm -rf "$corpus" && mkdir -p "$corpus"
  ROAVEL_FUZZ_SEEDS=$corpus "$target" -runs=0 >/dev/null 2>&1
  local seeds log=$dir/$name.log
  ((pieces > 1)) && log=$dir/$name.$piece.log
  seeds=$(ls "$corpus" | wc -l)
  if "$target" "$corpus" -runs="$runs" -seed="$piece" -max_len=65536 -artifact_prefix="$dir/" >/dev/null \
    2>"$log"; then
    echo "fuzz: $label ($runs runs, $seeds seeds)"
  else
    echo "fuzz: $label failed"
    cat "$log"
    exit 1
  fi
}
export -f run_one

ordered=()
for name in "${first[@]}"; do
  for target in "${targets[@]}"; do [[ $(basename "$target") == "$name" ]] && ordered+=("$target"); done
done
for target in "${targets[@]}"; do
  [[ " ${first[*]} " == *" $(basename "$target") "* ]] || ordered+=("$target")
done

for target in "${ordered[@]}"; do
  name=$(basename "$target")
  runs=$(runs_of "$name") pieces=$(pieces_of "$name")
  for ((piece = 1; piece <= pieces; piece++)); do
    # The runs spread over the pieces, the first ones taking what is left over.
    echo "$dir $target $((runs / pieces + (piece <= runs % pieces ? 1 : 0))) $piece $pieces"
  done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
