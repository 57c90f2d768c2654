// Parts of a model file read by position, and its lines as the line reader
// takes them, for a process that reads only its share of a file.
#pragma once

#include <cstddef>
#include <string>

#include "format/line_reader.h"

namespace piece {

using field::CModelFile;
using field::FileOffset;

// The longest piece of a line the line reader takes at once, newline
// included: a longer line is taken as several, each counted as a row.
inline constexpr std::size_t kMaxTake = field::CLineReader::kLineBufferSize - 1;

// The length of the piece the line reader takes from p on, with end the end
// of what it may take (the end of the file, or of a block): up to and
// including the first newline, at most kMaxTake bytes.
std::size_t TakeLength(const char* p, const char* end);

// Up to size bytes of the file from offset on into out: how many it read
// (fewer at the end of the file, or of a file cut short since it was
// opened; none on an error).
std::size_t ReadPart(const CModelFile& file, FileOffset offset, std::size_t size, char* out);
// The same into a string.
std::string ReadPart(const CModelFile& file, FileOffset offset, std::size_t size);

// Where the first line that begins at or after offset begins, no further
// than limit: offset itself when a newline stands before it.
FileOffset LineStartFrom(const CModelFile& file, FileOffset offset, FileOffset limit);

}  // namespace piece
