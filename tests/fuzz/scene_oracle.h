// A slow, plain restatement of the face search, the boundary, the edge list
// and the drawers' geometry, to check the fast implementations against on
// small inputs.
#pragma once

#include <string>

#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
#include "scene/scene.h"

namespace testsupport {

// Arrays up to this many elements are checked; the reference costs the
// square of the element count.
inline constexpr std::uint32_t kOracleMaxElems = 200;

// Compares the node-to-element index and the node graph (for nodeNum nodes,
// at least the array's own count), the neighbour table, the boundary and the
// edge list of a TRI, QUAD, TET or HEX array with the reference. False, with
// the first difference in why, when they differ.
bool TopologyMatchesReference(const field::CElemAry_UNS& elemAry, std::uint32_t nodeNum,
                              std::string& why);

// TopologyMatchesReference, and the three layers of the scene of elemAry
// (as AssembleScene left them).
bool SceneMatchesReference(const field::CNodeAry& nodes, const field::CElemAry_UNS& elemAry,
                           const ViewSettings& view, const Scene& scene, std::string& why);

}  // namespace testsupport
