#include "import/gmsh_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gmsh.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <type_traits>

#include "base/messages.h"
#include "base/removal_on_signal.h"
#include "import/import_error.h"
#include "import/vtk_reading.h"
#include "import/reader_wall.h"

namespace {

// How the child ends, besides by a signal.
constexpr int kExitRead = 0;        // the mesh follows on the pipe
constexpr int kExitGmshError = 10;  // an error record follows
constexpr int kExitNoMemory = 11;   // an allocation failed (the address-space limit)
constexpr int kExitSetup = 12;      // the child could not be set up; an error record follows
constexpr int kExitPipe = 13;       // the pipe broke

// The result stream: a magic number, then records, each a tag byte and its
// fields in the machine's own representation (both ends are one program).
constexpr std::uint32_t kMagic = 0x51474d31;
enum RecordTag : char {
    kNodes = 'N',
    kType = 'T',
    kElems = 'G',
    kLost = 'L',
    kView = 'V',
    kDeclared = 'D',
    kError = 'E',
    kWall = 'W',
    kEnd = 'Z',
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimit = false;  // the sanitizer's shadow memory is address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimit = false;
#else
constexpr bool kAddressSpaceLimit = true;
#endif
#else
constexpr bool kAddressSpaceLimit = true;
#endif

// ---------------------------------------------------------------------------
// The child's side.

// Buffered writes to the pipe; a broken pipe ends the child.
class CPipeWriter {
public:
    explicit CPipeWriter(int pipeFd) : fd(pipeFd) { buffer.reserve(kSize); }
    ~CPipeWriter() = default;
    CPipeWriter(const CPipeWriter&) = delete;
    CPipeWriter& operator=(const CPipeWriter&) = delete;

    void Bytes(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        if (buffer.size() + size > kSize) Flush();
        if (size >= kSize) {
            WriteAll(p, size);
            return;
        }
        buffer.insert(buffer.end(), p, p + size);
    }
    template <typename T>
    void Value(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);
    }
    template <typename T>
    void Array(const std::vector<T>& values)
    {
        Value<std::uint64_t>(values.size());
        Bytes(values.data(), values.size() * sizeof(T));
    }
    void String(std::string_view text)
    {
        Value<std::uint64_t>(text.size());
        Bytes(text.data(), text.size());
    }
    void Flush()
    {
        WriteAll(buffer.data(), buffer.size());
        buffer.clear();
    }

private:
    static constexpr std::size_t kSize = 1 << 16;

    void WriteAll(const char* p, std::size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(fd, p, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                ::_exit(kExitPipe);
            }
            p += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    int fd;
    std::vector<char> buffer;
};

[[noreturn]] void ExitWithError(CPipeWriter& out, int status, std::string_view message)
{
    out.Value<char>(kError);
    out.String(message);
    out.Flush();
    ::_exit(status);
}

// The text of whatever Gmsh threw: it throws strings or numbers, and the
// standard library may throw its own exceptions from inside it.
std::string CaughtMessage(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::string& text) {
        if (!text.empty()) return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    std::string last;
    try {
        gmsh::logger::getLastError(last);
    } catch (...) {
    }
    return last.empty() ? std::string("unknown error") : last;
}

// Kilobytes of a "Vm..." line of /proc/self/status, or 0.
std::uint64_t StatusKb(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':')
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return 0;
}

void SetLimit(int resource, rlim_t soft, rlim_t hard)
{
    const struct rlimit limit {
        soft, hard
    };
    ::setrlimit(resource, &limit);
}

// The limits the child sets on itself: the reading's, lowered to the
// caller's where the caller's are lower, so that none is ever raised.
struct ChildLimits {
    rlim_t cpuSoft = RLIM_INFINITY;
    rlim_t cpuHard = RLIM_INFINITY;
    bool cpuByCaller = false;  // the caller's soft limit is the lower
    rlim_t asSoft = RLIM_INFINITY;
    rlim_t asHard = RLIM_INFINITY;
    bool memoryByCaller = false;
};

ChildLimits LimitsForChild(const GmshLimits& limits)
{
    ChildLimits child;
    struct rlimit caller {
        RLIM_INFINITY, RLIM_INFINITY
    };
    ::getrlimit(RLIMIT_CPU, &caller);
    child.cpuSoft = std::min<rlim_t>(limits.cpuSeconds, caller.rlim_cur);
    child.cpuHard = std::min<rlim_t>(limits.cpuSeconds + 1, caller.rlim_max);
    child.cpuByCaller = caller.rlim_cur < limits.cpuSeconds;
    if (kAddressSpaceLimit) {
        // the child starts with the address space of this process
        const rlim_t own = static_cast<rlim_t>(StatusKb("VmSize") * 1024 + limits.memoryBytes);
        caller = {RLIM_INFINITY, RLIM_INFINITY};
        ::getrlimit(RLIMIT_AS, &caller);
        child.asSoft = std::min(own, caller.rlim_cur);
        child.asHard = std::min(own, caller.rlim_max);
        child.memoryByCaller = caller.rlim_cur < own;
    }
    return child;
}

// The environment Gmsh and the libraries under it see: every folder they
// would look for configuration in is the private folder.
void PrivateEnvironment(const std::string& folder)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "PWD"})
        ::setenv(name, folder.c_str(), 1);
    // Gmsh loads every plugin in this folder; glibc's fatal messages go to
    // standard error (closed here) instead of the terminal.
    ::unsetenv("GMSHPLUGINSHOME");
    ::unsetenv("XDG_CONFIG_DIRS");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("LIBC_FATAL_STDERR_", "1", 1);
}

// FLTK reads its system and user preference files the first time an
// option is asked for, and writes them back; Gmsh sets one while it starts.
// Marking FLTK's options as read makes it keep its built-in defaults. The
// flag is a static member of FLTK's Fl class, found by its symbol so that
// no FLTK header is needed; a Gmsh built without FLTK has none.
void KeepFltkPreferencesAlone()
{
    if (void* optionsRead = ::dlsym(RTLD_DEFAULT, "_ZN2Fl13options_read_E"))
        *static_cast<unsigned char*>(optionsRead) = 1;
}

// Appends the element tags of every element of Gmsh type code's family in
// the entities Gmsh lists under that type. Only tags are asked for: Gmsh
// 4.8 sizes the node list by the type asked for and overruns it when an
// entity mixes orders of the family. Gmsh counts some families (trihedra)
// that it cannot hand over, leaving their tags 0: those are counted in lost.
void AddElementTags(int code, std::vector<std::size_t>& tags, std::uint64_t& lost)
{
    std::vector<std::size_t> found(1);
    std::vector<std::size_t> noNodes;
    gmsh::model::mesh::preallocateElementsByType(code, true, false, found, noNodes);
    if (found.empty()) return;
    gmsh::model::mesh::getElementsByType(code, found, noNodes);
    for (std::size_t tag : found) {
        if (tag == 0) {
            ++lost;
        } else {
            tags.push_back(tag);
        }
    }
}

GmshElemType TypeProperties(int code)
{
    GmshElemType info;
    std::vector<double> localCoords;
    info.code = code;
    gmsh::model::mesh::getElementProperties(code, info.name, info.dim, info.order, info.numNodes,
                                            localCoords, info.numPrimary);
    return info;
}

void SendType(CPipeWriter& out, const GmshElemType& info)
{
    out.Value<char>(kType);
    out.Value<std::int32_t>(info.code);
    out.String(info.name);
    out.Value<std::int32_t>(info.dim);
    out.Value<std::int32_t>(info.order);
    out.Value<std::int32_t>(info.numNodes);
    out.Value<std::int32_t>(info.numPrimary);
}

void SendLost(CPipeWriter& out, std::int32_t code, std::uint64_t count)
{
    out.Value<char>(kLost);
    out.Value<std::int32_t>(code);
    out.Value<std::uint64_t>(count);
}

void SendElems(CPipeWriter& out, const GmshElems& group)
{
    out.Value<char>(kElems);
    out.Value<std::int32_t>(group.type);
    out.Value<std::int32_t>(group.block);
    out.Array(group.tags);
    out.Array(group.nodes);
}

void SendNodeRecord(CPipeWriter& out, const std::vector<std::size_t>& tags,
                    const std::vector<double>& coords)
{
    out.Value<char>(kNodes);
    out.Array(tags);
    out.Array(coords);
}

void SendNodes(CPipeWriter& out)
{
    std::vector<std::size_t> tags;
    std::vector<double> coords;
    {
        std::vector<double> parametric;
        gmsh::model::mesh::getNodes(tags, coords, parametric, -1, -1, false, false);
    }
    if (coords.size() != 3 * tags.size()) throw std::string("Gmsh gave a short coordinate list");
    SendNodeRecord(out, tags, coords);
}

// Element tags as the file gave them, each with the tag it has after the
// renumbering, sorted by the first: the views keep the file's tags.
using ElementTagMap = std::vector<std::pair<std::size_t, std::size_t>>;

void SendElements(CPipeWriter& out, ElementTagMap& renumbered)
{
    std::vector<int> codes;
    gmsh::model::mesh::getElementTypes(codes);
    std::vector<std::size_t> before;
    {
        std::uint64_t ignored = 0;
        for (int code : codes) AddElementTags(code, before, ignored);
    }
    // Gmsh looks an element up by its tag as an int, and overruns its
    // table for a tag past 2^31 - 1; two elements of one tag cannot be
    // told apart. Numbered 1, 2, ... afresh (the tags are used for nothing
    // else), every element is found.
    gmsh::model::mesh::renumberElements();
    gmsh::model::mesh::getElementTypes(codes);
    std::vector<std::size_t> tags;
    std::map<int, std::uint64_t> lost;
    std::map<int, GmshElemType> types;
    for (int code : codes) {
        std::uint64_t missing = 0;
        AddElementTags(code, tags, missing);
        if (missing == 0) continue;
        lost[code] = missing;
        types.emplace(code, TypeProperties(code));
    }
    // the same walk over the same elements before and after
    renumbered.clear();
    if (before.size() == tags.size()) {
        renumbered.reserve(tags.size());
        for (std::size_t i = 0; i < tags.size(); ++i) renumbered.emplace_back(before[i], tags[i]);
        std::stable_sort(renumbered.begin(), renumbered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    before = {};

    // Each element once: Gmsh finds an element by its tag, so two elements
    // with one tag cannot be told apart.
    {
        std::vector<std::size_t> sorted(tags);
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            throw std::string("the mesh holds more than one element with tag " +
                              std::to_string(*twice));
    }

    std::map<int, GmshElems> byType;
    std::vector<std::size_t> nodes;
    for (std::size_t tag : tags) {
        int code = 0;
        gmsh::model::mesh::getElement(tag, code, nodes);
        auto typeIt = types.find(code);
        if (typeIt == types.end()) typeIt = types.emplace(code, TypeProperties(code)).first;
        const GmshElemType& info = typeIt->second;
        if (nodes.size() != static_cast<std::size_t>(info.numNodes))
            throw std::string("Gmsh gave " + std::to_string(nodes.size()) + " nodes for the '" +
                              info.name + "' element " + std::to_string(tag));
        GmshElems& group = byType[code];
        group.type = code;
        group.tags.push_back(tag);
        group.nodes.insert(group.nodes.end(), nodes.begin(), nodes.end());
    }
    for (const auto& [code, info] : types) SendType(out, info);
    for (const auto& [code, count] : lost) SendLost(out, code, count);
    for (auto& [code, group] : byType) {
        SendElems(out, group);
        group = GmshElems{};
    }
}

// The steps to look at for the steps asked for, in the order to try them:
// from first, count of them, by stride.
struct StepWalk {
    int first = 0;
    int count = 0;
    int stride = 1;
};

StepWalk StepsToTry(const ViewStepRequest& asked, int stepNum)
{
    if (asked.every || asked.step == kFirstStepWithValues) return {0, stepNum, 1};
    if (asked.step == kLastStepWithValues) return {stepNum - 1, stepNum, -1};
    if (asked.step >= 0 && asked.step < stepNum) return {asked.step, 1, 1};
    return {};
}

// One step of a view as Gmsh gives it, its element tags those of the file.
// Element-node data may give each element its own count of values, which
// the homogeneous form pads: it is read in the form of one list per tag.
// Throws for a view whose data is list-based.
void ReadViewStep(int tag, int step, bool elementNodes, std::string& dataType, int& numComponents,
                  GmshViewStep& data)
{
    data.step = step;
    if (!elementNodes) {
        gmsh::view::getHomogeneousModelData(tag, step, dataType, data.tags, data.values, data.time,
                                            numComponents);
        if (dataType != "ElementNodeData") return;
    }
    std::vector<std::vector<double>> lists;
    gmsh::view::getModelData(tag, step, dataType, data.tags, lists, data.time, numComponents);
    data.values.clear();
    data.counts.assign(lists.size(), 0);
    if (lists.size() != data.tags.size()) return;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        data.counts[i] = static_cast<std::uint32_t>(lists[i].size());
        data.values.insert(data.values.end(), lists[i].begin(), lists[i].end());
    }
}

// Whether a step read holds values in the form its kind requires, cut to
// what the tags take.
bool HoldsValues(const std::string& dataType, int numComponents, GmshViewStep& data)
{
    if (data.tags.empty() || numComponents <= 0) return false;
    const auto comps = static_cast<std::size_t>(numComponents);
    if (dataType == "ElementNodeData") {
        if (data.counts.size() != data.tags.size()) return false;
        for (std::uint32_t count : data.counts)
            if (count % comps != 0) return false;
        return true;
    }
    data.counts.clear();
    if (data.values.size() < comps * data.tags.size()) return false;
    data.values.resize(comps * data.tags.size());
    return true;
}

// Element tags of the file replaced by those the elements were sent with;
// a tag the mesh does not hold becomes 0, which no element has.
void RenumberViewTags(const ElementTagMap& renumbered, std::vector<std::size_t>& tags)
{
    for (std::size_t& tag : tags) {
        const auto it =
            std::lower_bound(renumbered.begin(), renumbered.end(), tag,
                             [](const auto& entry, std::size_t t) { return entry.first < t; });
        tag = it != renumbered.end() && it->first == tag ? it->second : 0;
    }
}

void SendView(CPipeWriter& out, const GmshView& view)
{
    out.Value<char>(kView);
    out.String(view.name);
    out.Value<std::int32_t>(view.tag);
    out.Value<std::uint8_t>(view.modelData ? 1 : 0);
    out.String(view.dataType);
    out.Value<std::int32_t>(view.numComponents);
    out.Value<std::int32_t>(view.stepNum);
    out.Value<std::uint64_t>(view.steps.size());
    for (const GmshViewStep& data : view.steps) {
        out.Value<std::int32_t>(data.step);
        out.Value<double>(data.time);
        out.Array(data.tags);
        out.Array(data.counts);
        out.Array(data.values);
    }
}

void SendViews(CPipeWriter& out, const ViewStepRequest& asked, const ElementTagMap& renumbered)
{
    std::vector<int> viewTags;
    gmsh::view::getTags(viewTags);
    for (int tag : viewTags) {
        GmshView view;
        view.tag = tag;
        const std::string prefix = "View[" + std::to_string(gmsh::view::getIndex(tag)) + "].";
        gmsh::option::getString(prefix + "Name", view.name);
        double stepNum = 0.0;
        gmsh::option::getNumber(prefix + "NbTimeStep", stepNum);
        view.stepNum = static_cast<std::int32_t>(std::clamp(stepNum, 0.0, 1e9));
        StepWalk walk = StepsToTry(asked, view.stepNum);
        // a step beyond the view's: its kind of data still comes from step 0
        const bool probeOnly = walk.count == 0 && view.stepNum > 0;
        if (probeOnly) walk = {0, 1, 1};
        for (int k = 0, step = walk.first; k < walk.count; ++k, step += walk.stride) {
            GmshViewStep data;
            std::string dataType;
            int numComponents = 0;
            try {
                ReadViewStep(tag, step, view.dataType == "ElementNodeData", dataType, numComponents,
                             data);
            } catch (...) {
                break;  // list-based data, not attached to the mesh
            }
            if (!view.modelData) {
                view.modelData = true;
                view.dataType = dataType;
                view.numComponents = numComponents;
            }
            const bool known = dataType == "NodeData" || dataType == "ElementData" ||
                               dataType == "ElementNodeData";
            if (probeOnly || !known) break;
            if (dataType != view.dataType || numComponents != view.numComponents ||
                !HoldsValues(dataType, numComponents, data))
                continue;
            if (dataType != "NodeData") RenumberViewTags(renumbered, data.tags);
            view.steps.push_back(std::move(data));
            if (!asked.every) break;
        }
        // the steps in increasing order, however they were walked
        std::sort(view.steps.begin(), view.steps.end(),
                  [](const GmshViewStep& a, const GmshViewStep& b) { return a.step < b.step; });
        SendView(out, view);
    }
}

// A whole mesh that another library read, in the records of Gmsh's
// reading, and the counts its reader says the file declares.
void SendMesh(CPipeWriter& out, const GmshMesh& mesh)
{
    SendNodeRecord(out, mesh.nodeTags, mesh.coords);
    for (const GmshElemType& info : mesh.types) SendType(out, info);
    for (const auto& [code, count] : mesh.lost) SendLost(out, code, count);
    for (const GmshElems& group : mesh.elems) SendElems(out, group);
    for (const GmshView& view : mesh.views) SendView(out, view);
    out.Value<char>(kDeclared);
    out.Value<std::uint8_t>(mesh.declared.hasNodes ? 1 : 0);
    out.Value<std::uint8_t>(mesh.declared.hasElements ? 1 : 0);
    out.Value<std::uint64_t>(mesh.declared.nodes);
    out.Value<std::uint64_t>(mesh.declared.elements);
}

// Keeps descriptor keep, moved to 3, and closes every other one: the
// standard streams and whatever the parent had open (a test harness's files
// among them). Returns 3.
int KeepOnlyDescriptor(int keep)
{
    constexpr int kPipe = 3;
    if (keep != kPipe) {
        ::dup2(keep, kPipe);
        ::close(keep);
    }
    for (const auto& [first, last] : {std::pair{0u, 2u}, std::pair{kPipe + 1u, ~0U}}) {
        if (::close_range(first, last, 0) != 0) {
            const long open = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
            for (long other = first; other <= std::min<long>(last, open); ++other)
                ::close(static_cast<int>(other));
        }
    }
    return kPipe;
}

// The child: reads the copy and hands the result to the pipe fd.
[[noreturn]] void RunChild(pid_t parent, int fd, const std::string& copyPath,
                           const std::string& folder, const ChildLimits& given,
                           const ViewStepRequest& steps, MeshLibrary library)
{
    // its own process group, which the importer kills whole when it ends
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // a parent that ended before the request sends no signal
    if (::getppid() != parent) ::_exit(kExitPipe);
    const int pipeFd = KeepOnlyDescriptor(fd);
    std::signal(SIGPIPE, SIG_IGN);
    // VTK's libraries are mapped while the child still sees the host's
    // files and may map code; the address space they take is added to the
    // limit, which counts from what the importer had (unless the caller's
    // own limit is the lower)
    VtkReadEntry readWithVtk = nullptr;
    std::string vtkError;
    ChildLimits limits = given;
    if (library == MeshLibrary::kVtk) {
        const std::uint64_t before = StatusKb("VmSize") * 1024;
        readWithVtk = LoadVtkReader(vtkError);
        const std::uint64_t after = StatusKb("VmSize") * 1024;
        const std::uint64_t grown = after > before ? after - before : 0;
        if (kAddressSpaceLimit && !limits.memoryByCaller) {
            limits.asSoft += static_cast<rlim_t>(grown);
            limits.asHard += static_cast<rlim_t>(grown);
        }
    }
    const WallPlace place = EnterOwnPlace(folder.c_str(), pipeFd, kExitPipe);
    CPipeWriter out(pipeFd);
    out.Value<std::uint32_t>(kMagic);
    out.Value<char>(kWall);
    out.Value<std::int32_t>(place.namespaces);
    out.Value<std::int32_t>(place.error);
    out.Value<std::uint8_t>(place.ownRoot ? 1 : 0);
    out.Flush();  // the wall is reported whatever ends the child
    if (library == MeshLibrary::kVtk && readWithVtk == nullptr)
        ExitWithError(out, kExitSetup, vtkError);
    ::prctl(PR_SET_DUMPABLE, 0);
    SetLimit(RLIMIT_CORE, 0, 0);
    SetLimit(RLIMIT_CPU, limits.cpuSoft, limits.cpuHard);
    if (kAddressSpaceLimit) SetLimit(RLIMIT_AS, limits.asSoft, limits.asHard);
    std::set_new_handler([] { ::_exit(kExitNoMemory); });
    // A crash ends the child by its signal, whatever handlers the program
    // installed (a sanitizer's among them): the parent names the signal.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
    EndOnOwnSignals();

    // Gmsh's folders: the private folder, which may now be the root
    const std::string home = place.ownRoot ? std::string("/") : folder;
    const std::string copy =
        place.ownRoot ? "/" + copyPath.substr(copyPath.find_last_of('/') + 1) : copyPath;
    PrivateEnvironment(home);
    if (readWithVtk != nullptr) VtkEnvironment();
    if (::chdir(home.c_str()) != 0) ExitWithError(out, kExitSetup, "the private folder is gone");
    KeepFltkPreferencesAlone();
    std::string error;
    if (!InstallCallFilter(pipeFd, error)) ExitWithError(out, kExitSetup, error);

    if (readWithVtk != nullptr) {
        GmshMesh mesh;
        std::string message;
        if (!readWithVtk(copy, steps, mesh, message)) ExitWithError(out, kExitGmshError, message);
        SendMesh(out, mesh);
        out.Value<char>(kEnd);
        out.Flush();
        ::_exit(kExitRead);
    }
    try {
        gmsh::initialize(0, nullptr, false);
        gmsh::option::setNumber("General.Terminal", 0);
        gmsh::option::setNumber("General.Verbosity", 0);
        gmsh::open(copy);
        SendNodes(out);
        ElementTagMap renumbered;
        SendElements(out, renumbered);
        SendViews(out, steps, renumbered);
    } catch (...) {
        ExitWithError(out, kExitGmshError, CaughtMessage(std::current_exception()));
    }
    out.Value<char>(kEnd);
    out.Flush();
    ::_exit(kExitRead);
}

// ---------------------------------------------------------------------------
// The parent's side.

// Reads the result stream; every count is checked against the bytes left
// before anything is allocated.
class CStreamReader {
public:
    CStreamReader(const char* data, std::size_t size) : p(data), end(data + size) {}

    template <typename T>
    bool Value(T& value)
    {
        if (static_cast<std::size_t>(end - p) < sizeof value) return false;
        std::memcpy(&value, p, sizeof value);
        p += sizeof value;
        return true;
    }
    template <typename T>
    bool Array(std::vector<T>& values)
    {
        std::uint64_t count = 0;
        if (!Value(count) || count > static_cast<std::size_t>(end - p) / sizeof(T)) return false;
        values.resize(count);
        if (count > 0) std::memcpy(values.data(), p, count * sizeof(T));
        p += count * sizeof(T);
        return true;
    }
    bool String(std::string& text)
    {
        std::uint64_t count = 0;
        if (!Value(count) || count > static_cast<std::size_t>(end - p)) return false;
        text.assign(p, count);
        p += count;
        return true;
    }
    bool AtEnd() const { return p == end; }

private:
    const char* p;
    const char* end;
};

// One view record after its tag: every step in increasing order within
// the view's steps, and its values in the form its kind of data requires.
bool DecodeView(CStreamReader& in, GmshView& view)
{
    std::uint8_t modelData = 0;
    std::uint64_t stepCount = 0;
    if (!in.String(view.name) || !in.Value(view.tag) || !in.Value(modelData) ||
        !in.String(view.dataType) || !in.Value(view.numComponents) || !in.Value(view.stepNum) ||
        !in.Value(stepCount))
        return false;
    view.modelData = modelData != 0;
    if (stepCount > 0 && (!view.modelData || view.numComponents <= 0)) return false;
    const auto comps = static_cast<std::size_t>(std::max(view.numComponents, 1));
    const bool elementNodes = view.dataType == "ElementNodeData";
    for (std::uint64_t k = 0; k < stepCount; ++k) {
        GmshViewStep data;
        if (!in.Value(data.step) || !in.Value(data.time) || !in.Array(data.tags) ||
            !in.Array(data.counts) || !in.Array(data.values))
            return false;
        if (data.step < 0 || data.step >= view.stepNum ||
            (!view.steps.empty() && data.step <= view.steps.back().step))
            return false;
        if (elementNodes) {
            if (data.counts.size() != data.tags.size()) return false;
            std::uint64_t sum = 0;
            for (std::uint32_t count : data.counts) {
                if (count % comps != 0) return false;
                sum += count;
            }
            if (sum != data.values.size()) return false;
        } else if (!data.counts.empty() || data.values.size() % comps != 0 ||
                   data.values.size() / comps != data.tags.size()) {
            return false;
        }
        view.steps.push_back(std::move(data));
    }
    return true;
}

// What a stream holds.
enum class StreamResult { kMesh, kError, kBroken };

// The mesh, or the error record the child ended with. Records arrive whole
// and in order: the child writes one only when it has all of it.
StreamResult DecodeStream(const std::vector<char>& data, GmshMesh& mesh, std::string& error,
                          WallPlace& place)
{
    CStreamReader in(data.data(), data.size());
    std::uint32_t magic = 0;
    if (!in.Value(magic) || magic != kMagic) return StreamResult::kBroken;
    for (;;) {
        char tag = 0;
        if (!in.Value(tag)) return StreamResult::kBroken;
        switch (tag) {
        case kWall: {
            std::uint8_t ownRoot = 0;
            if (!in.Value(place.namespaces) || !in.Value(place.error) || !in.Value(ownRoot))
                return StreamResult::kBroken;
            place.ownRoot = ownRoot != 0;
            place.known = true;
            break;
        }
        case kNodes:
            if (!in.Array(mesh.nodeTags) || !in.Array(mesh.coords) ||
                mesh.coords.size() != 3 * mesh.nodeTags.size())
                return StreamResult::kBroken;
            break;
        case kType: {
            GmshElemType info;
            if (!in.Value(info.code) || !in.String(info.name) || !in.Value(info.dim) ||
                !in.Value(info.order) || !in.Value(info.numNodes) || !in.Value(info.numPrimary) ||
                info.numNodes < 0 || info.numPrimary < 0 || mesh.Type(info.code) != nullptr)
                return StreamResult::kBroken;
            mesh.types.push_back(std::move(info));
            break;
        }
        case kElems: {
            GmshElems group;
            if (!in.Value(group.type) || !in.Value(group.block) || !in.Array(group.tags) ||
                !in.Array(group.nodes))
                return StreamResult::kBroken;
            const GmshElemType* info = mesh.Type(group.type);
            const auto perElem = static_cast<std::size_t>(info == nullptr ? 0 : info->numNodes);
            if (perElem == 0 || group.nodes.size() % perElem != 0 ||
                group.nodes.size() / perElem != group.tags.size())
                return StreamResult::kBroken;
            mesh.elems.push_back(std::move(group));
            break;
        }
        case kLost: {
            std::int32_t code = 0;
            std::uint64_t count = 0;
            if (!in.Value(code) || !in.Value(count) || mesh.Type(code) == nullptr)
                return StreamResult::kBroken;
            mesh.lost.emplace_back(code, count);
            break;
        }
        case kView: {
            GmshView view;
            if (!DecodeView(in, view)) return StreamResult::kBroken;
            mesh.views.push_back(std::move(view));
            break;
        }
        case kDeclared: {
            std::uint8_t hasNodes = 0;
            std::uint8_t hasElements = 0;
            if (!in.Value(hasNodes) || !in.Value(hasElements) || !in.Value(mesh.declared.nodes) ||
                !in.Value(mesh.declared.elements))
                return StreamResult::kBroken;
            mesh.declared.hasNodes = hasNodes != 0;
            mesh.declared.hasElements = hasElements != 0;
            break;
        }
        case kError:
            return in.String(error) && in.AtEnd() ? StreamResult::kError : StreamResult::kBroken;
        case kEnd: return in.AtEnd() ? StreamResult::kMesh : StreamResult::kBroken;
        default: return StreamResult::kBroken;
        }
    }
}

// Every occurrence of from in text replaced by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The --verbose line on the limits.
void ReportLimits(const std::string& reader, const GmshLimits& limits, const ChildLimits& child)
{
    std::string line = reader + "'s limits: " + std::to_string(limits.memoryBytes >> 20) +
                       " MB of memory, " + std::to_string(limits.cpuSeconds) + " s of CPU time, " +
                       std::to_string(limits.wallSeconds) + " s of wall-clock time";
    if (child.cpuByCaller)
        line += "; the caller's " + std::to_string(child.cpuSoft) + " s of CPU time";
    if (child.memoryByCaller)
        line += std::string(child.cpuByCaller ? " and " : "; the caller's ") +
                std::to_string(child.asSoft >> 20) + " MB of address space";
    if (child.cpuByCaller || child.memoryByCaller) line += " are lower";
    field::WriteLine(line);
}

// While alive, a stop from the terminal (SIGTSTP, SIGTTIN, SIGTTOU) stops
// the child's process group as well, and this process's continuation
// continues it: the terminal's signals reach only the terminal's process
// group, which the child has left. A stop signal this process ignores or
// handles itself is left as it is.
class CStopsReachTheChild {
public:
    explicit CStopsReachTheChild(pid_t group)
    {
        g_group.store(group);
        struct sigaction forward {};
        forward.sa_handler = OnStop;
        sigemptyset(&forward.sa_mask);
        forward.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kStops); ++i) {
            ::sigaction(kStops[i], nullptr, &before_[i]);
            installed_[i] =
                (before_[i].sa_flags & SA_SIGINFO) == 0 && before_[i].sa_handler == SIG_DFL;
            if (installed_[i]) ::sigaction(kStops[i], &forward, nullptr);
        }
    }
    ~CStopsReachTheChild()
    {
        for (std::size_t i = 0; i < std::size(kStops); ++i)
            if (installed_[i]) ::sigaction(kStops[i], &before_[i], nullptr);
        g_group.store(0);
    }
    CStopsReachTheChild(const CStopsReachTheChild&) = delete;
    CStopsReachTheChild& operator=(const CStopsReachTheChild&) = delete;

private:
    static constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
    static inline std::atomic<pid_t> g_group{0};

    // Stops the child's group, then this process as the signal does by
    // default; once continued, continues the group and takes the next stop.
    static void OnStop(int signal)
    {
        const int savedErrno = errno;
        const pid_t group = g_group.load();
        if (group > 0) ::kill(-group, SIGSTOP);
        struct sigaction stop {};
        struct sigaction ours {};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        ::sigaction(signal, &stop, &ours);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::sigaction(signal, &ours, nullptr);
        if (group > 0) ::kill(-group, SIGCONT);
        errno = savedErrno;
    }

    struct sigaction before_[std::size(kStops)]{};
    bool installed_[std::size(kStops)] = {};
};

// The --verbose line on where the child ran.
void ReportWall(const std::string& reader, const WallPlace& place)
{
    std::string line = reader + "'s process ran in ";
    if (place.namespaces == 0) {
        line += "no namespaces of its own";
        if (place.error != 0) line += std::string(" (") + std::strerror(place.error) + ")";
        line += ": the system-call filter alone confines it";
    } else {
        line += "new " + NamespaceNames(place.namespaces) + " namespaces";
        if ((place.namespaces & kWallNamespaces) != kWallNamespaces) {
            line += ", without " + NamespaceNames(kWallNamespaces & ~place.namespaces);
            if (place.error != 0) line += std::string(" (") + std::strerror(place.error) + ")";
        }
        line += place.ownRoot ? ", the private folder as its root" : "";
        line += ", behind the system-call filter";
    }
    field::WriteLine(line);
}

std::string SignalName(int signal)
{
    const char* name = ::strsignal(signal);
    return "signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

}  // namespace

const char* MeshLibraryName(MeshLibrary library)
{
    return library == MeshLibrary::kVtk ? "VTK" : "Gmsh";
}

const GmshElemType* GmshMesh::Type(std::int32_t code) const
{
    for (const GmshElemType& info : types)
        if (info.code == code) return &info;
    return nullptr;
}

std::uint64_t MemoryCeiling()
{
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::strtoull(line.c_str() + 13, nullptr, 10) * 1024 / 2;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
    return 0;
}

unsigned WallSecondsFor(unsigned cpuSeconds)
{
    return cpuSeconds > (std::numeric_limits<unsigned>::max() - 10) / 2
               ? std::numeric_limits<unsigned>::max()
               : 2 * cpuSeconds + 10;
}

GmshLimits DefaultGmshLimits(std::uint64_t contentSize, std::uint64_t ceiling)
{
    GmshLimits limits;
    const std::uint64_t perByte = std::min<std::uint64_t>(contentSize, std::uint64_t{1} << 50);
    limits.memoryBytes = (std::uint64_t{512} << 20) + 32 * perByte;
    if (ceiling != 0) limits.memoryBytes = std::min(limits.memoryBytes, ceiling);
    limits.cpuSeconds =
        10 + static_cast<unsigned>(std::min<std::uint64_t>(contentSize / 1000000, 100000));
    limits.wallSeconds = WallSecondsFor(limits.cpuSeconds);
    return limits;
}

bool ReadInGmshProcess(const std::string& copyPath, const std::string& folder,
                       const std::string& shownPath, const GmshLimits& limits, GmshMesh& mesh,
                       const ViewStepRequest& steps, bool verbose, MeshLibrary library)
{
    const std::string reading = " while reading '" + shownPath + "'";
    const std::string reader = MeshLibraryName(library);
    const ChildLimits childLimits = LimitsForChild(limits);
    if (verbose) ReportLimits(reader, limits, childLimits);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ImportError("Cannot start " + reader + ": no pipe: " + std::string(std::strerror(errno)));
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t child = field::ForkWithoutRemovals();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ImportError("Cannot start " + reader + ": " + std::string(std::strerror(errno)));
    }
    if (child == 0) {
        ::close(fds[0]);
        RunChild(parent, fds[1], copyPath, folder, childLimits, steps, library);
    }
    ::close(fds[1]);
    // the child's own process group (set on both sides, so that it is in
    // place whichever runs first): killed whole at the end
    ::setpgid(child, child);
    const CStopsReachTheChild stops(child);

    // The wall-clock time counts only while this process runs: a step of
    // the wait that took much longer than it could has been stopped (^Z)
    // or suspended, and counts as long as it could have taken.
    using Clock = std::chrono::steady_clock;
    const Clock::duration wall = std::chrono::seconds(limits.wallSeconds);
    Clock::duration counted{0};
    Clock::time_point last = Clock::now();
    const auto count = [&](Clock::duration longest) {
        const Clock::time_point now = Clock::now();
        counted += std::min<Clock::duration>(now - last, longest + std::chrono::milliseconds(250));
        last = now;
        return counted >= wall;
    };
    std::vector<char> data;
    std::vector<char> chunk(1 << 16);
    bool timedOut = false;
    bool tooLong = false;
    for (;;) {
        const auto wait = std::min<Clock::duration>(wall - counted, std::chrono::seconds(1));
        struct pollfd watch {
            fds[0], POLLIN, 0
        };
        const int ready =
            ::poll(&watch, 1,
                   static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(fds[0], chunk.data(), chunk.size());
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
            if (got > 0 && data.size() + static_cast<std::size_t>(got) > limits.memoryBytes) {
                tooLong = true;
                break;
            }
            if (got > 0) data.insert(data.end(), chunk.data(), chunk.data() + got);
        }
        if (count(wait)) {
            timedOut = true;
            break;
        }
    }
    ::close(fds[0]);

    // The child has closed its end (or must end now): wait for it within
    // what is left of the time, without reaping it, so that its process
    // group cannot yet be another's when it is killed; then reap it.
    bool killed = timedOut || tooLong;
    if (killed) ::kill(-child, SIGKILL);
    for (;;) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended,
                     WEXITED | WNOWAIT | (killed ? 0 : WNOHANG)) != 0) {
            if (errno == EINTR) continue;
            return ImportError(reader + "'s process is lost" + reading);
        }
        if (ended.si_pid == child) break;
        ::usleep(2000);
        if (count(std::chrono::milliseconds(2))) {
            timedOut = killed = true;
            ::kill(-child, SIGKILL);
        }
    }
    ::kill(-child, SIGKILL);
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) return ImportError(reader + "'s process is lost" + reading);
    }

    // what came back, the wall's report first
    mesh = GmshMesh{};
    std::string message;
    WallPlace place;
    const StreamResult result = DecodeStream(data, mesh, message, place);
    if (verbose && place.known) ReportWall(reader, place);

    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (code > kExitOnSignal && code < kExitOnSignal + 32) {
        signal = code - kExitOnSignal;
        code = -1;
    }
    const bool done =
        !timedOut && !tooLong && signal == 0 && code == kExitRead && result == StreamResult::kMesh;
    if (!done) mesh = GmshMesh{};
    if (done) return true;
    if (timedOut)
        return ImportError(reader + " took more than " + std::to_string(limits.wallSeconds) + " s" +
                           reading);
    if (tooLong)
        return ImportError(reader + " handed back more than " +
                           std::to_string(limits.memoryBytes >> 20) + " MB" + reading);
    if (signal != 0) {
        // The kernel judges the CPU-time limit on the clock ticks it charged
        // the child, the usage reports the time it ran: on a loaded host a
        // kill at the hard limit shows up to a few tenths less (1.897 s of
        // 2 s measured with twice as many busy processes as cores).
        const double limit = static_cast<double>(childLimits.cpuSoft);
        if (signal == SIGXCPU || (signal == SIGKILL && cpu >= 0.8 * limit - 0.1)) {
            if (childLimits.cpuByCaller)
                return ImportError(reader + " used more than " + std::to_string(childLimits.cpuSoft) +
                                   " s of CPU time, the caller's limit," + reading);
            return ImportError(reader + " used more than " + std::to_string(limits.cpuSeconds) +
                               " s of CPU time" + reading);
        }
        if (signal == SIGSYS)
            return ImportError(reader + " stopped on " + SignalName(signal) +
                               ", a system call its filter refuses," + reading);
        return ImportError(reader + " stopped on " + SignalName(signal) + reading);
    }
    if (code == kExitNoMemory && childLimits.memoryByCaller)
        return ImportError(reader + " needed more than the caller's address-space limit of " +
                           std::to_string(childLimits.asSoft >> 20) + " MB" + reading);
    if (code == kExitNoMemory)
        return ImportError(reader + " needed more than " + std::to_string(limits.memoryBytes >> 20) +
                           " MB of memory" + reading);
    if (code != kExitRead && code != kExitGmshError && code != kExitSetup)
        return ImportError(reader + "'s process ended with status " + std::to_string(code) + reading);
    if (result != StreamResult::kError || code == kExitRead)
        return ImportError(reader + "'s process handed back a broken result" + reading);
    // the reader's messages name the copy, by its path here or in its own root
    message = ReplaceAll(message, copyPath, shownPath);
    message = ReplaceAll(message, copyPath.substr(copyPath.find_last_of('/')), shownPath);
    // the child's text, whatever the file made it say, as one printable line
    message = field::PrintableName(message);
    if (code == kExitSetup) return ImportError("Cannot start " + reader + reading + ": " + message);
    return ImportError(reader + " cannot read '" + shownPath + "': " + message);
}
