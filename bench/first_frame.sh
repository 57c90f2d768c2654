#!/usr/bin/env bash
# Process start to first frame of the viewer on the 100 x 100 x 100 HEX grid
# (or the given model), under Xvfb with Mesa's software renderer. Expects a
# built release tree.
#   bench/first_frame.sh [RUNS] [MODEL]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
runs=${1:-3}
model=${2:-}
source bench/xvfb_session.sh
if [[ -z $model ]]; then
  model=$work/hex1m.model
  "$bin/bin/quenmark-gen" HEX 100 100 100 "$model"
fi
start_xvfb 1024x768x24
echo "model $(basename "$model"), $(stat -c %s "$model") bytes, display $DISPLAY"
"$bin/bench/quenmark-first-frame" --runs "$runs" "$bin/bin/quenmark" "$model"
