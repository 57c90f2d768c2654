// The rows of a large block parsed on every core, each thread reading its
// slice of the file into a buffer of its own, for the block readers
// (through CBlockScanner).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/line_reader.h"

namespace field {

// Parses row `row` of a block from the text of its line, a NUL-terminated
// copy in a line buffer that ends at bufferEnd, the way the readers' row
// parsers take a line from the line reader. False when the row is not
// whole; it may then have written anything into its row. Called on any
// thread, for rows in any order.
using RowParser = bool (*)(void* context, std::uint32_t row, const char* line,
                           const char* bufferEnd);

// Where the rows of a parallel parse end.
struct ParsedRows {
    FileOffset end = 0;    // behind the newline of the last row
    std::string lastLine;  // the last row's line, newline included
};

// How the parallel parse cuts its work. A block is left to the serial
// reader when the bytes its rows may take are fewer than minBytes. slices,
// when not 0, fixes the number of slices, whatever the threads and the
// size (the tests cut small files at many places so); 0 gives up to one
// slice per thread of at least 256 KiB each.
struct RowSlicing {
    std::size_t minBytes = 0;
    int slices = 0;
};

// The cut in use, and the one the readers start with.
RowSlicing DefaultRowSlicing();
// Replaces the cut (process-wide) and gives the one it replaces.
RowSlicing SetRowSlicing(const RowSlicing& slicing);

// How many blocks ParseRowsInParallel has taken whole since the process
// began (for tests and benchmarks that must know which path a read took).
std::uint64_t ParallelRowBlocks();

// Parses rows firstRow up to, not including, endRow of a block from file:
// row firstRow on the line that begins at offset, each further row on the
// very next line. Each slice of lines is parsed by parse on a thread of its
// own; the rows come out exactly as the serial reader would read them, one
// line each.
//
// True when every row was taken; where then tells where they ended. False,
// with nothing to show for the rows, when the serial reader should read them
// instead: the block is too small to pay, a line is longer than the line
// buffer takes at once (the serial reader cuts it into several rows), the
// file ends before the last row's newline (also a file cut short since it
// was opened: the serial reader then says where it ends), or parse refuses
// a row (the serial reader then finds the fault with its message and line).
bool ParseRowsInParallel(const CModelFile& file, FileOffset offset, std::uint32_t firstRow,
                         std::uint32_t endRow, RowParser parse, void* context, ParsedRows& where);
// The same from the file at path, opened for this parse alone.
bool ParseRowsInParallel(const std::string& path, FileOffset offset, std::uint32_t firstRow,
                         std::uint32_t endRow, RowParser parse, void* context, ParsedRows& where);

}  // namespace field
