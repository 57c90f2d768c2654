// Whole files as text, for tests that write inputs and read outputs back.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Writes text to path byte for byte, replacing what was there.
inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
