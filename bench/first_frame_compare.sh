#!/usr/bin/env bash
# Process start to first frame under Xvfb (Mesa's llvmpipe), timed by
# hyperfine, on the 100 x 100 x 100 HEX grid and the TET grid of 6 x 55^3
# cells: the viewer against the floor (quenmark-floor drawing the viewer's
# prepared arrays, mapped from a file written beforehand) and, where it was
# built (-DQUENMARK_BENCH_VTK=ON), the VTK program of the same picture.
# Every command is quenmark-first-frame --once, which ends at the frame.
#
#   bench/first_frame_compare.sh [RUNS]              10 runs by default
#   QUENMARK_BEFORE=path/to/quenmark bench/first_frame_compare.sh
#       adds another viewer (an older build, say) to the same runs
#   QUENMARK_COMPARE_BIN=build/other bench/first_frame_compare.sh
#       the build tree to take the programs from (default build/release)
#   QUENMARK_COMPARE_GRIDS="HEX:20:20:20 QUAD:300:300" ...
#       other grids (TYPE:NX:NY:NZ, or TYPE:NX:NY for QUAD and TRI)
#   QUENMARK_COMPARE_TASKSET=0,1 ...  every command on those CPUs only
#
# The results (hyperfine's tables, a JSON file per grid) stay in
# $QUENMARK_COMPARE_OUT, by default build/release/bench/results/first-frame.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${QUENMARK_COMPARE_BIN:-build/release}
runs=${1:-10}
grids=${QUENMARK_COMPARE_GRIDS:-HEX:100:100:100 TET:55:55:55}
out=${QUENMARK_COMPARE_OUT:-$bin/bench/results/first-frame}
frame=$bin/bench/quenmark-first-frame
vtk=$bin/bench/vtk/quenmark-vtk-view
command -v hyperfine >/dev/null || { echo "hyperfine is missing (tools/install-deps.sh test)" >&2; exit 1; }
for program in "$frame" "$bin/bin/quenmark" "$bin/bin/quenmark-gen" "$bin/bench/quenmark-floor"; do
  [[ -x $program ]] || { echo "$program is missing: bash tools/build.sh" >&2; exit 1; }
done
pin=()
if [[ -n ${QUENMARK_COMPARE_TASKSET:-} ]]; then
  pin=(taskset -c "$QUENMARK_COMPARE_TASKSET")
fi

source bench/xvfb_session.sh
mkdir -p "$out"

start_xvfb 1024x768x24
echo "display $DISPLAY, $(nproc) CPUs${pin:+, pinned to ${QUENMARK_COMPARE_TASKSET}}, $runs runs each"

for spec in $grids; do
  IFS=: read -r type nx ny nz <<<"$spec"
  name=${type}_${nx}x${ny}${nz:+x$nz}
  model=$work/$name.model
  arrays=$work/$name.arrays
  "$bin/bin/quenmark-gen" "$type" "$nx" "$ny" ${nz:+"$nz"} "$model"
  "$bin/bench/quenmark-floor" --prepare "$model" "$arrays" >/dev/null
  echo "== $name: $(stat -c %s "$model") bytes"
  commands=(-n quenmark "${pin[*]} $frame --once $bin/bin/quenmark $model"
            -n floor "${pin[*]} $frame --once $bin/bench/quenmark-floor $arrays")
  if [[ -n ${QUENMARK_BEFORE:-} ]]; then
    commands+=(-n before "${pin[*]} $frame --once $QUENMARK_BEFORE $model")
  fi
  if [[ -x $vtk ]]; then
    commands+=(-n vtk "${pin[*]} $frame --once $vtk $model")
  fi
  # The pause lets the system take the memory of the viewer just killed
  # back before the next run starts.
  hyperfine --warmup 1 --runs "$runs" --prepare 'sleep 1' --style basic \
    --export-json "$out/$name.json" --export-markdown "$out/$name.md" "${commands[@]}"
  # the medians and their ratios to the viewer's
  python3 - "$out/$name.json" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours = results["quenmark"]["median"]
for name, r in results.items():
    print(f"  {name:9s} median {r['median']:.3f} s  min {r['min']:.3f} s  "
          f"{r['median'] / ours:.2f} x quenmark")
EOF
done
