// Line-by-line reading of a model file under the model file's line rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace field {

// Byte position in a model file, counted from its start.
using FileOffset = std::int64_t;

// A model file opened once for all its readers: one descriptor, checked
// once as a regular file (or a link to one), from which every block and
// the rows parsed on every core are read at their offsets. A file renamed
// over the path while the model loads (as the write-beside helper replaces
// files) is thus read whole, the one opened, and a FIFO, a device or a
// folder is refused at once, so that no input can make a reader wait or
// read without end.
class CModelFile {
public:
    // Not open: the readers given it write their "Cannot Open File" line.
    CModelFile() = default;
    // Opens path (a device is not even opened: opening one may act on it).
    explicit CModelFile(const std::string& path);
    ~CModelFile();
    CModelFile(const CModelFile&) = delete;
    CModelFile& operator=(const CModelFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The size when opened.
    FileOffset Size() const { return size_; }
    // When not open: errno of the failed stat or open, or 0 for a file that
    // is not a regular one, whose Mode then tells what it is.
    int Error() const { return error_; }
    unsigned Mode() const { return mode_; }
    // Device and inode: the file's identity, whatever its name becomes.
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }

    // Reads up to size bytes at offset (pread, whatever reads the file at
    // the same time). The bytes read: fewer at the end of the file, or when
    // the file has been cut short since it was opened; -1 on an error.
    long long ReadAt(void* buffer, std::size_t size, FileOffset offset) const;

private:
    int fd_ = -1;
    std::string path_;
    FileOffset size_ = 0;
    int error_ = 0;
    unsigned mode_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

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

    // Reads the file from offset: path opened for this reader alone, or a
    // file opened for all of a model's readers, which must outlive the
    // reader's use of it. False when the file cannot be opened or is not a
    // regular file (CModelFile); nothing is written.
    bool Open(const std::string& path, FileOffset offset);
    bool Open(const CModelFile& file, FileOffset offset);
    // Lets go of the file (closing it when it was opened by path). The
    // reader remembers the file, the position and its
    // line number, so that the next reader opening the same file there goes
    // on counting lines without a rescan.
    void Close();

    // The very next line (a "raw" line). False at the end of the file; the
    // buffer then keeps the line it held. A file that holds less than when it
    // was opened (cut short while it is read) ends the run, a fatal input
    // error: "The file was cut short while it was read (line N)".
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
    const CModelFile& File() const { return *file_; }
    const std::string& Path() const { return file_->Path(); }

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

    const CModelFile* file_ = nullptr;  // the file read, own_ or another's
    std::unique_ptr<CModelFile> own_;   // opened by path for this reader
    FileOffset fileSize_ = 0;
    FileOffset readPos_ = 0;  // where the next read of the file starts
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
