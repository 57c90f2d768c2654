// The model files the fuzz pipeline starts from and keeps.
#pragma once

#include <filesystem>
#include <vector>

namespace testsupport {

// The seeds of the fuzz corpus and every input that ever made a fuzzer
// fail: each ".model" file of tests/fuzz/corpus and tests/fuzz/regressions,
// sorted by path.
std::vector<std::filesystem::path> FuzzInputFiles();

}  // namespace testsupport
