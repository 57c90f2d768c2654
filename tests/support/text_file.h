// Whole files as text, for tests that write inputs and read outputs back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

// Writes text to path byte for byte, replacing what was there.
inline void WriteText(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of the open file fd from its start, whatever its offset.
inline std::string ReadOpenFile(int fd)
{
    std::string text;
    char buffer[65536];
    off_t at = 0;
    ssize_t got = 0;
    while (fd >= 0 && (got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

}  // namespace testsupport
