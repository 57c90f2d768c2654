#include "import/vtk_reading.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The module's place relative to the program's folder as installed, where
// the build tree made it, and the build tree (for its tests, which run
// elsewhere than in bin/): set by the build when it
// makes one.
#ifdef QUENMARK_VTK_READER_INSTALLED
constexpr std::string_view kInstalled = QUENMARK_VTK_READER_INSTALLED;
constexpr std::string_view kBuilt = QUENMARK_VTK_READER_BUILT;
constexpr std::string_view kBuildTree = QUENMARK_VTK_READER_BUILD_TREE;
#else
constexpr std::string_view kInstalled;
constexpr std::string_view kBuilt;
constexpr std::string_view kBuildTree;
#endif

// The folder of the running program, or empty.
std::string ProgramFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t size = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) return {};
    const std::string path(buffer.data(), static_cast<std::size_t>(size));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool VtkReaderBuilt() { return !kInstalled.empty(); }

std::string VtkReaderModule()
{
    if (!VtkReaderBuilt()) return {};
    const std::string folder = ProgramFolder();
    const std::string installed =
        folder.empty() ? std::string() : folder + "/" + std::string(kInstalled);
    if (!installed.empty() && ::access(installed.c_str(), R_OK) == 0) return installed;
    // a program of the build tree that is not in its bin/ (a test)
    const std::string tree = std::string(kBuildTree) + "/";
    if (folder.compare(0, tree.size(), tree) == 0 &&
        ::access(std::string(kBuilt).c_str(), R_OK) == 0)
        return std::string(kBuilt);
    return {};
}

std::string VtkReaderModuleMissing()
{
    const std::string folder = ProgramFolder();
    return "VTK's reader module is not installed (it belongs at '" +
           (folder.empty() ? std::string(kInstalled) : folder + "/" + std::string(kInstalled)) +
           "')";
}

bool VtkReaderHasCgns()
{
#ifdef QUENMARK_VTK_READER_CGNS
    return true;
#else
    return false;
#endif
}

bool VtkReaderHasEnSight()
{
#ifdef QUENMARK_VTK_READER_ENSIGHT
    return true;
#else
    return false;
#endif
}

VtkReadEntry LoadVtkReader(std::string& error)
{
    if (!VtkReaderBuilt()) {
        error = "this quenmark-import was built without QUENMARK_BUILD_VTK_IMPORT";
        return nullptr;
    }
    const std::string place = VtkReaderModule();
    if (place.empty()) {
        error = VtkReaderModuleMissing();
        return nullptr;
    }
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        error = "VTK's reader module '" + place +
                "' cannot be loaded: " + (why != nullptr ? why : "unknown error");
        return nullptr;
    }
    void* entry = ::dlsym(module, kVtkReadEntry);
    if (entry == nullptr) {
        error =
            "VTK's reader module '" + place + "' has no entry point " + std::string(kVtkReadEntry);
        return nullptr;
    }
    return reinterpret_cast<VtkReadEntry>(entry);
}

void VtkEnvironment()
{
    for (const char* name : {"VTK_AUTOLOAD_PATH", "HDF5_PLUGIN_PATH", "HDF5_DRIVER",
                             "HDF5_DRIVER_CONFIG", "CGNS_LINK_PATH"})
        ::unsetenv(name);
    ::setenv("HDF5_PLUGIN_PRELOAD", "::", 1);  // HDF5: load no filter plugin at all
    ::setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
    ::setenv("NCRCENV_IGNORE", "1", 1);
}
