#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short, fixed number of runs.
# Run one longer by hand with, for example,
#   build/fuzz/bin/package_fuzz -max_total_time=600 -max_len=4096
set -euo pipefail
dir=$1
shopt -s nullglob
for target in "$dir"/bin/*_fuzz; do
  name=$(basename "$target")
  runs=${FUZZ_RUNS:-2000}
  # A whole package opened and drawn per input runs about 13 times a
  # second; 300 runs reach the damaged style members and records.
  [[ $name == package_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=300
  # A package written and searched by a fresh engine runs about 55 times a
  # second.
  [[ $name == search_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=500
  # A damaged routing network opened, every region loaded, the matrices
  # read or computed and four routes planned runs about 3 to 4 times a second.
  [[ $name == route_net_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=80
  # Damaged camera tables of both forms are loaded and checked at a few
  # positions, about 18 inputs a second.
  [[ $name == camera_table_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=500
  # The cross-map readers write a package (or the neighbour file) and start
  # an engine per input, about 60 to 80 inputs a second.
  [[ $name == province_costs_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=300
  [[ $name == map_tables_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=300
  [[ $name == neighbour_file_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=500
  # "MapList.Dat" of 4,100 places written and searched by every kind, about
  # 50 inputs a second.
  [[ $name == maplist_fuzz && -z ${FUZZ_RUNS:-} ]] && runs=300
  echo "fuzz: $name ($runs runs)"
  "$target" -runs="$runs" -seed=1 -max_len=65536 -artifact_prefix="$dir/" >/dev/null 2>"$dir/$name.log" \
    || { cat "$dir/$name.log"; exit 1; }
done
