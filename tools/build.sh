#!/usr/bin/env bash
# Configures and builds the release tree in build/release (the preset
# release of CMakePresets.json; arguments go to the configure).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release "$@" >/dev/null
cmake --build --preset release -j "$(nproc)"
