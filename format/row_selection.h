// Which rows of a block a reader stores, for a caller that holds only part
// of a model (one piece of a mesh that several processes share).
//
// A reader given a selection still reads and checks every row of its block,
// in the same order and with the same messages, so a selection changes what
// is kept, never what is refused. Rows it does not keep cost no storage.
// Only a selection whose ChecksRows is false (it keeps nothing: a look at a
// file's structure) has the rows passed over as lines, unread.
#pragma once

#include <cstdint>

#include "topology/elem_type.h"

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
    // False: no row is kept, read or checked, and Keep is not asked; the
    // rows are counted as lines all the same.
    virtual bool ChecksRows() const { return true; }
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
    // False: no element line is kept, read or checked, and Keep is not
    // asked; the lines are counted all the same.
    virtual bool ChecksRows() const { return true; }
};

}  // namespace field
