#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short, fixed number of runs.
# Run one longer by hand with, for example,
#   build/fuzz/bin/package_fuzz -max_total_time=600 -max_len=4096
set -euo pipefail
dir=$1
runs=${FUZZ_RUNS:-2000}
shopt -s nullglob
for target in "$dir"/bin/*_fuzz; do
  name=$(basename "$target")
  echo "fuzz: $name ($runs runs)"
  "$target" -runs="$runs" -seed=1 -max_len=65536 -artifact_prefix="$dir/" >/dev/null 2>"$dir/$name.log" \
    || { cat "$dir/$name.log"; exit 1; }
done
