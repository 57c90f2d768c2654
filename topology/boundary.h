// Boundary extraction: the faces that no other element shares, as elements
// of their own type: volume elements give their outer surface (TET gives
// TRI, HEX gives QUAD), surface elements their outline (TRI and QUAD give
// LINE). A face that three or more elements share is on the boundary of
// none of them.
#pragma once

#include "topology/elem_table.h"

namespace field::topology {

// The boundary faces in element order, then face order, each with its
// nodes in the order of the type's faceNodes (which keeps the element's
// outward orientation), numbered as in the table: nothing is renumbered.
// Two passes (the faces counted from the neighbour table, then stored),
// the rows allocated once at their exact size. A POINT or LINE table has
// no faces to offer: the fatal model error of the empty type name.
OwnedElemTable Boundary(const ElemTable& table);

}  // namespace field::topology
