// What quenmark-snapshot and quenmark-view open: a model file, loaded as
// quenmark loads it, or a mesh of a format quenmark-import takes (told by
// its extension as quenmark-import tells it), read through the importer's
// wall straight into memory with every time step of its views.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/load.h"
#include "scene/colouring.h"

class COpenedMesh;

class COpenedInput {
public:
    COpenedInput(const COpenedInput&) = delete;
    COpenedInput& operator=(const COpenedInput&) = delete;
    ~COpenedInput();

    // Opens path for program at step (a number, or cli::kLastStep; a model
    // file has step 0 alone) into model, which the caller keeps. A model
    // file is loaded by LoadModelTelling, whose fatal errors end the program
    // as they do, with one more line on standard error where the file is no
    // model file either (naming the mesh formats taken). A mesh writes the
    // import's lines on standard error; one that cannot be read: null,
    // status 1 (2 where the request names what the input lacks). A step
    // beyond the steps: one line, status 1. The input writes its steps into
    // model's node array while model lives.
    static std::unique_ptr<COpenedInput> Open(const char* program, const std::string& path,
                                              bool info, std::int32_t step,
                                              std::unique_ptr<LoadedModel>& model, int& status);

    // Steps, and the one the model holds.
    std::int32_t StepNum() const;
    std::int32_t Step() const;
    // Puts step's values into the model (clamped to the steps).
    void ShowStep(std::int32_t step);
    // The label of the step shown, empty where there is one step alone.
    std::string StepLabel() const;
    // The box every step fits in, for a result of several steps; null
    // otherwise (the fit is the model file's).
    const std::array<double, 6>* FitBox() const;

    // For a mesh, its element fields at the shown step as variables of the
    // shown array's elements; none for a model file.
    std::vector<ElementVariable> ElementVariables() const;

private:
    COpenedInput() = default;

    std::unique_ptr<COpenedMesh> mesh;  // null for a model file
    std::array<double, 6> box{};
};
