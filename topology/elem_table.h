// The element table every topology operation reads: elements of one type
// stored element after element, in memory that stays its owner's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "topology/elem_type.h"

namespace field::topology {

// elemNum elements of perElem nodes each: local node k of element i is
// conn[i * perElem + k]. nodeNum is one more than the largest node number
// (1 without elements), so that every node number lies below it. A view: a
// pointer and counts, passed by value; the operations never change it.
//
// The operations rely on perElem being the type's nodeCount, which they
// check (a fatal model error otherwise), and on nodeNum being above every
// node number, which ElemTableOf ensures.
struct ElemTable {
    ElemType type = ElemType::POINT;
    std::uint32_t perElem = 0;
    std::uint32_t elemNum = 0;
    const std::uint32_t* conn = nullptr;
    std::uint32_t nodeNum = 0;

    // The connectivity's length, elemNum * perElem.
    std::size_t EntryNum() const { return std::size_t{elemNum} * perElem; }
};

// One more than the largest of entryNum node numbers; 1 when there are
// none. A node number of 2^32 - 1, above which no count lies, is a fatal
// model error.
std::uint32_t NodeNumOf(const std::uint32_t* nodes, std::size_t entryNum);

// The table of elemNum elements of perElem nodes in conn, its node count
// found by NodeNumOf.
ElemTable ElemTableOf(ElemType type, std::uint32_t perElem, std::uint32_t elemNum,
                      const std::uint32_t* conn);

// A table that owns its connectivity, as an operation that makes new
// elements (the boundary) hands them over.
struct OwnedElemTable {
    ElemType type = ElemType::POINT;
    std::uint32_t perElem = 0;
    std::vector<std::uint32_t> conn;

    std::uint32_t ElemNum() const
    {
        return perElem == 0 ? 0 : static_cast<std::uint32_t>(conn.size() / perElem);
    }
};

}  // namespace field::topology
