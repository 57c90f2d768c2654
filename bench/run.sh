#!/usr/bin/env bash
# Builds the release tree, regenerates the benchmark meshes and runs every
# benchmark program (build/release/bench/bench_*), printing the results and
# keeping a copy in build/release/bench/results/.
#   bench/run.sh                          everything
#   bench/run.sh --benchmark_filter=HEX   flags go to every program
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
bin=build/release/bench
export QUENMARK_BENCH_CACHE="${QUENMARK_BENCH_CACHE:-$PWD/$bin/cache-full}"
# The programs write the model files they need into the cache on first use.
rm -rf "$QUENMARK_BENCH_CACHE"
mkdir -p "$QUENMARK_BENCH_CACHE" "$bin/results"
for program in "$bin"/bench_*; do
  [[ -f $program && -x $program ]] || continue
  name=$(basename "$program")
  echo "=== $name"
  "$program" "$@" 2>&1 | tee "$bin/results/$name.txt"
done
for script in bench/first_frame.sh bench/peak_memory.sh bench/view_drag.sh; do
  if [[ -x $script ]]; then
    echo "=== $(basename "$script")"
    "$script" 2>&1 | tee "$bin/results/$(basename "$script" .sh).txt"
  fi
done
