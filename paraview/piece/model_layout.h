// Where the blocks of a model file and their rows lie: the heads of the
// blocks read by the model library's own readers, with their messages, and
// the rows of each block located, not read, so that the processes that
// share a model can each read their share of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/row_selection.h"
#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
#include "paraview/piece/file_part.h"
#include "topology/elem_type.h"

namespace piece {

// The rows of one block.
struct RowBlock {
    bool nodes = false;               // the node block's rows, else an element block's
    ElemType type = ElemType::POINT;  // of an element block
    std::uint32_t rows = 0;           // rows the block declares
    std::uint32_t fields = 0;         // values per node row, node numbers per element line
    std::string first;                // the first row's text, as the reader took it
    std::int64_t firstLineNo = 0;     // and its line
    // The rows after the first, as far as the file holds them (taken - 1 of
    // them): from begin, where the one on line beginLineNo begins, up to end.
    std::uint32_t taken = 0;
    FileOffset begin = 0;
    FileOffset end = 0;
    std::int64_t beginLineNo = 0;
    bool lastEnded = true;  // the last row ends with its newline
    // Whether end was found from the rows' numbers alone, which the rows
    // themselves are still to confirm (they are taken - 1 whole lines).
    bool guessed = false;
};

// A model file's blocks as far as its reading went.
struct ModelLayout {
    std::unique_ptr<field::CNodeAry> nodes;             // the variables, no rows
    std::unique_ptr<field::CElemAryRegistry> registry;  // one array per element block, empty
    ViewSettings view;
    // The node block's rows, then each element block's, in file order, as
    // far as the reading reached them; element block k of the registry (in
    // its order) is blocks[k + 1].
    std::vector<RowBlock> blocks;
    bool failed = false;  // the reading ended in a fatal model error
    std::string output;   // what the readers wrote, the fatal error's lines too
    // The file read: its identity, whatever its name, and its size.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileOffset size = 0;

    bool Guessed() const;
    // The rows of the element array under id, or nullptr.
    const RowBlock* BlockOf(std::int32_t id) const;
    // The same layout gives the same digest, in every process.
    std::uint64_t Digest() const;
};

// Reads the heads of the file's blocks, writing nothing (what the readers
// write is in output). Where guess is set, a block's rows are found from
// their numbers where they are numbered one by one (RowsEndByNumbers),
// reading only some kilobytes of them; elsewhere they are read over as
// lines.
ModelLayout ReadModelLayout(const CModelFile& file, bool guess);

// Where the rows of a block whose first row is `from` end, found from the
// numbers they begin with, as the writers of model files number them: the
// row the block's last should be is looked for where the numbers seen so
// far put it. Nothing when the rows are not numbered one by one from the
// first on, as far as that shows. What it gives holds only if the rows from
// from.next up to its end are taken - 1 whole lines (each within what the
// line reader takes at once), which only reading them tells.
std::optional<field::RowsTaken> RowsEndByNumbers(const CModelFile& file,
                                                 const field::RowsFrom& from);

// Where the rows of that block end, found by reading over them as the line
// reader would.
field::RowsTaken RowsEndByReading(const CModelFile& file, const field::RowsFrom& from);

}  // namespace piece
