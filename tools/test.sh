#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release suite,
# the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a bounded fuzz run of the model reader. Any failure or finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
ctest --preset release -j "$(nproc)"

# quenmark-import without VTK's readers: the formats only they read are
# refused with a line naming the build option, legacy .vtk goes to Gmsh,
# and every other import test passes as in the release tree.
cmake --preset import-without-vtk >/dev/null
cmake --build --preset import-without-vtk -j "$(nproc)"
build/import-without-vtk/tests/import/test_import --gtest_brief=1

# The sanitizer tree: Debug, so that asserts hold as well. Every test runs
# here under every check, but those labelled gl without the leak check
# (tests/CMakeLists.txt says why).
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:detect_leaks=1 \
  ctest --preset sanitize -j "$(nproc)"

# A minute of fuzzing model files from the seeds and a short run of the
# topology fuzzer, with a fixed seed and fresh work folders so that every run
# starts alike.
rm -rf build/fuzz/ci-work build/fuzz/ci-work-topology
QUENMARK_FUZZ_WORK=build/fuzz/ci-work bash tools/fuzz.sh 60
QUENMARK_FUZZ_TARGET=fuzz_topology QUENMARK_FUZZ_WORK=build/fuzz/ci-work-topology \
  bash tools/fuzz.sh 20
