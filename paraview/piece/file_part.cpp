#include "paraview/piece/file_part.h"

#include <algorithm>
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

std::size_t ReadPart(const CModelFile& file, FileOffset offset, std::size_t size, char* out)
{
    if (!file.IsOpen() || offset < 0) return 0;
    const long long got = file.ReadAt(out, size, offset);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::string ReadPart(const CModelFile& file, FileOffset offset, std::size_t size)
{
    std::string bytes(size, '\0');
    bytes.resize(ReadPart(file, offset, size, bytes.data()));
    return bytes;
}

FileOffset LineStartFrom(const CModelFile& file, FileOffset offset, FileOffset limit)
{
    if (offset <= 0) return std::min<FileOffset>(0, limit);
    constexpr std::size_t kStep = std::size_t{1} << 16;
    std::vector<char> buffer(kStep);
    FileOffset at = offset - 1;  // the byte before the line's first
    while (at < limit) {
        const std::size_t got = ReadPart(file, at, kStep, buffer.data());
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
