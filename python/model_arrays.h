// A loaded model and Python's arrays: the model's node variables and
// element arrays handed to NumPy without a copy, and a model built from
// arrays, checked as a model file is before anything is made of it.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/load.h"

namespace pyquenmark {

// A model shared by the arrays that look into it and by Python's handle.
// Destroyed quietly: the node array's line goes nowhere.
using SharedModel = std::shared_ptr<LoadedModel>;
SharedModel Share(std::unique_ptr<LoadedModel> model);

// Python's handle of a model: one read for a picture, or built from arrays.
struct ModelHandle {
    SharedModel model;
};

// The model's content as Python takes it: "variables" (id, name as bytes,
// nodes x components float64 array) in the node block's order, "arrays"
// (id, type name, elements x nodes uint32 array of 0-based node numbers)
// in the registry's order, "view" (element array id, position id,
// displacement id), "label" (bytes, without its line end) and "kind" (0
// SCALAR, 1 VECTOR). The arrays look into the model, which they keep alive,
// and may be written to.
pybind11::dict ModelContent(const SharedModel& model);

// One node variable as Python gives it: its id, its name (bytes) and a
// nodes x components array of numbers.
struct VariableArrays {
    std::int64_t id = 0;
    std::string name;
    pybind11::array values;
};

// One element array: its id, its type's name and an elements x nodes array
// of integers, the 0-based node numbers.
struct ElementArrays {
    std::int64_t id = 0;
    std::string type;
    pybind11::array connectivity;
};

// What the view block names, its label (one line, without its line end)
// and kind (0 SCALAR, 1 VECTOR).
struct ViewArrays {
    std::int64_t elemAryId = 0;
    std::int64_t posVarId = 0;
    std::int64_t dispVarId = 0;
    std::string label;
    std::int32_t kind = 1;
};

// A model made of the arrays, which must form one that a model file can
// carry and the viewer can show: a node count from 1 to 2^31 - 1 shared by
// every variable, real numbers, names that are one word, ids from 1 to 254
// each used once, the six element types with their node counts, node
// numbers from 0 below the node count, and a view that names an element
// array, a position of 2 or 3 components, finite at every node, and a
// displacement. Anything else throws std::invalid_argument (Python's
// ValueError) saying what, before anything is made.
SharedModel BuildModel(const std::vector<VariableArrays>& variables,
                       const std::vector<ElementArrays>& arrays, const ViewArrays& view);

}  // namespace pyquenmark
