// The sides of surface faces (TRI or QUAD elements, or the outer faces of
// a volume), each once, with the faces that have it: what the edges of a
// surface and its feature edges are found from.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/edge_list.h"
#include "topology/elem_table.h"

namespace field::topology {

// One face at a side: its number, and whether it walks the side from the
// side's first node to its second.
struct SideFace {
    std::uint32_t face;
    bool forward;

    friend bool operator==(const SideFace&, const SideFace&) = default;
};

// The distinct sides of a face table, ordered by first, then second, with
// first below second. The faces at side s are faces[faceStart[s]] up to,
// not including, faces[faceStart[s + 1]], in ascending face order.
struct FaceSides {
    std::vector<NodePair> sides;
    std::vector<std::uint32_t> faceStart;  // sides.size() + 1 offsets
    std::vector<SideFace> faces;

    std::uint32_t FaceNumAt(std::size_t s) const { return faceStart[s + 1] - faceStart[s]; }
};

// The sides of a table of faces (TRI or QUAD, or any polygons of perElem
// nodes), each face walked in the order of its nodes. A side from a node to
// itself (a face with a repeated node) is no side. Linear in the faces: the
// sides are sorted into rows by their first node, then each row by its
// second.
FaceSides MakeFaceSides(const ElemTable& faces);

}  // namespace field::topology
