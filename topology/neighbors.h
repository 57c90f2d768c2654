// Face neighbours: for face j of element i, the element across it, or -1
// where no other element has that face (the face is on the boundary). The
// entry of face j of element i is i * faceCount + j. Where more than two
// elements share a face, each of them gets the lowest-numbered other one;
// the face's orientation plays no part.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/elem_table.h"

namespace field::topology {

// The neighbour table of the table's elemNum * faceCount faces.
std::vector<std::int32_t> FaceNeighbors(const ElemTable& table);

// The neighbour table into the caller's neighbors, sized to at least
// elemNum * faceCount; a shorter one is refused with one "Error!-->" line
// and false, nothing written.
bool MakeNeighbors(const ElemTable& table, std::vector<std::int32_t>& neighbors);

// The search behind MakeNeighbors, over a node-to-element index the caller
// built for nodeNum nodes (MakeNodeElemIndex). An index that does not fit
// nodeNum, or a neighbors too short, is refused as above.
bool FindFaceNeighbors(const ElemTable& table, std::uint32_t nodeNum,
                       const std::vector<std::uint32_t>& nodeElemStart,
                       const std::vector<std::uint32_t>& nodeElem,
                       std::vector<std::int32_t>& neighbors);

}  // namespace field::topology
