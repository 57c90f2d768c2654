// Parts of a model file read by position, and the file's lines as the line
// reader takes them, for a process that reads only its share of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/line_reader.h"

namespace piece {

using field::FileOffset;

// The longest piece of a line the line reader takes at once, newline
// included: a longer line is taken as several, each counted as a row.
inline constexpr std::size_t kMaxTake = field::CLineReader::kLineBufferSize - 1;

// The length of the piece the line reader takes from p on, with end the end
// of what it may take (the end of the file, or of a block): up to and
// including the first newline, at most kMaxTake bytes.
std::size_t TakeLength(const char* p, const char* end);

// One file open for reading by position. A file shorter than asked gives
// what it holds; reading never waits (a FIFO or a device is not opened).
class CFilePart {
public:
    explicit CFilePart(const std::string& path);
    ~CFilePart();
    CFilePart(const CFilePart&) = delete;
    CFilePart& operator=(const CFilePart&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    FileOffset Size() const { return size_; }
    // Up to size bytes from offset on into out; gives how many it read
    // (fewer at the end of the file, 0 on an error).
    std::size_t Read(FileOffset offset, std::size_t size, char* out) const;
    // The same into a string.
    std::string Read(FileOffset offset, std::size_t size) const;
    // Where the first line that begins at or after offset begins, no
    // further than limit: offset itself when a newline stands before it.
    FileOffset LineStartFrom(FileOffset offset, FileOffset limit) const;

private:
    int fd_ = -1;
    FileOffset size_ = 0;
};

}  // namespace piece
