// The node graph: for every node, the other nodes that share at least one
// element with it, each once and ascending, as compressed rows. Whether an
// edge joins two nodes plays no part: in a HEX every node is a neighbour of
// the seven others. The row of v never holds v, u is in v's row exactly
// when v is in u's, and a node that no element uses has an empty row.
// Built from the node-to-element index in two passes over the same walk
// (count, then fill), the entries allocated once at their exact count.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/compressed_rows.h"
#include "topology/elem_table.h"

namespace field::topology {

// The graph of the table's own nodeNum nodes.
CompressedRows<std::uint32_t> NodeGraph(const ElemTable& table);

// The graph of nodeNum nodes into the caller's graphStart, sized to at
// least nodeNum + 1; graphNodes is replaced by exactly graphSize entries. A
// nodeNum that is not above every node number, or a graphStart too short,
// is refused with one "Error!-->" line and false, nothing written.
bool MakeNodeGraph(const ElemTable& table, std::uint32_t nodeNum,
                   std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                   std::vector<std::uint32_t>& graphNodes);

// The graph from a node-to-element index the caller built for the same
// nodeNum (MakeNodeElemIndex); total is not needed. Refuses as above, and
// an index that does not fit nodeNum.
bool BuildNodeGraph(const ElemTable& table, std::uint32_t nodeNum,
                    const std::vector<std::uint32_t>& nodeElemStart, std::uint32_t total,
                    const std::vector<std::uint32_t>& nodeElem,
                    std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                    std::vector<std::uint32_t>& graphNodes);

}  // namespace field::topology
