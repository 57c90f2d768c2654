// Gmsh behind a wall: the library reads the private copy of an input in a
// child process of its own, and only plain tables come back. VTK's readers
// are a second reader behind the same wall (import/vtk_reading.h): the same
// child, the same limits and confinement, the same tables.
//
// The child dies with its parent, runs in a process group of its own, which
// the parent kills whole when the reading ends, dumps no core, has an
// address-space limit in proportion to the input and a CPU-time limit, and
// holds no descriptor but its pipe. Its home, configuration and temporary
// folders are the private folder, and before Gmsh starts it is put behind
// the wall of import/reader_wall.h: namespaces of its own with the private
// folder as its root where the kernel allows them, and a system-call allow
// list, so that it can neither open a file for writing, create, rename or
// remove one, nor run a program, start a process, open a socket or act on
// another process. Gmsh starts without reading its configuration files, and
// FLTK, which Gmsh links, without reading or rewriting its preferences. The
// parent waits with a wall-clock limit; whatever ends the child early
// becomes one error line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Limits of one reading.
struct GmshLimits {
    std::uint64_t memoryBytes = 0;  // address space the child may add to what it has at the start
    unsigned cpuSeconds = 0;
    unsigned wallSeconds = 0;
};

// The most memory the limits in proportion to the input give: half of the
// memory the system has available (MemAvailable) when asked, so that no
// input can make the child take the machine's memory; 0 when unknown.
std::uint64_t MemoryCeiling();

// Twice cpuSeconds plus 10 s.
unsigned WallSecondsFor(unsigned cpuSeconds);

// Limits in proportion to an input of contentSize bytes of content (blank
// runs counted once, InputSize), so that padding buys nothing: 512 MiB plus
// 32 bytes per byte of content, at most ceiling (unless 0), 10 s of CPU time
// plus 1 s per MB, and WallSecondsFor that of wall-clock time.
GmshLimits DefaultGmshLimits(std::uint64_t contentSize, std::uint64_t ceiling);

// One Gmsh element type as its properties describe it.
struct GmshElemType {
    std::int32_t code = 0;  // Gmsh's type number
    std::string name;       // "Tetrahedron 10", "Prism 6", ...
    std::int32_t dim = 0;
    std::int32_t order = 0;
    std::int32_t numNodes = 0;
    std::int32_t numPrimary = 0;  // corner nodes
};

// The elements of one exact Gmsh type, in the order Gmsh holds them: each
// read with its own type and node list, so that an entity holding several
// orders of one family gives each element its own nodes.
struct GmshElems {
    std::int32_t type = 0;           // code of an entry of GmshMesh::types
    std::int32_t block = 0;          // the file's block (VTK: an Exodus element block, a part)
    std::vector<std::size_t> tags;   // one per element
    std::vector<std::size_t> nodes;  // numNodes node tags per element
};

// Which time step of each view is taken: a step number (from 0), or one of
// these.
inline constexpr std::int32_t kFirstStepWithValues = -1;
inline constexpr std::int32_t kLastStepWithValues = -2;

// The steps of every view handed back: the one step asked for (a number,
// or each view's first or last that holds values), or every step that
// holds values.
struct ViewStepRequest {
    std::int32_t step = kFirstStepWithValues;
    bool every = false;
};

// One time step of a view as Gmsh gives it: the tags of the nodes
// (NodeData) or of the elements (ElementData, ElementNodeData) it gives
// values for, and the values, tag after tag: numComponents each for node
// and element data; for element-node data counts[i] for tag i, numComponents
// for each node of the element in its order.
struct GmshViewStep {
    std::int32_t step = 0;
    double time = 0.0;
    std::vector<std::size_t> tags;
    std::vector<std::uint32_t> counts;  // element-node data only
    std::vector<double> values;
};

// One post-processing view of stepNum time steps. For a view attached to
// the mesh, dataType and numComponents describe its data (the first step
// Gmsh gives data for), and steps holds those asked for that hold values,
// in increasing order. Element tags are those of GmshMesh::elems.
struct GmshView {
    std::string name;
    std::int32_t tag = 0;
    bool modelData = false;  // attached to the mesh (not list-based)
    std::string dataType;    // "NodeData", "ElementData", "ElementNodeData", ...
    std::int32_t numComponents = 0;
    std::int32_t stepNum = 0;
    std::vector<GmshViewStep> steps;
};

// The library that reads the copy in the child.
enum class MeshLibrary { kGmsh, kVtk };

// "Gmsh" or "VTK", for messages.
const char* MeshLibraryName(MeshLibrary library);

// The counts a file declares by its reader's own account (VTK's readers
// know those of the file's header); the importer's own scan of the file
// comes first where it has one.
struct ReaderCounts {
    bool hasNodes = false;
    bool hasElements = false;
    std::uint64_t nodes = 0;
    std::uint64_t elements = 0;
};

// What Gmsh read: every node (tag and x, y, z), the elements by exact type
// and block, and the views.
struct GmshMesh {
    std::vector<std::size_t> nodeTags;
    std::vector<double> coords;  // 3 per node
    std::vector<GmshElemType> types;
    std::vector<GmshElems> elems;
    // Elements Gmsh counts but cannot hand over, by type code.
    std::vector<std::pair<std::int32_t, std::uint64_t>> lost;
    std::vector<GmshView> views;
    ReaderCounts declared;
    MeshLibrary library = MeshLibrary::kGmsh;  // the one that read it

    // The entry of types with the code, or nullptr.
    const GmshElemType* Type(std::int32_t code) const;
};

// Reads copyPath, a file in the private folder, through Gmsh (or the
// library given) in a child process within the limits, or within the
// caller's where those are lower (RLIMIT_CPU, RLIMIT_AS: the child never
// raises a limit, and a line about a limit the caller set says so). The
// wall-clock limit counts only the time this process runs: a stop from the
// terminal stops the child with it, and the time stopped is left out.
// shownPath names the input in messages (the reader's own messages name
// the copy, which is replaced by it). False after one "Error!-->" line:
// the reader's error, the child's signal, a limit reached, or a result that
// did not arrive whole. steps says which time steps of the views are
// handed back. verbose adds a line on the limits and one on the wall the
// child ran behind (its namespaces, or the filter alone).
bool ReadInGmshProcess(const std::string& copyPath, const std::string& folder,
                       const std::string& shownPath, const GmshLimits& limits, GmshMesh& mesh,
                       const ViewStepRequest& steps = {}, bool verbose = false,
                       MeshLibrary library = MeshLibrary::kGmsh);
