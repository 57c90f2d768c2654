// A model file for one test: written from inline text to a fresh temporary
// path, removed with its folder when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "model/messages.h"

class TempModelFile {
public:
    explicit TempModelFile(std::string_view text = {})
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quenmark-model-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
        path = (folder / "case.model").string();
        Write(text);
    }
    TempModelFile(const TempModelFile&) = delete;
    TempModelFile& operator=(const TempModelFile&) = delete;
    ~TempModelFile()
    {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // Replaces the file's content, byte for byte.
    void Write(std::string_view text) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string Read() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder;
    std::string path;
};

// Turns fatal model errors into a FatalModelExit exception while it lives,
// so that a test can look at what was written before the error.
class ThrowOnFatalModelError {
public:
    ThrowOnFatalModelError() : previous(field::SetFatalHandler(&Throw)) {}
    ThrowOnFatalModelError(const ThrowOnFatalModelError&) = delete;
    ThrowOnFatalModelError& operator=(const ThrowOnFatalModelError&) = delete;
    ~ThrowOnFatalModelError() { field::SetFatalHandler(previous); }

private:
    [[noreturn]] static void Throw() { throw field::FatalModelExit{}; }
    field::FatalHandler previous;
};
