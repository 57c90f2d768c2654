#!/usr/bin/env bash
# Builds the fuzzers in build/fuzz (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs one of them. Any finding ends it with a
# non-zero status and leaves the input in build/fuzz/artifacts/.
#
#   tools/fuzz.sh [SECONDS] [LIBFUZZER FLAGS...]     (default 60 seconds, seed 1)
#
# QUENMARK_FUZZ_TARGET picks the fuzzer:
#   fuzz_model     (default) model files, from the seed corpus and the
#                  regression inputs: loading, checks and the whole scene;
#   fuzz_topology  one element array from raw bytes, its topology against a
#                  plain reference.
# New inputs go to $QUENMARK_FUZZ_WORK (default build/fuzz/work-TARGET), never
# into the corpus folders. Every input that ever failed belongs in
# tests/fuzz/regressions/ as a .model file, where the normal test suite runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
target=${QUENMARK_FUZZ_TARGET:-fuzz_model}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "$target"

work=${QUENMARK_FUZZ_WORK:-build/fuzz/work-$target}
mkdir -p "$work" build/fuzz/artifacts

case $target in
  fuzz_model)
    inputs=(-max_len=4096 -dict=tests/fuzz/model.dict "$work" tests/fuzz/corpus tests/fuzz/regressions)
    ;;
  fuzz_topology)
    inputs=(-max_len=1700 "$work")
    ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

# Limits: an input of at most 4 KiB that needs a single allocation above
# 64 MiB, more than 1 GiB of RSS (ASan's quarantine included) or more than
# 5 seconds is a finding; fuzz_model itself also refuses a heap peak out of
# proportion to the input.
exec "build/fuzz/tests/fuzz/$target" \
  -seed=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$@" "${inputs[@]}"
