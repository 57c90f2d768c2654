#!/usr/bin/env bash
# Installs what the viewer needs and is missing, builds quenmark alone (no
# tests, benchmarks, snapshot, import or ParaView plugin, so no probe for
# ParaView either) in build/viewer, and opens it on the bundled example, or
# on the model file given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh viewer
cmake -S . -B build/viewer -DCMAKE_BUILD_TYPE=Release -DQUENMARK_BUILD_TESTS=OFF \
  -DQUENMARK_BUILD_BENCHMARKS=OFF -DQUENMARK_BUILD_SNAPSHOT=OFF -DQUENMARK_BUILD_IMPORT=OFF \
  -DQUENMARK_BUILD_PARAVIEW=OFF \
  >/dev/null
cmake --build build/viewer -j "$(nproc)" --target quenmark
exec build/viewer/bin/quenmark "${1:-examples/cantilever.model}"
