#!/usr/bin/env bash
# How quenmark-view answers a drag on the 100 x 100 x 100 HEX grid (or the
# given model), under Xvfb with Mesa's software renderer: the frames per
# second while the left button turns the model, and the full frame after the
# release against the first frame. Expects a built release tree.
#   bench/view_drag.sh [RUNS] [MODEL] [SECONDS] [VIEW] [OPTION...]
#   (VIEW: the starting --view, +z; OPTIONs go to quenmark-view, such as
#   --light or --edges surface). QUENMARK_DRAG_PLANE=k (the clip) or K (the
#   slice): the plane moved with PageUp and PageDown instead of the drag.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
runs=${1:-3}
model=${2:-}
seconds=${3:-4}
view=${4:-+z}
shift $(($# < 4 ? $# : 4))
plane=${QUENMARK_DRAG_PLANE:-}
source bench/xvfb_session.sh
if [[ -z $model ]]; then
  model=$work/hex1m.model
  "$bin/bin/quenmark-gen" HEX 100 100 100 "$model"
fi
start_xvfb 1280x1024x24 -noreset
echo "model $(basename "$model"), $(stat -c %s "$model") bytes, display $DISPLAY, $(nproc) cores," \
  "viewer options: ${*:-none}${plane:+, plane moved with PageUp and PageDown after $plane}"
for ((run = 1; run <= runs; run++)); do
  echo "run $run (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  "$bin/bench/quenmark-view-drag" --seconds "$seconds" --view "$view" ${plane:+--plane "$plane"} \
    "$bin/bin/quenmark-view" "$model" "$@"
done
