#!/usr/bin/env bash
# Read time and peak memory of the ParaView reader per rank, on 1, 2 and 4
# ranks (mpirun, pvbatch --symmetric), against one quenmark-snapshot
# process on the same file. Expects a release tree built with the plugin
# (tools/build.sh where ParaView is installed). Grids are written with
# quenmark-gen into build/release/bench/paraview/ and kept there.
#
#   bench/paraview_read.sh [SIZE...]    SIZE as quenmark-gen takes it, "HEX 100 100 100"
#                                       (default: the 10^6-cell grid, then a 10^7-cell one)
#   RUNS=3 bench/paraview_read.sh       every measurement 3 times (default 1), for a
#                                       machine busy with other work: take the fastest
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
mpi=(mpirun --oversubscribe --bind-to none)
if [[ $(id -u) -eq 0 ]]; then
  mpi+=(--allow-run-as-root)
fi

# Peak resident memory of a child, in MB, after running it.
peak_of() {
  python3 -c 'import resource, subprocess, sys
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
print("peak %.0f MB" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0))
sys.exit(status)' "$@"
}

echo "machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GB"
for size in "${sizes[@]}"; do
  read -r -a grid <<<"$size"
  model=$work/$(tr ' ' _ <<<"$size").model
  [[ -f $model ]] || "$bin/quenmark-gen" "${grid[@]}" "$model"
  echo
  echo "== $size: $(du -h "$model" | cut -f1)"
  for ((run = 1; run <= ${RUNS:-1}; ++run)); do
    echo "quenmark-snapshot: $(peak_of "$bin/quenmark-snapshot" "$model" "$work/snapshot.png" \
      --timings 2>&1 | tr '\n' ' ')"
  done
  for ranks in 1 2 4; do
    for ((run = 1; run <= ${RUNS:-1}; ++run)); do
      out=$("${mpi[@]}" -np "$ranks" pvbatch --symmetric bench/paraview_read.py "$plugin" \
        "$model" 2>&1) || true
      grep '^rank' <<<"$out" | sort || {
        echo "$ranks ranks: no figures; the run ended with:"
        tail -n 5 <<<"$out"
      }
    done
  done
done
