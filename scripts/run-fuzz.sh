#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short, fixed number of runs.
set -euo pipefail
dir=$1
runs=${FUZZ_RUNS:-2000}
shopt -s nullglob
for target in "$dir"/bin/*_fuzz; do
  echo "fuzz: $(basename "$target") ($runs runs)"
  "$target" -runs="$runs" -seed=1 -max_len=65536 -artifact_prefix="$dir/" >/dev/null 2>"$dir/$(basename "$target").log" \
    || { cat "$dir/$(basename "$target").log"; exit 1; }
done
