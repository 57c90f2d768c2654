#include "import/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "import/import_error.h"
#include "import/vtk_reading.h"

namespace {

struct FormatName {
    std::string_view extension;  // lower case, without the dot
    InputFormat format;
};

// Every spelling taken, lower case. Gmsh picks its reader by the exact
// extension and hands any file none claims to its script interpreter, so
// the copy it reads is always named with the canonical spelling.
// VTK's readers are chosen by the copy's extension too (vtk_reader.cpp):
// the first spelling of each format is its canonical one.
constexpr FormatName kFormatNames[] = {
    {"msh", InputFormat::Msh},     {"vtk", InputFormat::Vtk},      {"unv", InputFormat::Unv},
    {"bdf", InputFormat::Nastran}, {"nas", InputFormat::Nastran},  {"mesh", InputFormat::Medit},
    {"stl", InputFormat::Stl},     {"p3d", InputFormat::P3d},      {"ply", InputFormat::Ply},
    {"ply2", InputFormat::Ply2},   {"wrl", InputFormat::Vrml},     {"vrml", InputFormat::Vrml},
    {"vtu", InputFormat::Vtu},     {"pvtu", InputFormat::Pvtu},    {"vtm", InputFormat::Vtm},
    {"exo", InputFormat::Exodus},  {"e", InputFormat::Exodus},     {"ex2", InputFormat::Exodus},
    {"cgns", InputFormat::Cgns},   {"case", InputFormat::EnSight}, {"pvd", InputFormat::Pvd},
};

const char* FileKind(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// A descriptor closed when the object ends.
class CFd {
public:
    explicit CFd(int value) : fd(value) {}
    ~CFd()
    {
        if (fd >= 0) ::close(fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return fd; }
    // Closes now; false when close reports an error.
    bool Close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The first bytes of a .msh file that make Gmsh read it as a mesh: the
// headers of its mesh readers. Any other beginning goes to the script
// interpreter.
bool IsMshHeader(std::string_view head)
{
    for (std::string_view header : {"$MeshFormat", "$Comments", "$NOD"}) {
        if (head.substr(0, header.size()) == header) return true;
    }
    return false;
}

}  // namespace

#ifdef QUENMARK_VTK_READER_INSTALLED
const char* const kTakenExtensions =
    ".msh, .vtk, .vtu, .pvtu, .vtm, .pvd, .e, .exo, .ex2"
#ifdef QUENMARK_VTK_READER_CGNS
    ", .cgns"
#endif
#ifdef QUENMARK_VTK_READER_ENSIGHT
    ", .case"
#endif
    ", .unv, .bdf, .nas, .mesh, .stl, .p3d, .ply, .ply2, .wrl, .vrml";
#else
const char* const kTakenExtensions =
    ".msh, .vtk, .unv, .bdf, .nas, .mesh, .stl, .p3d, .ply, .ply2, .wrl, .vrml";
#endif

bool IsVtkFamily(InputFormat format)
{
    switch (format) {
    case InputFormat::Vtk:
    case InputFormat::Vtu:
    case InputFormat::Pvtu:
    case InputFormat::Vtm:
    case InputFormat::Pvd:
    case InputFormat::Exodus:
    case InputFormat::Cgns:
    case InputFormat::EnSight: return true;
    default: return false;
    }
}

bool ReadByVtk(InputFormat format)
{
    return IsVtkFamily(format) && !VtkReaderModule().empty() && VtkFormatMissing(format).empty();
}

std::string VtkFormatMissing(InputFormat format)
{
    if (!IsVtkFamily(format)) return {};
    const bool vtk = VtkReaderBuilt() && !VtkReaderModule().empty();
    if (format == InputFormat::Vtk && !vtk) return {};  // Gmsh reads it
    if (!VtkReaderBuilt())
        return "this quenmark-import was built without VTK's readers (the build option "
               "QUENMARK_BUILD_VTK_IMPORT, which needs paraview-dev or libvtk9-dev)";
    if (!vtk) return VtkReaderModuleMissing();
    if (format == InputFormat::Cgns && !VtkReaderHasCgns())
        return "the VTK this quenmark-import was built with has no CGNS reader";
    if (format == InputFormat::EnSight && !VtkReaderHasEnSight())
        return "the VTK this quenmark-import was built with has no EnSight reader";
    return {};
}

bool InputFormatOfName(std::string_view path, InputFormat& format)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    std::string extension;
    for (char c : name.substr(dot + 1))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const FormatName& entry : kFormatNames) {
        if (entry.extension == extension) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

std::string_view CanonicalExtension(InputFormat format)
{
    for (const FormatName& entry : kFormatNames)
        if (entry.format == format) return entry.extension;
    return "msh";
}

CPrivateFolder::~CPrivateFolder()
{
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

namespace {

// Why TMPDIR cannot hold the private folder, or "" when it can.
std::string TemporaryFolderProblem(const std::string& folder)
{
    if (folder.front() != '/') return "is not an absolute path";
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::string("cannot be used: ") + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::string("cannot be written: ") + std::strerror(errno);
    return "";
}

}  // namespace

bool CPrivateFolder::Create(bool verbose)
{
    std::string base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
        const std::string problem = TemporaryFolderProblem(tmpdir);
        if (problem.empty()) {
            base = tmpdir;
        } else if (verbose) {
            field::WriteLine("TMPDIR '" + field::PrintableName(tmpdir) + "' " + problem +
                             "; the private folder is made under /tmp");
        }
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    path = base + "/quenmark-import-XXXXXX";
    removal.emplace(path.c_str(), field::CRemovalOnSignal::Kind::kFolder);
    const bool made = ::mkdtemp(path.data()) != nullptr;
    const int makeError = errno;
    if (!removal->Created(made) || !made) {
        removal.reset();
        path.clear();
        return ImportError("Cannot create a private folder under '" + field::PrintableName(base) +
                           "': " + std::strerror(made ? EINTR : makeError));
    }
    return true;
}

std::uint64_t CountContent(std::string_view text, bool& afterBlank)
{
    std::uint64_t content = 0;
    for (const char c : text) {
        const bool blank =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        content += blank && afterBlank ? 0 : 1;
        afterBlank = blank;
    }
    return content;
}

bool CopyRegularFile(const std::string& path, const CopiedName& name, int openFlags,
                     const std::string& copyPath, InputSize& size)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the check
    // below refuses it before anything is read.
    CFd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | openFlags));
    if (in.Get() < 0)
        return ImportError("Cannot open " + name.file + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0)
        return ImportError("Cannot read " + name.file + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return ImportError(name.quoted + " is " + FileKind(info.st_mode) +
                           ", not a regular file; only regular files are read");
    const int flags = ::fcntl(in.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(in.Get(), F_SETFL, flags & ~O_NONBLOCK);

    CFd out(::open(copyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return ImportError("Cannot create the private copy of " + name.quoted + ": " +
                           std::strerror(errno));
    // The file's size when opened bounds the copy, so that a file that
    // grows while it is read cannot make the copy endless.
    const std::uint64_t expected = static_cast<std::uint64_t>(info.st_size);
    std::vector<char> buffer(1 << 20);
    std::uint64_t copied = 0;
    bool afterBlank = false;
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return ImportError("Cannot read " + name.file + ": " + std::strerror(errno));
        }
        if (got == 0) break;
        copied += static_cast<std::uint64_t>(got);
        size.content += CountContent(std::string_view(buffer.data(), static_cast<std::size_t>(got)),
                                     afterBlank);
        if (copied > expected)
            return ImportError(name.quoted + " grew while it was read; it is not read");
        if (!WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(got)))
            return ImportError("Cannot write the private copy of " + name.quoted + ": " +
                               std::strerror(errno));
    }
    size.bytes += copied;
    if (copied != expected)
        return ImportError(name.quoted + " shrank while it was read; it is not read");
    if (!out.Close())
        return ImportError("Cannot write the private copy of " + name.quoted + ": " +
                           std::strerror(errno));
    return true;
}

bool CopyInput(const std::string& path, InputFormat format, const std::string& copyPath,
               InputSize& size)
{
    const std::string name = field::PrintableName(path);
    size = InputSize{};
    if (!CopyRegularFile(path, {"'" + name + "'", "the input file '" + name + "'"}, 0, copyPath,
                         size))
        return false;

    // The header check reads the copy, the very bytes Gmsh will read.
    std::array<char, 16> head{};
    CFd copy(::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC));
    const ssize_t headSize = copy.Get() < 0 ? -1 : ::pread(copy.Get(), head.data(), head.size(), 0);
    if (headSize < 0)
        return ImportError("Cannot read the private copy of '" + name +
                           "': " + std::strerror(errno));
    if (format == InputFormat::Msh &&
        !IsMshHeader(std::string_view(head.data(), static_cast<std::size_t>(headSize))))
        return ImportError("'" + name +
                           "' does not begin with a $MeshFormat or $Comments section; Gmsh "
                           "scripts are never run");
    return true;
}
