// Temporary folders and model files for the tests: each fresh, of this
// process alone (runs of several build trees share the system's temporary
// folder), and removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh folder under base (the system's temporary folder unless given).
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // The path of name inside the folder.
    std::string Path(const std::string& name) const;
    // The names of everything directly in the folder.
    std::set<std::string> Names() const;

    std::filesystem::path path;
};

// A model file for one test: case.model in a fresh folder, written from
// inline text.
class TempModelFile {
public:
    explicit TempModelFile(std::string_view text = {});

    // Replaces the file's content, byte for byte.
    void Write(std::string_view text) const;
    std::string Read() const;

    TempFolder folder;
    std::string path;
};

}  // namespace testsupport
