// The node-to-element index: for every node, the elements that use it, as
// compressed rows. Within a row the elements ascend; an element that lists
// a node twice is listed twice, one entry after the other. Every
// connectivity entry gives one index entry. Built in two passes over the
// connectivity (count, then fill), its entries allocated once at their
// exact count.
#pragma once

#include <cstdint>
#include <vector>

#include "topology/compressed_rows.h"
#include "topology/elem_table.h"

namespace field::topology {

// The index of the table's own nodeNum nodes.
CompressedRows<std::uint32_t> NodeElemIndex(const ElemTable& table);

// The index of nodeNum nodes into the caller's nodeElemStart, sized to at
// least nodeNum + 1; nodeElem is replaced by exactly total entries. A
// nodeNum that is not above every node number, or a nodeElemStart too
// short for it, is refused with one "Error!-->" line and false, nothing
// written.
bool MakeNodeElemIndex(const ElemTable& table, std::uint32_t nodeNum,
                       std::vector<std::uint32_t>& nodeElemStart, std::uint32_t& total,
                       std::vector<std::uint32_t>& nodeElem);

}  // namespace field::topology
