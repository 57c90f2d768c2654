// Boundary extraction: the faces that no other element shares, as elements
// of their own type: volume elements give their outer surface (TET gives
// TRI, HEX gives QUAD), surface elements their outline (TRI and QUAD give
// LINE). A face that three or more elements share is on the boundary of
// none of them.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/elem_table.h"

namespace field::topology {

// The boundary faces in element order, then face order, each with its
// nodes in the order of the type's faceNodes (which keeps the element's
// outward orientation), numbered as in the table: nothing is renumbered.
// Two passes (the faces counted from the neighbour table, then stored),
// the rows allocated once at their exact size. A POINT or LINE table has
// no faces to offer: the fatal model error of the empty type name.
OwnedElemTable Boundary(const ElemTable& table);

// The boundary of the elements that kept marks (one entry for each element
// of table, not 0 for those kept), from the whole table's neighbour table
// (FaceNeighbors): the faces of kept elements across which no kept element
// lies, in element order, then face order, each as Boundary gives it, so
// that a table of the kept elements alone would have the same boundary,
// without a search of its own. A part of a mesh that changes (a clip that
// moves) thus gets its outer faces again at the cost of one walk over the
// elements. Tables too short for the table's elements are refused with one
// "Error!-->" line and an empty result.
// Note: where three or more elements share a face, the neighbour table
// names only one of the others, so that such a face whose named neighbour
// is not kept is on the boundary of the kept ones.
OwnedElemTable BoundaryOfKept(const ElemTable& table, const std::vector<std::int32_t>& neighbors,
                              const std::vector<std::uint8_t>& kept);

}  // namespace field::topology
