/*
 * Creates uniquely named temporary folders and removes them with their contents on destruction.
 * TempModelFile builds on TempFolder, keeping one file inside its own folder.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "text_file.h"

namespace testsupport {

TempFolder::TempFolder(const std::filesystem::path& base)
{
    std::string pattern = (base / "quenmark-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::Path(const std::string& name) const { return (path / name).string(); }

std::set<std::string> TempFolder::Names() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// folder is declared before path, so it exists by the time path is built from it.
TempModelFile::TempModelFile(std::string_view text) : path(folder.Path("case.model"))
{
    Write(text);
}

void TempModelFile::Write(std::string_view text) const { WriteText(path, text); }

std::string TempModelFile::Read() const { return ReadText(path); }

}  // namespace testsupport
