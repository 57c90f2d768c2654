// The face-neighbour search behind CElemAry_UNS::FindFaceNeighbors.
//
// Face j of element i has node set S. The candidates are the elements that
// the node-to-element index lists for the face's first node, in ascending
// order; the answer is the first candidate other than i that has a face all
// of whose nodes lie in S. Where more than two elements share a face, each of
// them thus gets the lowest-numbered other one.
//
// Two searches give these answers: the face-group search (face_groups.cpp),
// for arrays whose elements list distinct nodes, and the search over sorted
// faces (repeated_nodes.cpp), for any array, elements that list a node twice
// included. Both use the node-match kernels of node_match.h.
#pragma once

#include <cstdint>

#include "topology/compressed_rows.h"
#include "topology/elem_type.h"

namespace field::topology {

// An array of elements of one type and its node-to-element index; out has
// room for elemNum * faceCount entries.
struct SearchInput {
    const ElemTopology& topo;
    std::uint32_t perElem;
    std::uint32_t elemNum;
    const std::uint32_t* conn;
    CRowsView<std::uint32_t> elemsOf;
    std::int32_t* out;
};

// The face-group search; every element lists distinct nodes.
void SearchFaceGroups(const SearchInput& in);

// The search over sorted faces, for any array.
void SearchSortedFaces(const SearchInput& in);

}  // namespace field::topology
