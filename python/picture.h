// Pictures of a model for Python: quenmark-snapshot's picture as an array.
#pragma once

#include <pybind11/pybind11.h>

namespace pyquenmark {

// Adds snapshot(model, arguments) to the module: the picture of a model
// handle for quenmark-snapshot's options, given as its command-line
// arguments.
void AddPictures(pybind11::module_& module);

}  // namespace pyquenmark
