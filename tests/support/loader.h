// A model file loaded in this process as the viewer loads it, quietly: its
// standard output captured, and a fatal model error turned into a result
// instead of the end of the process.
#pragma once

#include <memory>
#include <string>

#include "model/load.h"

namespace testsupport {

struct QuietLoad {
    std::unique_ptr<LoadedModel> model;  // nullptr when a fatal model error ended the load
    std::string output;                  // what the load wrote to standard output

    // Tears the model down as the viewer does at its end, adding what that
    // writes to output.
    void TearDown();
};

// LoadModel(path, report) with fatal errors thrown and standard output
// captured.
QuietLoad LoadQuietly(const std::string& path, ViewChoiceReport report = nullptr);

}  // namespace testsupport
