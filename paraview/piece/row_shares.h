// One process's share of a block's rows, parsed on every core: the rows
// whose lines begin in the share's part of the block, read once, in
// windows, as the line reader would take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "paraview/piece/file_part.h"
#include "paraview/piece/model_layout.h"

namespace piece {

// The share of rank of ranks of a block's rows after the first: the rows
// whose lines begin from begin on, before end. The shares cut the block in
// nearly equal parts at line starts, one after the other in rank order.
struct ShareRange {
    FileOffset begin = 0;
    FileOffset end = 0;
};
ShareRange ShareOf(const CModelFile& file, const RowBlock& block, int rank, int ranks);

// A row of a share: its place among the share's rows and how many newlines
// stand before it in the share, from which its line follows once the
// shares in front of it are known.
struct RowSpot {
    bool any = false;
    std::uint64_t row = 0;
    std::uint64_t newlinesBefore = 0;
};

// What a share held.
struct ShareRead {
    std::uint64_t rows = 0;      // rows: pieces of lines, as the line reader takes them
    std::uint64_t newlines = 0;  // newlines among them
    // The first row that does not hold what it must, or where the file was
    // cut short while it was read,
    RowSpot fault;
    std::string what;            // and what the reader would say of it
    RowSpot largestAt;           // element lines: the first with the largest node number
    std::uint32_t largest = 0;
};

// Parses the share's rows: node rows into values (block.fields doubles each,
// appended), element lines into nodes (block.fields node numbers each,
// 0-based, appended; nullptr: checked only). From a fault on, rows are
// counted, not parsed. A file that holds less than the share is a fault
// where its bytes end.
ShareRead ParseShare(const CModelFile& file, const RowBlock& block, ShareRange range,
                     std::vector<double>* values, std::vector<std::uint32_t>* nodes);

// For tests: while not 0, shares are read in windows of this many bytes
// (64 at the least), so that small files are cut into many windows. Gives
// the value it replaces.
std::size_t SetShareWindow(std::size_t bytes);

// The block's first row, parsed as ParseShare parses the others.
ShareRead ParseFirstRow(const RowBlock& block, std::vector<double>* values,
                        std::vector<std::uint32_t>* nodes);

}  // namespace piece
