// Everything the viewer does with a model file before it opens a window,
// as one call that survives fatal model errors. The fuzzer and the corpus
// test both run their inputs through it.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

enum class PipelineResult {
    kLoaded,       // the scene was assembled
    kFatal,        // a fatal model error ended the run
    kFatalSilent,  // the view block names a node variable that does not
                   // exist: the run ends without a message of its own
    kWrongScene,   // the scene was assembled, but differs from the reference
};

struct PipelineOutcome {
    PipelineResult result = PipelineResult::kFatal;
    std::string mismatch;  // for kWrongScene: the first difference
};

// Loads the model file at path, picks and checks the element array and the
// variables that its view block names and assembles the scene (drawers and
// fitted view; no OpenGL call is made), then compares the scene of a small
// array with the reference of scene_oracle.h, clips, slices and probes the
// scene through its centre and checks what that gives, and builds the
// whole result's layers and cuts too. The caller installs
// testsupport::ThrowFatalModelExit (fatal.h) as the fatal handler first, so
// that the process (and every object on the way up) survives a fatal model
// error.
PipelineOutcome RunModelPipeline(const std::string& path);

// Whether the standard output of a run that ended in a fatal model error
// tells where reading stopped: its last "Error!-->" line names the file
// line, unless it is one of the fixed messages that carry none (an element
// type that is not implemented). Gives the reason when it does not.
bool FatalOutputNamesLine(std::string_view output, std::string& why);

// Whether a run's outcome and output are what the viewer owes the user: the
// scene the reference expects, or a fatal model error with a line
// (FatalOutputNamesLine) unless it is the silent end; the reason when not.
bool OutcomeIsSound(const PipelineOutcome& outcome, std::string_view output, std::string& why);

}  // namespace testsupport
