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
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 10 display <&"$fd"
export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1
echo "model $(basename "$model"), $(stat -c %s "$model") bytes, display $DISPLAY"
"$bin/bench/quenmark-first-frame" --runs "$runs" "$bin/bin/quenmark" "$model"
