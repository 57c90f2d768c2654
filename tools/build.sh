#!/usr/bin/env bash
# Configures and builds the release tree in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUENMARK_WERROR=ON \
  -DQUENMARK_BUILD_TESTS=ON -DQUENMARK_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build build/release -j "$(nproc)"
