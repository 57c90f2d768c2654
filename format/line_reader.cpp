#include "format/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace field {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;
// The first read of a reader is small: readers open the file anew for every
// block, and most blocks are short. The chunk doubles with every further
// read up to kChunkSize.
constexpr std::size_t kFirstChunkSize = std::size_t{1} << 14;

// Line numbers of the last position a reader opened at and the last one a
// reader closed at. Readers pass one offset along: each opens where the one
// before it stopped, and ReadBlock opens where the registry's look at the
// block head opened, so both are needed to spare a rescan of everything in
// front of the offset (which over many blocks would grow quadratically).
// The file size is part of the key, so that a file rewritten under the same
// path is scanned afresh. One pair per thread: the readers of one model
// pass their offset along on one thread, and models read on other threads
// at the same time keep theirs apart.
struct KnownLine {
    std::string path;
    FileOffset fileSize = -1;
    FileOffset offset = -1;
    std::int64_t lineNo = 1;

    bool Matches(const std::string& p, FileOffset size, FileOffset o) const
    {
        return offset == o && fileSize == size && path == p;
    }
};

struct KnownLines {
    KnownLine opened;
    KnownLine closed;
};

KnownLines& TheKnownLines()
{
    thread_local KnownLines known;
    return known;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path)
{
    // A device is not even opened (opening one may act on it); a FIFO is
    // opened without waiting for a writer, and the descriptor checked again,
    // since the name may have changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) ::close(fd);
    return file;
}

CLineReader::CLineReader() { line_[0] = '\0'; }

CLineReader::~CLineReader() { Close(); }

bool CLineReader::IsBlankLine(const char* line)
{
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\n') return false;
    }
    return true;
}

std::string_view CLineReader::Line() const { return std::string_view(line_, std::strlen(line_)); }

bool CLineReader::Open(const std::string& path, FileOffset offset)
{
    Close();
    std::FILE* file = OpenRegularFile(path);
    if (file == nullptr) return false;
    file_ = file;
    path_ = path;
    fileSize_ = 0;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        long size = std::ftell(file_);
        if (size > 0) fileSize_ = size;
    }
    if (offset < 0) offset = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        offset = fileSize_;
        std::fseek(file_, 0, SEEK_END);
    }
    chunk_.resize(kFirstChunkSize);
    chunkLen_ = 0;
    chunkPos_ = 0;
    chunkStart_ = offset;
    openOffset_ = offset;
    eof_ = false;
    line_[0] = '\0';
    haveLine_ = false;
    lineEnded_ = false;
    lineNo_ = 0;

    KnownLines& known = TheKnownLines();
    if (offset == 0) {
        nextLineNo_ = 1;
    } else if (known.closed.Matches(path, fileSize_, offset)) {
        nextLineNo_ = known.closed.lineNo;
    } else if (known.opened.Matches(path, fileSize_, offset)) {
        nextLineNo_ = known.opened.lineNo;
    } else {
        // Count the newlines in front of the offset once.
        nextLineNo_ = 1;
        std::FILE* scan = OpenRegularFile(path);
        if (scan != nullptr) {
            std::vector<char> buffer(kChunkSize);
            FileOffset left = offset;
            while (left > 0) {
                std::size_t want = left < static_cast<FileOffset>(kChunkSize)
                                       ? static_cast<std::size_t>(left)
                                       : kChunkSize;
                std::size_t got = std::fread(buffer.data(), 1, want, scan);
                if (got == 0) break;
                for (std::size_t i = 0; i < got; ++i) nextLineNo_ += buffer[i] == '\n';
                left -= static_cast<FileOffset>(got);
            }
            std::fclose(scan);
        }
    }
    known.opened = KnownLine{path, fileSize_, offset, nextLineNo_};
    return true;
}

void CLineReader::Close()
{
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    TheKnownLines().closed = KnownLine{path_, fileSize_, Tell(), nextLineNo_};
    chunk_.clear();
    chunk_.shrink_to_fit();
}

bool CLineReader::Fill()
{
    if (eof_ || file_ == nullptr) return false;
    chunkStart_ += static_cast<FileOffset>(chunkPos_);
    std::size_t keep = chunkLen_ - chunkPos_;
    if (keep > 0) std::memmove(chunk_.data(), chunk_.data() + chunkPos_, keep);
    chunkLen_ = keep;
    chunkPos_ = 0;
    const bool readBefore = chunkStart_ + static_cast<FileOffset>(keep) > openOffset_;
    if (readBefore && chunk_.size() < kChunkSize) chunk_.resize(2 * chunk_.size());
    std::size_t got = std::fread(chunk_.data() + keep, 1, chunk_.size() - keep, file_);
    if (got == 0) eof_ = true;
    chunkLen_ += got;
    return got > 0;
}

bool CLineReader::NextLine()
{
    constexpr std::size_t kMaxTake = kLineBufferSize - 1;
    if (chunkLen_ - chunkPos_ < kMaxTake && !eof_) Fill();
    std::size_t avail = chunkLen_ - chunkPos_;
    if (avail == 0) return false;
    std::size_t take = avail < kMaxTake ? avail : kMaxTake;
    const char* begin = chunk_.data() + chunkPos_;
    const void* newline = std::memchr(begin, '\n', take);
    bool ended = newline != nullptr;
    if (ended) take = static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
    std::memcpy(line_, begin, take);
    line_[take] = '\0';
    chunkPos_ += take;
    haveLine_ = true;
    lineEnded_ = ended;
    lineNo_ = nextLineNo_;
    if (ended) ++nextLineNo_;
    return true;
}

std::int64_t CLineReader::FirstCrLfLine() const
{
    std::FILE* scan = OpenRegularFile(path_);
    if (scan == nullptr) return 0;
    FileOffset left = Tell();
    std::vector<char> buffer(
        left < static_cast<FileOffset>(kChunkSize) ? static_cast<std::size_t>(left) : kChunkSize);
    std::int64_t lineNo = 1;
    char before = '\0';  // the byte in front of the one looked at
    std::int64_t found = 0;
    while (left > 0 && found == 0) {
        const std::size_t want = left < static_cast<FileOffset>(kChunkSize)
                                     ? static_cast<std::size_t>(left)
                                     : kChunkSize;
        const std::size_t got = std::fread(buffer.data(), 1, want, scan);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                if (before == '\r') {
                    found = lineNo;
                    break;
                }
                ++lineNo;
            }
            before = buffer[i];
        }
        left -= static_cast<FileOffset>(got);
    }
    std::fclose(scan);
    return found;
}

void CLineReader::SkipTo(FileOffset offset, std::int64_t lineNo, std::string_view line)
{
    if (file_ == nullptr) return;
    std::fseek(file_, static_cast<long>(offset), SEEK_SET);
    chunkStart_ = offset;
    chunkLen_ = 0;
    chunkPos_ = 0;
    eof_ = false;
    const std::size_t take = std::min(line.size(), kLineBufferSize - 1);
    std::memcpy(line_, line.data(), take);
    line_[take] = '\0';
    haveLine_ = true;
    lineEnded_ = true;
    lineNo_ = lineNo;
    nextLineNo_ = lineNo + 1;
}

bool CLineReader::NextContentLine()
{
    while (NextLine()) {
        if (!IsCommentLine(line_) && !IsBlankLine(line_)) return true;
    }
    return false;
}

}  // namespace field
