// Which rows of a block a reader stores, for a caller that holds only part
// of a model (one piece of a mesh that several processes share).
//
// A reader given a selection still reads and checks every row of its block,
// in the same order and with the same messages, so a selection changes what
// is kept, never what is refused. Rows it does not keep cost no storage.
#pragma once

#include <cstdint>

#include "model/elem_type.h"

namespace field {

// The node rows that CNodeAry::ReadBlock stores. The array then holds the
// kept rows only, in file order: its node count is the number kept.
class CNodeRowSelection {
public:
    virtual ~CNodeRowSelection() = default;

    // Called once the block's node count is known, before its first row.
    // Gives how many rows Keep will accept (at most nodeNum): the storage
    // is sized to it, and rows accepted beyond it are not stored.
    virtual std::uint32_t Begin(std::uint32_t nodeNum) = 0;
    // Whether node row node (0-based) is stored; asked once per row, in
    // ascending order, after the row has been read and checked.
    virtual bool Keep(std::uint32_t node) = 0;
};

// The elements that CElemAry_UNS::ReadBlock stores. The array then holds
// the kept elements only, in file order, with their node numbers as in the
// file (0-based), so they address the whole node block.
class CElemRowSelection {
public:
    virtual ~CElemRowSelection() = default;

    // Called once a block's type and element count are known, before its
    // element lines. block is the block's place in the run of element blocks
    // that one ReadBlocks reads (0 for the first; 0 for a single ReadBlock).
    // Gives how many elements Keep is expected to accept, the room reserved
    // for them.
    virtual std::uint32_t Begin(std::uint32_t block, ElemType type, std::uint32_t elemNum) = 0;
    // Whether element elem (0-based) is stored; asked once per element line,
    // in ascending order, after the line has been read and checked. nodes
    // holds its count node numbers, 0-based.
    virtual bool Keep(std::uint32_t elem, const std::uint32_t* nodes, std::uint32_t count) = 0;
};

}  // namespace field
