// A solver's result in a file of its own, for the tests of meshes opened
// directly: written here as text, so that the tests need no library to make
// it.
#pragma once

#include <string>

namespace testsupport {

// A strip of 3 x 2 unit QUAD elements in z = 0 (node 4 j + i + 1 at (i, j),
// element 3 j + i + 1 on the square from (i, j)), as a .msh 2.2 text with
// four views over kStepResultSteps steps (times 0, 0.25, 0.5): "disp", node
// data of three components (0.1 s x, 0.05 s x, 0) at step s; "temp", node
// data (10 s + x + 2 y); "mat", element data (StepResultMat); and
// "strain", element-node data (10 e + k + s at node k of element e, counted
// from 0).
std::string StepResultMsh();

inline constexpr int kStepResultSteps = 3;

// The "mat" value of element e (from 0) at step s: every element and step
// apart.
inline double StepResultMat(int e, int s) { return e + 2.0 * s; }

}  // namespace testsupport
