#!/usr/bin/env bash
# Process start to first frame and the viewer's peak resident memory at it,
# under Xvfb, on every benchmark grid (10^4, 10^5 and 10^6 cells of each
# type), for one viewer or several compared: the runs of the viewers take
# turns, so that load from other work on the machine falls on all of them
# alike. Prints, per grid and viewer, the median, least and greatest time,
# the median time per cell and the peak memory (median and greatest: the GL
# driver's share of it varies from run to run, most on few CPUs).
#
#   bench/first_frame_sizes.sh [ROUNDS] [NAME=VIEWER...]
#       5 rounds by default; the viewer of build/release alone by default
#   bench/first_frame_sizes.sh 9 before=/path/to/old/quenmark after=build/release/bin/quenmark
#   QUENMARK_SIZES_TASKSET=0,1 ...        every viewer on those CPUs only
#   QUENMARK_SIZES_GRIDS="HEX:215:215:215" ...   other grids (TYPE:NX:NY[:NZ])
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
rounds=${1:-5}
shift || true
viewers=("$@")
if ((${#viewers[@]} == 0)); then viewers=("quenmark=$bin/bin/quenmark"); fi
grids=${QUENMARK_SIZES_GRIDS:-HEX:22:22:22 HEX:46:46:46 HEX:100:100:100 TET:12:12:12 TET:26:26:26 TET:55:55:55 QUAD:100:100 QUAD:316:316 QUAD:1000:1000 TRI:71:71 TRI:224:224 TRI:707:707}
pin=()
if [[ -n ${QUENMARK_SIZES_TASKSET:-} ]]; then pin=(taskset -c "$QUENMARK_SIZES_TASKSET"); fi

source bench/xvfb_session.sh
start_xvfb 1024x768x24
echo "display $DISPLAY, $(nproc) CPUs${pin:+, pinned to ${QUENMARK_SIZES_TASKSET}}, $rounds rounds"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %-8s %10s %10s %10s %12s %15s %6s\n' grid viewer "median ms" "min ms" "max ms" "ns per cell" "peak MB median" "max"

for spec in $grids; do
  IFS=: read -r type nx ny nz <<<"$spec"
  name=${type}_${nx}x${ny}${nz:+x$nz}
  model=$work/$name.model
  "$bin/bin/quenmark-gen" "$type" "$nx" "$ny" ${nz:+"$nz"} "$model"
  per=1
  case $type in TET) per=6 ;; TRI) per=2 ;; esac
  cells=$((nx * ny * ${nz:-1} * per))
  : >"$work/runs"
  for ((r = 0; r < rounds; ++r)); do
    for viewer in "${viewers[@]}"; do
      line=$("${pin[@]}" "$bin/bench/quenmark-first-frame" --runs 1 "${viewer#*=}" "$model" | sed -n 1p)
      echo "${viewer%%=*} $line" >>"$work/runs"
    done
  done
  python3 - "$work/runs" "$name" "$cells" <<'EOF'
import re, statistics, sys
runs, name, cells = {}, sys.argv[2], int(sys.argv[3])
for line in open(sys.argv[1]):
    m = re.match(r"(\S+) run \d+: first frame after (\d+) ms, viewer peak resident memory ([\d.]+) MB", line)
    if m:
        runs.setdefault(m[1], []).append((int(m[2]), float(m[3])))
for viewer, values in runs.items():
    ms = sorted(t for t, _ in values)
    peaks = [p for _, p in values]
    median = statistics.median(ms)
    print(f"{name:18s} {viewer:8s} {median:10.0f} {ms[0]:10d} {ms[-1]:10d} {median * 1e6 / cells:12.0f} "
          f"{statistics.median(peaks):15.1f} {max(peaks):6.1f}")
EOF
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
