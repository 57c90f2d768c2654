#include "paraview/piece/file_part.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace piece {

std::size_t TakeLength(const char* p, const char* end)
{
    const auto left = static_cast<std::size_t>(end - p);
    const std::size_t most = std::min(left, kMaxTake);
    const void* newline = std::memchr(p, '\n', most);
    if (newline == nullptr) return most;
    return static_cast<std::size_t>(static_cast<const char*>(newline) - p) + 1;
}

CFilePart::CFilePart(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = info.st_size;
}

CFilePart::~CFilePart()
{
    if (fd_ >= 0) ::close(fd_);
}

std::size_t CFilePart::Read(FileOffset offset, std::size_t size, char* out) const
{
    if (fd_ < 0 || offset < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd_, out + done, size - done, offset + static_cast<FileOffset>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string CFilePart::Read(FileOffset offset, std::size_t size) const
{
    std::string bytes(size, '\0');
    bytes.resize(Read(offset, size, bytes.data()));
    return bytes;
}

FileOffset CFilePart::LineStartFrom(FileOffset offset, FileOffset limit) const
{
    if (offset <= 0) return std::min<FileOffset>(0, limit);
    constexpr std::size_t kStep = std::size_t{1} << 16;
    std::vector<char> buffer(kStep);
    FileOffset at = offset - 1;  // the byte before the line's first
    while (at < limit) {
        const std::size_t got = Read(at, kStep, buffer.data());
        if (got == 0) return limit;
        const void* newline = std::memchr(buffer.data(), '\n', got);
        if (newline != nullptr) {
            const auto found = at + (static_cast<const char*>(newline) - buffer.data()) + 1;
            return std::min(found, limit);
        }
        at += static_cast<FileOffset>(got);
    }
    return limit;
}

}  // namespace piece
