#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
exec build/release/bin/quenmark "${1:-examples/cantilever.model}"
