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
work=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z $model ]]; then
  model=$work/hex1m.model
  "$bin/bin/quenmark-gen" HEX 100 100 100 "$model"
fi
# Xvfb picks a free display and writes its number to the pipe.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <&"$fd"
export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1
echo "model $(basename "$model"), $(stat -c %s "$model") bytes, display $DISPLAY, $(nproc) cores"
for ((run = 1; run <= runs; run++)); do
  echo "run $run:"
  "$bin/bench/quenmark-view-drag" --seconds "$seconds" --view "$view" "$bin/bin/quenmark-view" \
    "$model"
done
