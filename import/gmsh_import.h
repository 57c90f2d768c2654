// Meshes read through the Gmsh library, converted to the viewer's element
// types with nodes numbered densely from 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/line_reader.h"
#include "import/gmsh_process.h"
#include "topology/elem_type.h"

// What the reader takes from the input besides the mesh.
struct MeshReadOptions {
    std::string displacementName;      // view to use; empty: the first fitting one
    double scale = 1.0;                // factor on the displacement
    std::optional<GmshLimits> limits;  // none: in proportion to the input's content
    // Set by --memory-limit and --time-limit in place of the proportion's:
    // the memory Gmsh may take, its CPU time (and from that the wall clock's).
    std::optional<std::uint64_t> memoryBytes;
    std::optional<unsigned> cpuSeconds;
    bool verbose = false;  // lines on the input's content, Gmsh's limits and wall
    // The time step of every view: a number from 0, kFirstStepWithValues
    // (each view's first step that holds values) or kLastStepWithValues.
    std::int32_t step = kFirstStepWithValues;
    // The views to keep, by name (empty: every view).
    std::vector<std::string> fields;
    // Element data views become node variables averaged over the elements
    // that share each node (else they are left out of a model file).
    bool cellDataAverage = false;
};

// How a reading ended.
enum class MeshReadStatus {
    kRead,
    kFailed,   // the input cannot be read or does not hold what was asked for
    kRefused,  // the options name what the input lacks (--fields)
};

// One node variable carried over from a node data view: comps values per
// node, node after node; NaN where the view gives a node no value.
struct ImportedVar {
    std::string name;  // one word, unique in the model file
    std::uint32_t comps = 0;
    std::vector<double> values;
};

// The most values a node row may hold: it must fit a line of the model
// file (511 bytes with its newline) however long its numbers are written,
// 10 digits of node number and 24 characters and a space for each value.
inline constexpr std::uint32_t kMaxNodeRowValues =
    (field::CLineReader::kLineBufferSize - 2 - 10) / 25;
static_assert(kMaxNodeRowValues == 20);

// A mesh in the viewer's terms. Node i (0-based) has its position at
// positions[3 i ..] and its displacement at displacement[3 i ..]; the
// elements of type t are elems[t], elemNum[t] of them, each with the
// type's nodeCount node numbers. They form one element array, or one per
// block of the file (an Exodus element block, a part) where the file has
// several: arrayStarts[t] holds the first element of each array after the
// first (ImportedArrays lists them).
struct ImportedMesh {
    std::vector<double> positions;
    std::vector<double> displacement;
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elems;
    std::array<std::uint32_t, kElemTypeCount> elemNum{};
    std::array<std::vector<std::uint32_t>, kElemTypeCount> arrayStarts;
    // After the position and the displacement, in the order of the views.
    std::vector<ImportedVar> vars;

    std::uint32_t NodeNum() const { return static_cast<std::uint32_t>(positions.size() / 3); }
};

// What a field's values belong to.
enum class FieldKind { kNode, kElement };

// One time step of a field: comps values per node (kNode) or per source
// element (kElement, see ImportedResult::elemSource), NaN where the view
// gives none.
struct ImportedFieldStep {
    std::int32_t step = 0;
    double time = 0.0;
    std::vector<double> values;
    std::uint64_t missing = 0;  // nodes or elements without a value
};

// A view carried over at the steps read, in increasing order.
struct ImportedField {
    std::string name;      // one word, unique in the model
    std::string viewName;  // printable, for messages
    std::int32_t viewTag = 0;
    std::string dataType;  // the view's kind of data
    FieldKind kind = FieldKind::kNode;
    bool averaged = false;          // element or element-node data averaged at the nodes
    bool displacementOnly = false;  // a view left out but for the displacement
    std::uint32_t comps = 0;
    std::int32_t stepNum = 0;  // the view's
    std::vector<ImportedFieldStep> steps;

    // The step of that number, or nullptr.
    const ImportedFieldStep* AtStep(std::int32_t step) const;
};

// A mesh with every step of its views, as the viewer opens a result
// without a model file. mesh holds the positions, the elements and the
// displacement of the step read first; its vars stay empty.
struct ImportedResult {
    ImportedMesh mesh;
    std::vector<ImportedField> fields;
    // The element of each view-data element of each kept array, as an index
    // into the elements Gmsh read; element fields have one value per such
    // source element. Split cells give each of their tetrahedra theirs.
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elemSource;
    std::uint32_t sourceNum = 0;
    // The field that gives the displacement (-1: none) and its factor.
    std::int32_t displacementField = -1;
    double scale = 1.0;
    // The steps of the longest view (1 without views), and the time of
    // each as the first view holding it gives it (0 where none does).
    std::int32_t stepNum = 1;
    std::vector<double> stepTimes;

    // Sets mesh.displacement to the displacement field's values at the step
    // (zero where it gives none, or without a field).
    void DisplacementAt(std::int32_t step);
};

// One element array of an imported mesh: count elements of the type from
// the first, within elems[type].
struct ImportedArray {
    ElemType type = ElemType::POINT;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The element arrays, in the order the model file holds them (ids 1, 2,
// ...): by type, each type's in block order.
std::vector<ImportedArray> ImportedArrays(const ImportedMesh& mesh);

// True for the types the viewer shows: TRI, QUAD, TET and HEX.
bool IsShownType(ElemType type);

// The shown array of the highest dimension; of two with the same dimension
// the one with more elements, then the lower type code (TRI without any).
ElemType DefaultShownType(const ImportedMesh& mesh);

// Reads the file through Gmsh (in a child process, on a private copy) into
// mesh, writing its report lines to standard output: what was read and
// kept, types reduced to their corners, split or left out, the surface
// orientation, the displacement used and the node variables. Nodes that
// no kept element uses are dropped; the others keep the order of their
// tags. Second-order elements are reduced to their corner nodes, prisms and
// pyramids split into tetrahedra; other types the viewer does not know are
// counted and left out. TRI and QUAD elements are oriented consistently.
// The displacement comes from the step options.step names of the view that
// gives it. Every node data view of 1, 3 or 9 components becomes a node
// variable at that step, while the node rows have room (kMaxNodeRowValues);
// the other views are listed as left out. False, after an "Error!-->" line,
// when the file cannot be read,
// holds fewer nodes or elements than it declares, holds no TRI, QUAD, TET
// or HEX element, the displacement asked for is not there or no view holds
// the step asked for; status (if given) says which kind of failure it was.
// Element-node data views become node variables averaged over the elements
// that share each node, and so do element data views with
// options.cellDataAverage; with options.fields only the views named are
// carried over (a name the input lacks: status kRefused).
bool ReadGmshMesh(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh,
                  MeshReadStatus* status = nullptr);

// The same reading with every time step of every view kept: node data and
// element-node data as node fields, element data as element fields (or
// averaged at the nodes with options.cellDataAverage), each view of 1, 3
// or 9 components with no limit of a node row. The displacement is that of
// options.step (a number, or each view's first or last that holds values).
bool ReadGmshResult(const std::string& path, const MeshReadOptions& options, ImportedResult& result,
                    MeshReadStatus* status = nullptr);
