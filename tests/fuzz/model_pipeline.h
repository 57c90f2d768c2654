// Everything the viewer does with a model file before it opens a window,
// as one call that survives fatal model errors. The fuzzer and the corpus
// test both run their inputs through it.
#pragma once

#include <string>
#include <string_view>

namespace quenmark_fuzz {

enum class PipelineResult {
    kLoaded,  // the scene's geometry was built
    kFatal,   // a fatal model error ended the run
};

// A fatal handler that throws field::FatalModelExit, so that the process
// (and every object on the way up) survives a fatal model error.
[[noreturn]] void ThrowFatalModelExit();

// Loads the model file at path, picks and checks the element array that its
// view block names and builds the geometry of the scene from it. The caller
// installs ThrowFatalModelExit as the fatal handler first.
PipelineResult RunModelPipeline(const std::string& path);

// Whether the standard output of a run that ended in a fatal model error
// tells where reading stopped: its last "Error!-->" line names the file
// line, unless it is one of the fixed messages that carry none (an element
// type that is not implemented). Gives the reason when it does not.
bool FatalOutputNamesLine(std::string_view output, std::string& why);

}  // namespace quenmark_fuzz
