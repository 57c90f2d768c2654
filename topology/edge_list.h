// Edge extraction: every edge of the elements once, as a pair of node
// numbers. Each type has its own walk:
// - TRI and QUAD walk the sides of every element; a side is reported, in
//   its element's direction, when it runs from the larger node number to
//   the smaller or when nothing lies across it, so that of two consistently
//   oriented neighbours exactly one reports their shared side;
// - TET takes the node graph (every two nodes of a tetrahedron are joined):
//   the pairs come out sorted by first, then second;
// - HEX finds the edge neighbours of every node through the corners at the
//   node and the type's adjacency lists: ordered by first, then in order
//   of discovery.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/elem_table.h"

// One edge as two node numbers.
struct NodePair {
    std::uint32_t first;
    std::uint32_t second;

    friend bool operator==(const NodePair&, const NodePair&) = default;
};

namespace field::topology {

// The edges, allocated once at their exact count after a counting pass
// over the same walk. Any type but TRI, QUAD, TET and HEX is a fatal model
// error: the lines "Error!-->Not Implimented" and "Elem Type : " with the
// type code.
std::vector<NodePair> EdgeList(const ElemTable& table);

// The edges into edges, their count into edgeNum; true.
bool MakeEdgeList(const ElemTable& table, std::uint32_t& edgeNum, std::vector<NodePair>& edges);

}  // namespace field::topology
