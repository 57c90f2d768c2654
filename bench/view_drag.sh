#!/usr/bin/env bash
# How quenmark-view answers a drag on the 100 x 100 x 100 HEX grid (or the
# given model), under Xvfb with Mesa's software renderer: the frames per
# second while the left button turns the model, and the full frame after the
# release against the first frame. Expects a built release tree.
#   bench/view_drag.sh [RUNS] [MODEL] [SECONDS] [VIEW]   (VIEW: the starting --view, +z)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
runs=${1:-3}
model=${2:-}
seconds=${3:-4}
view=${4:-+z}
source bench/xvfb_session.sh
if [[ -z $model ]]; then
  model=$work/hex1m.model
  "$bin/bin/quenmark-gen" HEX 100 100 100 "$model"
fi
start_xvfb 1280x1024x24 -noreset
echo "model $(basename "$model"), $(stat -c %s "$model") bytes, display $DISPLAY, $(nproc) cores"
for ((run = 1; run <= runs; run++)); do
  echo "run $run:"
  "$bin/bench/quenmark-view-drag" --seconds "$seconds" --view "$view" "$bin/bin/quenmark-view" \
    "$model"
done
