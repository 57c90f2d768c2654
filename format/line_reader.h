// Line-by-line reading of a model file under the model file's line rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace field {

// Byte position in a model file, counted from its start.
using FileOffset = std::int64_t;

// Opens path for reading in text mode when it names a regular file (or a
// link to one); nullptr otherwise. A FIFO, a device or a folder is refused
// at once, so that no input can make a reader wait or read without end.
std::FILE* OpenRegularFile(const std::string& path);

// Reads a model file one line at a time into a 512-byte line buffer, with
// the semantics of fgets on that buffer: a read takes at most 511 bytes, up
// to and including the newline, so a longer line is cut and its remainder
// comes back as the next line. At the end of the file a read fails and the
// buffer keeps the last line read.
//
// Reading goes through a large chunk buffer of its own, so the per-line cost
// is a memchr and a copy of at most 511 bytes. The reader also counts
// physical lines, so that errors can name the line they found.
class CLineReader {
public:
    static constexpr std::size_t kLineBufferSize = 512;

    CLineReader();
    ~CLineReader();
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    // Opens the file in text mode and moves to offset. False when the file
    // cannot be opened or is not a regular file (OpenRegularFile); nothing
    // is written.
    bool Open(const std::string& path, FileOffset offset);
    // Closes the file. The reader remembers the path, the position and its
    // line number, so that the next reader opening the same file there goes
    // on counting lines without a rescan.
    void Close();

    // The very next line (a "raw" line). False at the end of the file; the
    // buffer then keeps the line it held.
    bool NextLine();
    // The next line that is neither a comment line ('#' first) nor a blank
    // line (spaces and newlines only). False when the file ends first; the
    // buffer then keeps the last line read, whatever its kind.
    bool NextContentLine();

    // The line buffer as a C string: up to its first NUL byte.
    const char* CStr() const { return line_; }
    // The end of the line buffer: scanners may read any byte before it.
    const char* BufferEnd() const { return line_ + kLineBufferSize; }
    std::string_view Line() const;
    // True once any line has been read since Open.
    bool HasLine() const { return haveLine_; }
    // True when the last line read ended with its newline (not cut at the
    // buffer's size, not the file's last line without one).
    bool LineEnded() const { return lineEnded_; }

    // Moves behind lines that were read elsewhere (the rows of a block
    // parsed in parallel): to offset, just behind the newline of the last of
    // them, which is physical line lineNo with the text line. The reader
    // then stands where reading those lines one by one would have left it.
    void SkipTo(FileOffset offset, std::int64_t lineNo, std::string_view line);
    // The file the reader has open.
    const std::string& Path() const { return path_; }

    // The file position behind the last line read (what ftell reports).
    FileOffset Tell() const { return chunkStart_ + static_cast<FileOffset>(chunkPos_); }
    // Bytes from the current position to the end of the file.
    FileOffset Remaining() const { return fileSize_ > Tell() ? fileSize_ - Tell() : 0; }
    // Physical line number (from 1) of the line in the buffer; before the
    // first read, the line at which reading starts.
    std::int64_t LineNo() const { return haveLine_ ? lineNo_ : nextLineNo_; }

    // The physical line number (from 1) of the first line of the file, up to
    // the current position, that ends in a carriage return and a newline;
    // 0 when there is none. It reads the file again from its start, so it
    // is meant for an error path.
    std::int64_t FirstCrLfLine() const;

    static bool IsCommentLine(const char* line) { return line[0] == '#'; }
    static bool IsBlankLine(const char* line);

private:
    bool Fill();

    std::FILE* file_ = nullptr;
    std::string path_;
    FileOffset fileSize_ = 0;
    std::vector<char> chunk_;
    std::size_t chunkLen_ = 0;
    std::size_t chunkPos_ = 0;
    FileOffset chunkStart_ = 0;
    FileOffset openOffset_ = 0;
    bool eof_ = false;

    char line_[kLineBufferSize];
    bool haveLine_ = false;
    bool lineEnded_ = false;
    std::int64_t lineNo_ = 0;
    std::int64_t nextLineNo_ = 1;
};

}  // namespace field
