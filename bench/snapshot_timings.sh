#!/usr/bin/env bash
# Times whole quenmark-snapshot runs, split into load, scene, context,
# render and write (its --timings line), on the bundled example and on a
# generated HEX grid of 100 x 100 x 100 cells. Expects a built release tree.
#   bench/snapshot_timings.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bin/quenmark-gen" HEX 100 100 100 "$work/hex1m.model"
for model in examples/cantilever.model "$work/hex1m.model"; do
  echo "== $(basename "$model")"
  for ((i = 0; i < runs; ++i)); do
    "$bin/bin/quenmark-snapshot" "$model" "$work/out.png" --timings 2>&1 >/dev/null
  done
done
