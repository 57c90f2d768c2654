// Which rows of a block a reader stores, for a caller that holds only part
// of a model (one piece of a mesh that several processes share).
//
// A reader given a selection still reads and checks every row of its block,
// in the same order and with the same messages, so a selection changes what
// is kept, never what is refused. Rows it does not keep cost no storage.
// Only a selection whose ChecksRows is false (it keeps nothing: a look at a
// file's structure) has the rows passed over as lines, unread; and one that
// takes the rows (TakeRows) has them read and checked elsewhere, the reader
// going on behind them.
#pragma once

#include <cstdint>
#include <string>

#include "format/line_reader.h"
#include "topology/elem_type.h"

namespace field {

// The rows of a block, seen from its first: the reader has found the first
// row (the next content line behind the block's head) and read nothing more.
struct RowsFrom {
    std::uint32_t rows = 0;           // rows of the block, the first included
    std::uint32_t fields = 0;         // values per node row, node numbers per element line
    std::int64_t firstLineNo = 0;     // physical line (from 1) of the first row
    bool firstEnded = false;          // the first row ends with its newline (was not cut)
    FileOffset next = 0;              // where the row after the first begins
    const char* first = nullptr;      // the first row's text, NUL-terminated, in a line
    const char* bufferEnd = nullptr;  // buffer that ends here
};

// Where the rows of a block end, as a selection that took them found.
struct RowsTaken {
    // Rows the file holds, the first included: fewer than the block's when
    // the file ends inside it.
    std::uint32_t rows = 0;
    FileOffset end = 0;            // behind the last of them
    std::int64_t lastLineNo = 0;   // the physical line of the last
    std::string lastLine;          // and its text
};

// What both kinds of selection may ask of a reader.
class CRowSelection {
public:
    virtual ~CRowSelection() = default;

    // False: no row is kept, read or checked, and Keep is not asked; the
    // rows are counted as lines all the same.
    virtual bool ChecksRows() const { return true; }
    // Asked once per block, on its first row: true when the selection takes
    // the block's rows, reading and checking them itself (the rows of a
    // shared model are read by the processes that share it, each its part).
    // The reader then stores none of them, asks no Keep, and goes on where
    // taken says they end; a file that ends inside the block ends the read
    // as it would had the reader met its end row by row.
    virtual bool TakeRows(const RowsFrom& from, RowsTaken& taken)
    {
        (void)from;
        (void)taken;
        return false;
    }
};

// The node rows that CNodeAry::ReadBlock stores. The array then holds the
// kept rows only, in file order: its node count is the number kept.
class CNodeRowSelection : public CRowSelection {
public:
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
class CElemRowSelection : public CRowSelection {
public:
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
