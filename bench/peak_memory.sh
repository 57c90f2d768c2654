#!/usr/bin/env bash
# Peak resident memory of loading a model and assembling its scene, one
# process per benchmark grid (quenmark-peak-memory). Expects a built
# release tree; the grids come from the benchmark cache.
#   bench/peak_memory.sh [NAME...]     e.g. HEX/1e6; all grids by default
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/release/bench/quenmark-peak-memory
names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names < <("$program" --list)
fi
for name in "${names[@]}"; do
  "$program" "$name"
done
