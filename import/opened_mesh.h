// A mesh file opened as a model without a model file: read through the
// importer's wall straight into memory, the model quenmark-import would
// write (the same node variables, element arrays and view block), with
// every time step of the views held and one of them in the node array.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/gmsh_import.h"
#include "model/load.h"

class COpenedMesh {
public:
    COpenedMesh(const COpenedMesh&) = delete;
    COpenedMesh& operator=(const COpenedMesh&) = delete;
    ~COpenedMesh();

    // Reads path (a format the importer takes, told by its extension) with
    // every step of its views, the import's lines on standard error, and
    // makes the model at step (a number, kFirstStepWithValues for step 0 or
    // kLastStepWithValues for the last). Null after an "Error!-->" line,
    // with the reading's status.
    static std::unique_ptr<COpenedMesh> Open(const std::string& path, std::int32_t step,
                                             MeshReadStatus& status);

    // The model, to keep while this lives: the steps are written into its
    // node array. Once.
    std::unique_ptr<LoadedModel> TakeModel() { return std::move(model); }
    const ImportedResult& Result() const { return *result; }

    // The steps of the longest view (1 without views) and the one in the
    // node array.
    std::int32_t StepNum() const { return result->stepNum; }
    std::int32_t Step() const { return step; }
    // Puts the displacement and every node field of the step (NaN where a
    // view has no values at it) into the node array; the element arrays
    // stay as they are.
    void ShowStep(std::int32_t newStep);
    // "step 1 of 3, time 0.5": what the picture names in its corner.
    std::string StepLabel() const;

    // The box in model coordinates (lower x, y, z, then upper) around every
    // node at rest and displaced at every step: a fit to it holds the
    // picture still while the steps go by.
    std::array<double, 6> AllStepsBox() const;

    // The element field of that variable name, or nullptr.
    const ImportedField* ElementField(const std::string& name) const;
    // The values of an element field at the shown step for the elements of
    // the shown array (comps each, NaN where none), in the array's order.
    std::vector<double> ShownElementValues(const ImportedField& field) const;

private:
    COpenedMesh() = default;
    std::vector<double> NodeRows(std::int32_t at);

    std::unique_ptr<ImportedResult> result;
    std::unique_ptr<LoadedModel> model;
    field::CNodeAry* nodes = nullptr;  // the model's, where the steps go
    std::vector<VarRecord> records;
    std::vector<const ImportedField*> nodeFields;  // in the order of the records after the two
    ImportedArray shown;  // of the mesh's arrays, the one the view block names
    std::int32_t step = 0;
};
