#include "import/model_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "import/import_error.h"
#include "model/elem_ary_uns.h"

namespace {

// Appends value to the buffer in its shortest round-trip form.
char* PutReal(char* out, char* end, double value) { return std::to_chars(out, end, value).ptr; }

// A new file next to path under a name of its own, created exclusively so
// that a file left by another run is never written into. Empty name when
// none can be created.
std::FILE* CreateTemporary(const std::string& path, std::string& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path;
        tempPath += ".part";
        tempPath += std::to_string(::getpid());
        if (attempt > 0) {
            tempPath += '-';
            tempPath += std::to_string(attempt);
        }
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            std::FILE* file = ::fdopen(fd, "w");
            if (file == nullptr) {
                ::close(fd);
                std::remove(tempPath.c_str());
                break;
            }
            return file;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return nullptr;
}

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The blocks after the node block, appended by name as the element arrays
// write themselves; false after an "Error!-->" line.
bool AppendElemAndViewBlocks(const std::string& tempPath, const ImportedMesh& mesh, ElemType shown,
                             const std::string& label, std::int32_t& shownId)
{
    std::int32_t id = 0;
    for (int t = 0; t < kElemTypeCount; ++t) {
        if (mesh.elemNum[t] == 0) continue;
        const ElemType type = static_cast<ElemType>(t);
        const auto perElem = static_cast<std::uint32_t>(TopologyOf(type).nodeCount);
        field::CElemAry_UNS ary;
        ary.SetElems(ElemTypeName(type), mesh.elemNum[t], perElem, mesh.elems[t].data());
        ++id;
        if (type == shown) shownId = id;
        // The array reports an unopenable file by its message alone, so the
        // size tells whether its block arrived.
        const std::uintmax_t before = FileSize(tempPath);
        ary.WriteBlock(tempPath, id);
        if (FileSize(tempPath) <= before)
            return ImportError("Cannot write the element blocks to '" + tempPath + "'");
    }
    std::FILE* file = std::fopen(tempPath.c_str(), "a");
    if (file == nullptr) return ImportError("Cannot open '" + tempPath + "' to finish it");
    const bool written = WriteViewBlock(file, label, shownId);
    if (std::fclose(file) != 0 || !written)
        return ImportError("Cannot write the view block to '" + tempPath + "'");
    return true;
}

}  // namespace

bool WriteNodeBlock(std::FILE* file, const ImportedMesh& mesh)
{
    const std::uint32_t nodeNum = mesh.NodeNum();
    std::fprintf(file, "$$$$$$\nNODE_ARY\n1\n%u 6\n2\n", nodeNum);
    std::fprintf(file, "1 %d 3 POSITION\n2 %d 3 DISPLACEMENT\n", kPositionVarId,
                 kDisplacementVarId);
    // number and six reals of at most 24 characters each, spaces, newline
    char line[256];
    char* const end = line + sizeof line;
    for (std::uint32_t i = 0; i < nodeNum; ++i) {
        char* p = std::to_chars(line, end, std::uint64_t{i} + 1).ptr;
        for (const std::vector<double>* values : {&mesh.positions, &mesh.displacement}) {
            for (int c = 0; c < 3; ++c) {
                *p++ = ' ';
                p = PutReal(p, end, (*values)[std::size_t{i} * 3 + c]);
            }
        }
        *p++ = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(p - line), file);
    }
    return std::ferror(file) == 0;
}

bool WriteViewBlock(std::FILE* file, const std::string& label, std::int32_t elemAryId)
{
    // one line, within the line limit, not a comment and not blank
    std::string text = label.substr(0, 400);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.empty() || text[0] == '#' || text.find_first_not_of(' ') == std::string::npos)
        text = "Imported mesh " + text;
    std::fprintf(file, "$$$$$$\nVIEW\n1\n%s\nVECTOR\n%d\n%d\n%d\n", text.c_str(), elemAryId,
                 kPositionVarId, kDisplacementVarId);
    return std::ferror(file) == 0;
}

std::int32_t WriteImportedModel(const std::string& path, const ImportedMesh& mesh, ElemType shown,
                                const std::string& label)
{
    if (mesh.NodeNum() == 0 || mesh.elemNum[static_cast<int>(shown)] == 0) {
        ImportError(std::string("No ") + ElemTypeName(shown) + " elements to show");
        return 0;
    }
    std::string tempPath;
    std::FILE* file = CreateTemporary(path, tempPath);
    if (file == nullptr) {
        ImportError("Cannot create a file next to '" + path + "': " + std::strerror(errno));
        return 0;
    }
    const bool nodesWritten = WriteNodeBlock(file, mesh);
    const bool closed = std::fclose(file) == 0;
    std::int32_t shownId = 0;
    bool done = false;
    if (!nodesWritten || !closed) {
        ImportError("Cannot write the node block to '" + tempPath + "'");
    } else if (AppendElemAndViewBlocks(tempPath, mesh, shown, label, shownId)) {
        if (std::rename(tempPath.c_str(), path.c_str()) == 0) {
            done = true;
        } else {
            ImportError("Cannot rename '" + tempPath + "' to '" + path +
                        "': " + std::strerror(errno));
        }
    }
    if (!done) {
        std::remove(tempPath.c_str());
        return 0;
    }
    return shownId;
}
