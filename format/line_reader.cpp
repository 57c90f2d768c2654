#include "format/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/messages.h"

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
// The file is known by its device, inode and size, so that a file
// rewritten or renamed over under the same path is scanned afresh. One pair
// per thread: the readers of one model pass their offset along on one
// thread, and models read on other threads at the same time keep theirs
// apart.
struct KnownLine {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileOffset fileSize = -1;
    FileOffset offset = -1;
    std::int64_t lineNo = 1;

    bool Matches(const CModelFile& file, FileOffset o) const
    {
        return offset == o && fileSize == file.Size() && device == file.Device() &&
               inode == file.Inode();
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

CModelFile::CModelFile(const std::string& path) : path_(path)
{
    // A device is not even opened (opening one may act on it); a FIFO is
    // opened without waiting for a writer, and the descriptor checked again,
    // since the name may have changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error_ = errno;
        return;
    }
    mode_ = info.st_mode;
    if (!S_ISREG(info.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = 0;
        mode_ = info.st_mode;
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    mode_ = info.st_mode;
    size_ = info.st_size;
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

CModelFile::~CModelFile()
{
    if (fd_ >= 0) ::close(fd_);
}

long long CModelFile::ReadAt(void* buffer, std::size_t size, FileOffset offset) const
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd_, out + done, size - done, offset + static_cast<FileOffset>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<long long>(done) : -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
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
    auto own = std::make_unique<CModelFile>(path);
    if (!own->IsOpen()) return false;
    own_ = std::move(own);
    return Open(*own_, offset);
}

bool CLineReader::Open(const CModelFile& file, FileOffset offset)
{
    if (file_ != nullptr && &file != own_.get()) Close();
    if (!file.IsOpen()) return false;
    file_ = &file;
    fileSize_ = file.Size() > 0 ? file.Size() : 0;
    if (offset < 0) offset = 0;
    chunk_.resize(kFirstChunkSize);
    chunkLen_ = 0;
    chunkPos_ = 0;
    chunkStart_ = offset;
    readPos_ = offset;
    openOffset_ = offset;
    eof_ = false;
    line_[0] = '\0';
    haveLine_ = false;
    lineEnded_ = false;
    lineNo_ = 0;

    KnownLines& known = TheKnownLines();
    if (offset == 0) {
        nextLineNo_ = 1;
    } else if (known.closed.Matches(file, offset)) {
        nextLineNo_ = known.closed.lineNo;
    } else if (known.opened.Matches(file, offset)) {
        nextLineNo_ = known.opened.lineNo;
    } else {
        // Count the newlines in front of the offset once.
        nextLineNo_ = 1;
        std::vector<char> buffer(kChunkSize);
        for (FileOffset at = 0; at < offset;) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<FileOffset>(offset - at, static_cast<FileOffset>(kChunkSize)));
            const long long got = file.ReadAt(buffer.data(), want, at);
            if (got <= 0) break;
            nextLineNo_ += std::count(buffer.data(), buffer.data() + got, '\n');
            at += got;
        }
    }
    known.opened = KnownLine{file.Device(), file.Inode(), file.Size(), offset, nextLineNo_};
    return true;
}

void CLineReader::Close()
{
    if (file_ == nullptr) return;
    TheKnownLines().closed =
        KnownLine{file_->Device(), file_->Inode(), file_->Size(), Tell(), nextLineNo_};
    file_ = nullptr;
    own_.reset();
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
    // A file cut short since it was opened ends where it now ends; one that
    // grew is read up to the size it had.
    const FileOffset left = fileSize_ - readPos_;
    const std::size_t want =
        left <= 0 ? 0 : static_cast<std::size_t>(std::min<FileOffset>(left, chunk_.size() - keep));
    const long long got = want == 0 ? 0 : file_->ReadAt(chunk_.data() + keep, want, readPos_);
    // Fewer bytes than the file held when it was opened: it has been cut
    // short since (or cannot be read), and what it now holds is no model.
    if (got < 0) {
        FatalInputError(std::string("The file cannot be read: ") + std::strerror(errno),
                        nextLineNo_);
    }
    if (got < static_cast<long long>(want))
        FatalInputError("The file was cut short while it was read", nextLineNo_);
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    readPos_ += got;
    chunkLen_ += static_cast<std::size_t>(got);
    return true;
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
    if (file_ == nullptr) return 0;
    const FileOffset end = Tell();
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<FileOffset>(end, static_cast<FileOffset>(kChunkSize))));
    std::int64_t lineNo = 1;
    char before = '\0';  // the byte in front of the one looked at
    for (FileOffset at = 0; at < end;) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<FileOffset>(end - at, static_cast<FileOffset>(buffer.size())));
        const long long got = file_->ReadAt(buffer.data(), want, at);
        if (got <= 0) break;
        for (long long i = 0; i < got; ++i) {
            if (buffer[static_cast<std::size_t>(i)] == '\n') {
                if (before == '\r') return lineNo;
                ++lineNo;
            }
            before = buffer[static_cast<std::size_t>(i)];
        }
        at += got;
    }
    return 0;
}

void CLineReader::SkipTo(FileOffset offset, std::int64_t lineNo, std::string_view line)
{
    if (file_ == nullptr) return;
    readPos_ = offset;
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
