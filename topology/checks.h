// Entry checks shared by the topology operations.
//
// Two kinds of misuse are refused before anything is written:
// - a table whose nodes per element differ from its type's nodeCount (only
//   possible through SetElems, the readers reject it) cannot be walked by the
//   face and edge tables: a fatal model error with one "Error!-->" line;
// - a caller's node count that is not above every node number, or a table
//   that is too short for it: one "Error!-->" line, the operation returns
//   false and leaves its outputs as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "topology/elem_table.h"

namespace field::topology {

// Fatal unless the table's nodes per element equal its type's nodeCount and
// its tables fit 32-bit positions (signed for the neighbour table).
void RequireTypeShape(const ElemTable& table);

// True when nodeNum lies above every node number of the table (any count
// does when the table has no connectivity); otherwise writes the refusal.
bool AcceptNodeCount(const ElemTable& table, std::uint32_t nodeNum);

// True when a table of the given size has room for need entries; otherwise
// writes the refusal naming the table.
bool AcceptTableSize(std::string_view name, std::size_t size, std::size_t need);

// True when nodeNum lies above every node number of the table and an offset
// table of startSize entries has room for nodeNum + 1 offsets; otherwise
// writes the first refusal, the node count's before the table's.
bool AcceptNodeOffsets(const ElemTable& table, std::uint32_t nodeNum, std::string_view name,
                       std::size_t startSize);

// True when a caller's node-to-element index fits nodeNum: the count, room
// for its nodeNum + 1 offsets, and room in nodeElem for the entry count its
// last offset names; otherwise the first refusal is written.
bool AcceptNodeElemIndex(const ElemTable& table, std::uint32_t nodeNum,
                         const std::vector<std::uint32_t>& nodeElemStart,
                         const std::vector<std::uint32_t>& nodeElem);

}  // namespace field::topology
