#!/usr/bin/env bash
# Installs what the viewer needs and is missing, builds quenmark alone (no
# tests, benchmarks, snapshot, import or ParaView plugin, so no probe for
# ParaView either) in build/viewer (the preset viewer), and opens it on the
# bundled example, or on the model file given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh viewer
cmake --preset viewer >/dev/null
cmake --build --preset viewer -j "$(nproc)"
exec build/viewer/bin/quenmark "${1:-examples/cantilever.model}"
