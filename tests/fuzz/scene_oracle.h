// A slow, plain restatement of the face search, the boundary, the edge list
// and the drawers' geometry, to check the fast implementations against on
// small inputs.
#pragma once

#include <string>

#include "app/model_file.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"

namespace quenmark_fuzz {

// Arrays up to this many elements are checked; the reference costs the
// square of the element count.
inline constexpr std::uint32_t kOracleMaxElems = 200;

// Compares the neighbour table, the boundary, the edge list and the three
// drawers of the scene (drawerList, as AssembleScene left it) with the
// reference. False, with the first difference in why, when they differ.
bool SceneMatchesReference(const field::CNodeAry& nodes, const field::CElemAry_UNS& elemAry,
                           const ViewSettings& view, std::string& why);

}  // namespace quenmark_fuzz
