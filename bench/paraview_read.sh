#!/usr/bin/env bash
# Read time, peak memory and bytes read of the ParaView reader per rank, on
# 1, 2, 4 and 8 ranks (mpirun, pvbatch --symmetric), with one thread a rank,
# with the default (the host's cores shared among its ranks) and with every
# thread on every rank, beside ParaView's own formats of the same mesh in
# the same runs (a .pvtu of 8 pieces and a single .vtu, both written by
# ParaView from the model file) and one quenmark-snapshot process. Expects a
# release tree built with the plugin (tools/build.sh where ParaView is
# installed). The files are written into build/release/bench/paraview/ and
# kept there.
#
#   bench/paraview_read.sh [SIZE...]    SIZE as quenmark-gen takes it, "HEX 100 100 100"
#                                       (default: the 10^6-cell grid, then a 10^7-cell one)
#   RUNS=3 bench/paraview_read.sh       every measurement 3 times (default 1), for a
#                                       machine busy with other work: take the fastest
#   RANKS="8" FORMATS=model bench/paraview_read.sh "HEX 500 500 400"
#                                       some rank counts, the model file alone
#
# Each reading prints every rank's line (bench/paraview_read.py); after the
# runs of a size, a table: per reader and rank count the fastest run (the
# time of its slowest rank), the largest peak and the largest read of a
# rank, the load average before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/bin
plugin=build/release/lib/paraview-plugins/QuenmarkReader/QuenmarkReader.so
[[ -f $plugin ]] || {
  echo "no plugin at $plugin: build with QUENMARK_BUILD_PARAVIEW=ON" >&2
  exit 1
}
work=build/release/bench/paraview
mkdir -p "$work"
sizes=("$@")
if ((${#sizes[@]} == 0)); then
  sizes=("HEX 100 100 100" "HEX 200 200 250")
fi
read -r -a rank_counts <<<"${RANKS:-1 2 4 8}"
read -r -a formats <<<"${FORMATS:-model pvtu vtu}"
mpi=(mpirun --oversubscribe --bind-to none)
if [[ $(id -u) -eq 0 ]]; then
  mpi+=(--allow-run-as-root)
fi
# ParaView keeps its settings in the home folder: not the user's.
export HOME="$work/home"
mkdir -p "$HOME"

# Peak resident memory of a child, in MB, after running it.
peak_of() {
  python3 -c 'import resource, subprocess, sys
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
print("peak %.0f MB" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0))
sys.exit(status)' "$@"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One reading of file on ranks processes with threads threads each ("" for
# the reader's default), each rank's line labelled.
read_on() {
  local label=$1 ranks=$2 file=$3 threads=$4
  local lines out threads_of=()
  [[ -z $threads ]] || threads_of=(-x "QUENMARK_NUM_THREADS=$threads")
  lines=$(mktemp -d)
  out=$(env -u QUENMARK_NUM_THREADS "${mpi[@]}" "${threads_of[@]}" -np "$ranks" \
    pvbatch --symmetric bench/paraview_read.py "$plugin" "$file" "$lines" 2>&1) || true
  if compgen -G "$lines/rank*.txt" >/dev/null; then
    for ((r = 0; r < ranks; ++r)); do
      sed "s/^/$label $ranks ranks: /" "$lines/rank$r.txt" 2>/dev/null ||
        echo "$label $ranks ranks: rank $r gave no figures"
    done
  else
    echo "$label $ranks ranks: no figures; the run ended with:"
    tail -n 5 <<<"$out"
  fi
  rm -rf "$lines"
}

echo "machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GB"
for size in "${sizes[@]}"; do
  read -r -a grid <<<"$size"
  base=$work/$(tr ' ' _ <<<"$size")
  model=$base.model
  [[ -f $model ]] || "$bin/quenmark-gen" "${grid[@]}" "$model"
  for format in "${formats[@]}"; do
    case $format in
    vtu) [[ -f $base.vtu ]] || pvbatch bench/paraview_write.py "$plugin" "$model" "$base.vtu" >/dev/null 2>&1 ;;
    pvtu) [[ -f $base.pvtu ]] || "${mpi[@]}" -np 8 pvbatch --symmetric bench/paraview_write.py \
      "$plugin" "$model" "$base.pvtu" >/dev/null 2>&1 ;;
    esac
  done
  echo
  echo "== $size: model $(du -h "$model" | cut -f1), $(stat -c %s "$model") bytes"
  echo "load average before: $(load)"
  log=$(mktemp)
  for ((run = 1; run <= ${RUNS:-1}; ++run)); do
    if [[ " ${formats[*]} " == *" model "* && -z ${RANKS:-} ]]; then
      echo "quenmark-snapshot: $(peak_of "$bin/quenmark-snapshot" "$model" "$work/snapshot.png" \
        --timings 2>&1 | tr '\n' ' ')"
    fi
    for ranks in "${rank_counts[@]}"; do
      for format in "${formats[@]}"; do
        case $format in
        model)
          read_on "model-1-thread" "$ranks" "$model" 1
          read_on "model-default" "$ranks" "$model" ""
          read_on "model-all-threads" "$ranks" "$model" "$(nproc)"
          ;;
        *) read_on "$format" "$ranks" "$base.$format" "" ;;
        esac
      done | tee -a "$log"
    done
  done
  echo "load average after: $(load)"
  python3 - "$log" "$(stat -c %s "$model")" <<'PY'
import collections, re, sys
runs = collections.defaultdict(list)  # (reader, ranks) -> [per run: [per rank]]
line = re.compile(r'^(\S+) (\d+) ranks: rank (\d+) of \d+: information ([\d.]+) s, data ([\d.]+) s, '
                  r'read ([\d.]+) s; .*peak (\d+) MB \((\d+) MB before reading\); read (\d+) MB')
for text in open(sys.argv[1]):
    m = line.match(text)
    if not m:
        continue
    key = (m.group(1), int(m.group(2)))
    rank = int(m.group(3))
    if rank == 0:
        runs[key].append([])
    runs[key][-1].append((float(m.group(6)), int(m.group(7)), int(m.group(8)), int(m.group(9))))
size_mb = int(sys.argv[2]) / 1e6
print('| reader | ranks | read (slowest rank, fastest run) | peak per rank (above pvbatch) | read per rank, of the model file |')
print('|---|---|---|---|---|')
for (reader, ranks), per_run in sorted(runs.items()):
    whole = [r for r in per_run if len(r) == ranks]
    if not whole:
        continue
    times = [max(t for t, _, _, _ in r) for r in whole]
    best = whole[times.index(min(times))]
    peak = max(p for _, p, _, _ in best)
    above = max(p - b for _, p, b, _ in best)
    read = max(m for _, _, _, m in best)
    print('| %s | %d | %.2f s (%s) | %d MB (%d) | %d MB, %.2f |'
          % (reader, ranks, min(times), ', '.join('%.2f' % t for t in times), peak, above, read,
             read / size_mb))
PY
  rm -f "$log"
done
