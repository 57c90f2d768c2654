// The module of VTK's readers (import/vtk_reading.h): the file read by the
// VTK reader its extension names, turned into the tables Gmsh's reading
// hands back. Built only with QUENMARK_BUILD_VTK_IMPORT and loaded only in
// the reading child, which is confined before this runs: everything here
// works on a hostile file, and VTK's readers validate little, so every
// count and point id is checked before it is used.
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellType.h>
#include <vtkCompositeDataIterator.h>
#include <vtkCompositeDataSet.h>
#include <vtkDataArray.h>
#include <vtkDataSet.h>
#include <vtkDataSetReader.h>
#include <vtkExodusIIReader.h>
#include <vtkFieldData.h>
#include <vtkIdList.h>
#include <vtkInformation.h>
#include <vtkLogger.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkPointData.h>
#include <vtkSmartPointer.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLDataElement.h>
#include <vtkXMLDataParser.h>
#include <vtkXMLGenericDataObjectReader.h>
#include <vtkXMLMultiBlockDataReader.h>
#include <vtkXMLPUnstructuredGridReader.h>
#include <vtkXMLReader.h>
#include <vtkXMLUnstructuredGridReader.h>
#ifdef QUENMARK_VTK_READER_CGNS
#include <vtkCGNSReader.h>
#endif
#ifdef QUENMARK_VTK_READER_ENSIGHT
#include <vtkGenericEnSightReader.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/vtk_reading.h"

namespace {

// The first error VTK's classes report, or warning: its readers report a
// broken file through the output window and go on with what they have
// (the legacy reader reads an array cut short as zeros, with a warning),
// so that either makes the reading fail. Progress is passed over.
class CFirstError : public vtkOutputWindow {
public:
    static CFirstError* New();
    vtkTypeMacro(CFirstError, vtkOutputWindow)

        void DisplayText(const char*) override
    {
    }
    void DisplayErrorText(const char* text) override
    {
        if (first.empty() && text != nullptr) first = Cleaned(text);
        if (first.empty()) first = "an error without a message";
    }
    void DisplayWarningText(const char* text) override { Warning(text); }
    void DisplayGenericWarningText(const char* text) override { Warning(text); }
    void DisplayDebugText(const char*) override {}

    const std::string& First() const { return first; }

private:
    CFirstError() = default;

    // The warnings that say nothing is wrong with what was read: VTK's own
    // EnSight writer writes nine-component tensors under a key its reader
    // takes as the symmetric ones.
    void Warning(const char* text)
    {
        static constexpr std::string_view kHarmless[] = {
            "continuing assuming a symmetric tensor",
        };
        const std::string_view seen = text != nullptr ? text : "";
        for (std::string_view harmless : kHarmless)
            if (seen.find(harmless) != std::string_view::npos) return;
        DisplayErrorText(text);
    }

    // "ERROR: In FILE, line N\nvtkClass (0x...): what\n\n": what.
    static std::string Cleaned(std::string_view text)
    {
        std::string_view last;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(at, end - at);
            if (line.find_first_not_of(" \t\r") != std::string_view::npos) last = line;
            at = end + 1;
        }
        // the object's class and address, or "(nullptr)" for none, first
        for (std::size_t object = last.find("): ");
             object != std::string_view::npos &&
             (last.substr(0, 3) == "vtk" || last.substr(0, 10) == "(nullptr):");
             object = last.find("): "))
            last.remove_prefix(object + 3);
        while (!last.empty() && (last.back() == '\r' || last.back() == ' ')) last.remove_suffix(1);
        return std::string(last.substr(0, 400));
    }

    std::string first;
};
vtkStandardNewMacro(CFirstError);

// What becomes of one VTK cell type: the family it is kept in (or none),
// its corner count and where each corner is in VTK's order when Gmsh's
// differs.
struct CellRule {
    const char* family = nullptr;  // "Triangle", ...; null: left out
    int dim = 0;
    int corners = 0;
    std::vector<int> order;  // VTK's index of each corner in Gmsh's order; empty: the same
};

CellRule RuleOfCell(int type)
{
    switch (type) {
    case VTK_VERTEX: return {"Point", 0, 1, {}};
    case VTK_LINE:
    case VTK_QUADRATIC_EDGE:
    case VTK_CUBIC_LINE:
    case VTK_LAGRANGE_CURVE:
    case VTK_BEZIER_CURVE: return {"Line", 1, 2, {}};
    case VTK_TRIANGLE:
    case VTK_QUADRATIC_TRIANGLE:
    case VTK_BIQUADRATIC_TRIANGLE:
    case VTK_LAGRANGE_TRIANGLE:
    case VTK_BEZIER_TRIANGLE: return {"Triangle", 2, 3, {}};
    case VTK_QUAD:
    case VTK_QUADRATIC_QUAD:
    case VTK_BIQUADRATIC_QUAD:
    case VTK_QUADRATIC_LINEAR_QUAD:
    case VTK_LAGRANGE_QUADRILATERAL:
    case VTK_BEZIER_QUADRILATERAL: return {"Quadrilateral", 2, 4, {}};
    case VTK_PIXEL: return {"Quadrilateral", 2, 4, {0, 1, 3, 2}};
    case VTK_TETRA:
    case VTK_QUADRATIC_TETRA:
    case VTK_LAGRANGE_TETRAHEDRON:
    case VTK_BEZIER_TETRAHEDRON: return {"Tetrahedron", 3, 4, {}};
    case VTK_HEXAHEDRON:
    case VTK_QUADRATIC_HEXAHEDRON:
    case VTK_TRIQUADRATIC_HEXAHEDRON:
    case VTK_BIQUADRATIC_QUADRATIC_HEXAHEDRON:
    case VTK_LAGRANGE_HEXAHEDRON:
    case VTK_BEZIER_HEXAHEDRON: return {"Hexahedron", 3, 8, {}};
    case VTK_VOXEL: return {"Hexahedron", 3, 8, {0, 1, 3, 2, 4, 5, 7, 6}};
    // VTK's wedge turns its first triangle away from the second, Gmsh's
    // prism towards it
    case VTK_WEDGE:
    case VTK_QUADRATIC_WEDGE:
    case VTK_QUADRATIC_LINEAR_WEDGE:
    case VTK_BIQUADRATIC_QUADRATIC_WEDGE:
    case VTK_LAGRANGE_WEDGE:
    case VTK_BEZIER_WEDGE: return {"Prism", 3, 6, {0, 2, 1, 3, 5, 4}};
    case VTK_PYRAMID:
    case VTK_QUADRATIC_PYRAMID:
    case VTK_TRIQUADRATIC_PYRAMID:
    case VTK_LAGRANGE_PYRAMID:
    case VTK_BEZIER_PYRAMID: return {"Pyramid", 3, 5, {}};
    default: return {};
    }
}

// The name of a type that is left out, for the importer's line.
std::string LeftOutName(int type)
{
    switch (type) {
    case VTK_EMPTY_CELL: return "Empty cell";
    case VTK_POLY_VERTEX: return "Poly vertex";
    case VTK_POLY_LINE: return "Poly line";
    case VTK_TRIANGLE_STRIP: return "Triangle strip";
    case VTK_POLYGON: return "Polygon";
    case VTK_QUADRATIC_POLYGON: return "Quadratic polygon";
    case VTK_PENTAGONAL_PRISM: return "Pentagonal prism";
    case VTK_HEXAGONAL_PRISM: return "Hexagonal prism";
    case VTK_CONVEX_POINT_SET: return "Convex point set";
    case VTK_POLYHEDRON: return "Polyhedron";
    default: return "VTK cell type " + std::to_string(type);
    }
}

// Gmsh's number of a type of that name, or 0: the elements of one array
// then come in the order Gmsh's reading of the same mesh gives them (by
// type number, each type in file order), and the others after them.
std::int32_t GmshCodeOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::int32_t> kCodes[] = {
        {"Line 2", 1},           {"Triangle 3", 2},      {"Quadrilateral 4", 3},
        {"Tetrahedron 4", 4},    {"Hexahedron 8", 5},    {"Prism 6", 6},
        {"Pyramid 5", 7},        {"Line 3", 8},          {"Triangle 6", 9},
        {"Quadrilateral 9", 10}, {"Tetrahedron 10", 11}, {"Hexahedron 27", 12},
        {"Prism 18", 13},        {"Pyramid 14", 14},     {"Point 1", 15},
        {"Quadrilateral 8", 16}, {"Hexahedron 20", 17},  {"Prism 15", 18},
        {"Pyramid 13", 19},      {"Line 4", 26},
    };
    for (const auto& [known, code] : kCodes)
        if (known == name) return code;
    return 0;
}
constexpr std::int32_t kOwnCodes = 1000;  // for the types Gmsh has no number of

// The reader of each kind of file.
enum class Kind { kLegacy, kXml, kXmlParallel, kMultiBlock, kCollection, kExodus, kCgns, kEnSight };

bool KindOfPath(const std::string& path, Kind& kind)
{
    const std::size_t dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    static const std::pair<const char*, Kind> kKinds[] = {
        {"vtk", Kind::kLegacy},     {"vtu", Kind::kXml},        {"pvtu", Kind::kXmlParallel},
        {"vtm", Kind::kMultiBlock}, {"pvd", Kind::kCollection}, {"exo", Kind::kExodus},
        {"cgns", Kind::kCgns},      {"case", Kind::kEnSight},
    };
    for (const auto& [name, value] : kKinds) {
        if (extension == name) {
            kind = value;
            return true;
        }
    }
    return false;
}

vtkSmartPointer<vtkAlgorithm> MakeReader(Kind kind, const std::string& path, std::string& error)
{
    switch (kind) {
    case Kind::kLegacy: {
        auto reader = vtkSmartPointer<vtkDataSetReader>::New();
        reader->SetFileName(path.c_str());
        // every attribute of a kind, not only the first
        reader->ReadAllScalarsOn();
        reader->ReadAllVectorsOn();
        reader->ReadAllNormalsOn();
        reader->ReadAllTensorsOn();
        reader->ReadAllColorScalarsOn();
        reader->ReadAllTCoordsOn();
        reader->ReadAllFieldsOn();
        return reader;
    }
    case Kind::kXml: {
        auto reader = vtkSmartPointer<vtkXMLUnstructuredGridReader>::New();
        reader->SetFileName(path.c_str());
        return reader;
    }
    case Kind::kXmlParallel: {
        auto reader = vtkSmartPointer<vtkXMLPUnstructuredGridReader>::New();
        reader->SetFileName(path.c_str());
        return reader;
    }
    case Kind::kMultiBlock: {
        auto reader = vtkSmartPointer<vtkXMLMultiBlockDataReader>::New();
        reader->SetFileName(path.c_str());
        return reader;
    }
    case Kind::kExodus: {
        auto reader = vtkSmartPointer<vtkExodusIIReader>::New();
        reader->SetFileName(path.c_str());
        // the displacement is a node variable like the others, not moved into the points
        reader->ApplyDisplacementsOff();
        reader->GenerateGlobalNodeIdArrayOn();
        reader->GenerateGlobalElementIdArrayOn();
        reader->UpdateInformation();
        reader->SetAllArrayStatus(vtkExodusIIReader::NODAL, 1);
        reader->SetAllArrayStatus(vtkExodusIIReader::ELEM_BLOCK, 1);
        return reader;
    }
    case Kind::kCgns: {
#ifdef QUENMARK_VTK_READER_CGNS
        auto reader = vtkSmartPointer<vtkCGNSReader>::New();
        reader->SetFileName(path.c_str());
        reader->UpdateInformation();
        reader->EnableAllPointArrays();
        reader->EnableAllCellArrays();
        return reader;
#else
        break;
#endif
    }
    case Kind::kCollection: break;  // read file by file (CCollectionSteps)
    case Kind::kEnSight: {
#ifdef QUENMARK_VTK_READER_ENSIGHT
        auto reader = vtkSmartPointer<vtkGenericEnSightReader>::New();
        reader->SetCaseFileName(path.c_str());
        return reader;
#else
        break;
#endif
    }
    }
    error = "the VTK found when this program was built holds no reader for it";
    return nullptr;
}

// Each leaf data set of the output, in order: one block each.
std::vector<vtkDataSet*> Leaves(vtkDataObject* output)
{
    std::vector<vtkDataSet*> leaves;
    if (auto* data = vtkDataSet::SafeDownCast(output)) {
        leaves.push_back(data);
    } else if (auto* tree = vtkCompositeDataSet::SafeDownCast(output)) {
        vtkSmartPointer<vtkCompositeDataIterator> it;
        it.TakeReference(tree->NewIterator());
        for (it->InitTraversal(); !it->IsDoneWithTraversal(); it->GoToNextItem())
            if (auto* leaf = vtkDataSet::SafeDownCast(it->GetCurrentDataObject()))
                leaves.push_back(leaf);
    }
    return leaves;
}

// Arrays that are VTK's own bookkeeping, not results: ids, ghost marks,
// masks.
bool IsBookkeeping(vtkDataSetAttributes* attributes, vtkDataArray* array)
{
    if (array == attributes->GetGlobalIds() || array == attributes->GetPedigreeIds()) return true;
    const char* name = array->GetName();
    if (name == nullptr) return false;
    const std::string_view text = name;
    return text.substr(0, 3) == "vtk" || text == "GlobalNodeId" || text == "GlobalElementId" ||
           text == "PedigreeNodeId" || text == "PedigreeElementId";
}

// The tables being filled.
class CMeshBuilder {
public:
    CMeshBuilder(GmshMesh& out, bool mergeByGlobalIds) : mesh(out), byGlobalId(mergeByGlobalIds) {}

    // The mesh of the leaves of the first step read. False with error.
    bool AddMesh(const std::vector<vtkDataSet*>& leaves, std::string& error)
    {
        if (byGlobalId) {
            for (vtkDataSet* leaf : leaves) byGlobalId = byGlobalId && HasUsableGlobalIds(leaf);
        }
        for (std::size_t b = 0; b < leaves.size(); ++b) {
            if (!AddLeaf(leaves[b], static_cast<std::int32_t>(b), error)) return false;
        }
        for (auto& [key, group] : groups) mesh.elems.push_back(std::move(group));
        groups.clear();
        for (const auto& [code, count] : lost) mesh.lost.emplace_back(code, count);
        return true;
    }

    // The point and cell arrays of every leaf at step k (time), the leaves
    // of the same shape as the mesh's; others give no values.
    void AddStep(const std::vector<vtkDataSet*>& leaves, std::int32_t step, double time)
    {
        for (std::size_t b = 0; b < leaves.size() && b < shapes.size(); ++b) {
            vtkDataSet* leaf = leaves[b];
            const Shape& shape = shapes[b];
            if (leaf->GetNumberOfPoints() != shape.points ||
                leaf->GetNumberOfCells() != shape.cells)
                continue;
            AddArrays(leaf->GetPointData(), true, shape, step, time);
            AddArrays(leaf->GetCellData(), false, shape, step, time);
        }
    }

    // Every view with stepNum steps, its steps in order (none with
    // withoutSteps: the views are told, their values not).
    void FinishViews(std::int32_t stepNum, bool withoutSteps)
    {
        for (Collected& collected : views) {
            GmshView& view = collected.view;
            view.stepNum = stepNum;
            for (auto& [step, data] : collected.steps)
                if (!data.tags.empty() && !withoutSteps) view.steps.push_back(std::move(data));
            mesh.views.push_back(std::move(view));
        }
        views.clear();
    }

private:
    // A leaf's counts and where its points and cells went.
    struct Shape {
        vtkIdType points = 0;
        vtkIdType cells = 0;
        std::vector<std::uint32_t> node;  // the node of each point (index into nodeTags)
        std::size_t firstCell = 0;        // the element tag of its first cell, less one
    };

    struct Collected {
        GmshView view;
        std::map<std::int32_t, GmshViewStep> steps;
        std::vector<std::uint8_t> given;  // NodeData: nodes given at the step being added
        std::int32_t givenStep = -1;
    };

    static bool HasUsableGlobalIds(vtkDataSet* leaf)
    {
        vtkDataArray* ids = leaf->GetPointData()->GetGlobalIds();
        if (ids == nullptr || ids->GetNumberOfComponents() != 1 ||
            ids->GetNumberOfTuples() != leaf->GetNumberOfPoints())
            return false;
        for (vtkIdType i = 0; i < ids->GetNumberOfTuples(); ++i) {
            const double id = ids->GetComponent(i, 0);
            if (!(id >= 0.0 && id < 9.0e15)) return false;
        }
        return true;
    }

    bool AddLeaf(vtkDataSet* leaf, std::int32_t block, std::string& error)
    {
        Shape shape;
        shape.points = leaf->GetNumberOfPoints();
        shape.cells = leaf->GetNumberOfCells();
        if (nextTag + static_cast<std::uint64_t>(shape.points) >
            std::numeric_limits<std::uint32_t>::max()) {
            error = "it holds more points than a model file can take";
            return false;
        }
        vtkDataArray* globalIds = byGlobalId ? leaf->GetPointData()->GetGlobalIds() : nullptr;
        shape.node.resize(static_cast<std::size_t>(shape.points));
        double x[3];
        for (vtkIdType i = 0; i < shape.points; ++i) {
            const auto fresh = static_cast<std::uint32_t>(mesh.nodeTags.size());
            std::size_t tag = ++nextTag;
            if (globalIds != nullptr) {
                tag = static_cast<std::size_t>(globalIds->GetComponent(i, 0));
                const auto [it, added] = nodeOfTag.try_emplace(tag, fresh);
                shape.node[static_cast<std::size_t>(i)] = it->second;
                if (!added) continue;
            } else {
                shape.node[static_cast<std::size_t>(i)] = fresh;
            }
            leaf->GetPoint(i, x);
            mesh.nodeTags.push_back(tag);
            mesh.coords.insert(mesh.coords.end(), x, x + 3);
        }

        auto* grid = vtkUnstructuredGrid::SafeDownCast(leaf);
        if (grid != nullptr && grid->GetCells() != nullptr && !grid->GetCells()->IsValid()) {
            error = "the cell list of block " + std::to_string(block) + " is broken";
            return false;
        }
        shape.firstCell = cellTag;
        vtkNew<vtkIdList> ids;
        std::vector<std::size_t> nodes;
        for (vtkIdType c = 0; c < shape.cells; ++c) {
            const std::size_t tag = ++cellTag;
            vtkIdType count = 0;
            const vtkIdType* points = nullptr;
            int type = 0;
            if (grid != nullptr) {
                type = grid->GetCellType(c);
                grid->GetCellPoints(c, count, points);
            } else {
                type = leaf->GetCellType(c);
                leaf->GetCellPoints(c, ids);
                count = ids->GetNumberOfIds();
                points = ids->GetPointer(0);
            }
            const CellRule rule = RuleOfCell(type);
            if (rule.family == nullptr || count < rule.corners) {
                const std::string name =
                    rule.family == nullptr
                        ? LeftOutName(type)
                        : std::string(rule.family) + " of " + std::to_string(count) + " points";
                ++lost[TypeCode(name, rule.family == nullptr ? 0 : rule.dim, 1, 0)];
                continue;
            }
            for (vtkIdType k = 0; k < count; ++k) {
                if (points[k] < 0 || points[k] >= shape.points) {
                    error = "cell " + std::to_string(c) + " of block " + std::to_string(block) +
                            " refers to point " + std::to_string(points[k]) + " of " +
                            std::to_string(shape.points);
                    return false;
                }
            }
            const auto node = [&](vtkIdType k) {
                return mesh.nodeTags[shape.node[static_cast<std::size_t>(points[k])]];
            };
            const std::string name = std::string(rule.family) + " " + std::to_string(count);
            const std::int32_t code =
                TypeCode(name, rule.dim, static_cast<std::int32_t>(count), rule.corners);
            GmshElems& group = groups[{block, code}];
            group.type = code;
            group.block = block;
            group.tags.push_back(tag);
            for (vtkIdType k = 0; k < count; ++k) {
                const vtkIdType from = k < rule.corners && !rule.order.empty()
                                           ? rule.order[static_cast<std::size_t>(k)]
                                           : k;
                group.nodes.push_back(node(from));
            }
        }
        shapes.push_back(std::move(shape));
        return true;
    }

    // The code of the type of that name, made on first use.
    std::int32_t TypeCode(const std::string& name, std::int32_t dim, std::int32_t numNodes,
                          std::int32_t corners)
    {
        for (const GmshElemType& info : mesh.types)
            if (info.name == name) return info.code;
        GmshElemType info;
        info.code = GmshCodeOf(name);
        if (info.code == 0) info.code = kOwnCodes + static_cast<std::int32_t>(mesh.types.size());
        info.name = name;
        info.dim = dim;
        info.order = numNodes > corners ? 2 : 1;
        info.numNodes = numNodes;
        info.numPrimary = corners;
        mesh.types.push_back(info);
        return info.code;
    }

    void AddArrays(vtkDataSetAttributes* attributes, bool atPoints, const Shape& shape,
                   std::int32_t step, double time)
    {
        for (int a = 0; a < attributes->GetNumberOfArrays(); ++a) {
            vtkDataArray* array = attributes->GetArray(a);
            if (array == nullptr || IsBookkeeping(attributes, array)) continue;
            const int comps = array->GetNumberOfComponents();
            if (comps <= 0) continue;
            const std::string name =
                array->GetName() != nullptr && *array->GetName() != '\0'
                    ? array->GetName()
                    : (atPoints ? "point_array_" : "cell_array_") + std::to_string(a + 1);
            Collected& collected = ViewOf(atPoints ? "NodeData" : "ElementData", name, comps);
            GmshViewStep& data = collected.steps[step];
            data.step = step;
            data.time = time;
            const vtkIdType owned = atPoints ? shape.points : shape.cells;
            const vtkIdType count = std::min(array->GetNumberOfTuples(), owned);
            if (atPoints && collected.givenStep != step) {
                collected.given.assign(mesh.nodeTags.size(), 0);
                collected.givenStep = step;
            }
            std::vector<double> tuple(static_cast<std::size_t>(comps));
            for (vtkIdType i = 0; i < count; ++i) {
                std::size_t tag = 0;
                if (atPoints) {
                    const std::uint32_t node = shape.node[static_cast<std::size_t>(i)];
                    if (collected.given[node]) continue;  // a node two blocks share
                    collected.given[node] = 1;
                    tag = mesh.nodeTags[node];
                } else {
                    tag = shape.firstCell + static_cast<std::size_t>(i) + 1;
                }
                array->GetTuple(i, tuple.data());
                data.tags.push_back(tag);
                data.values.insert(data.values.end(), tuple.begin(), tuple.end());
            }
        }
    }

    Collected& ViewOf(const char* dataType, const std::string& name, int comps)
    {
        for (Collected& collected : views) {
            const GmshView& view = collected.view;
            if (view.dataType == dataType && view.name == name && view.numComponents == comps)
                return collected;
        }
        Collected& collected = views.emplace_back();
        collected.view.name = name;
        collected.view.tag = static_cast<std::int32_t>(views.size());
        collected.view.modelData = true;
        collected.view.dataType = dataType;
        collected.view.numComponents = comps;
        return collected;
    }

    GmshMesh& mesh;
    bool byGlobalId;
    std::unordered_map<std::size_t, std::uint32_t> nodeOfTag;  // by global id
    std::size_t nextTag = 0;
    std::size_t cellTag = 0;
    std::vector<Shape> shapes;
    std::map<std::pair<std::int32_t, std::int32_t>, GmshElems> groups;  // by block, type
    std::map<std::int32_t, std::uint64_t> lost;
    std::vector<Collected> views;
};

// The time of every step the reader reports (none: one step, time 0).
std::vector<double> TimeSteps(vtkAlgorithm* reader)
{
    vtkInformation* info = reader->GetOutputInformation(0);
    std::vector<double> times;
    if (info == nullptr || !info->Has(vtkStreamingDemandDrivenPipeline::TIME_STEPS())) return times;
    const int count = info->Length(vtkStreamingDemandDrivenPipeline::TIME_STEPS());
    const double* values = info->Get(vtkStreamingDemandDrivenPipeline::TIME_STEPS());
    if (values != nullptr && count > 0) times.assign(values, values + count);
    return times;
}

// The time a data set holds as its "TimeValue" field array (how VTK's XML
// writers store it), else the reader's.
double TimeValue(vtkDataObject* output, double time)
{
    vtkFieldData* fields = output != nullptr ? output->GetFieldData() : nullptr;
    vtkDataArray* value = fields != nullptr ? fields->GetArray("TimeValue") : nullptr;
    if (value == nullptr || value->GetNumberOfTuples() < 1 || value->GetNumberOfComponents() < 1)
        return time;
    const double given = value->GetComponent(0, 0);
    return std::isfinite(given) ? given : time;
}

// The steps to read, in increasing order: every one, or the one asked for
// (each view's first or last: the file's, since every step of a VTK file
// gives every array); none for a step beyond them, whose views are then
// told without values.
std::vector<std::int32_t> StepsToRead(const ViewStepRequest& asked, std::int32_t stepNum)
{
    std::vector<std::int32_t> steps;
    if (asked.every) {
        for (std::int32_t s = 0; s < stepNum; ++s) steps.push_back(s);
    } else if (asked.step == kFirstStepWithValues) {
        steps.push_back(0);
    } else if (asked.step == kLastStepWithValues) {
        steps.push_back(stepNum - 1);
    } else if (asked.step >= 0 && asked.step < stepNum) {
        steps.push_back(asked.step);
    }
    return steps;
}

// The counts the reader says the file declares, where this program cannot
// read them itself: an Exodus file's elements (its nodes are merged by
// their ids, and the blocks hold only the nodes they use).
void DeclaredByReader(vtkAlgorithm* reader, ReaderCounts& declared)
{
    if (auto* exodus = vtkExodusIIReader::SafeDownCast(reader)) {
        const vtkIdType cells = exodus->GetTotalNumberOfElements();
        if (cells < 0) return;
        declared.hasElements = true;
        declared.elements = static_cast<std::uint64_t>(cells);
    }
}

// Where the steps of a file come from: the data sets of step k.
class CStepSource {
public:
    virtual ~CStepSource() = default;
    // The time of every step (none: one step at time 0).
    virtual const std::vector<double>& Times() const = 0;
    // The leaves of step k and the time they hold, alive until the next
    // call; false with error set.
    virtual bool Step(std::int32_t k, std::vector<vtkDataSet*>& leaves, double& time,
                      std::string& error) = 0;
    // What the file declares, where its reader says.
    virtual void Declared(ReaderCounts&) const {}
};

// One of VTK's readers, its steps those it reports.
class CReaderSteps : public CStepSource {
public:
    CReaderSteps(vtkSmartPointer<vtkAlgorithm> source, const CFirstError& seen)
        : reader(std::move(source)), errors(seen)
    {
    }

    bool Open(std::string& error)
    {
        reader->UpdateInformation();
        if (!errors.First().empty()) {
            error = errors.First();
            return false;
        }
        times = TimeSteps(reader);
        WrittenTimes();
        return true;
    }

    const std::vector<double>& Times() const override { return times; }

    bool Step(std::int32_t k, std::vector<vtkDataSet*>& leaves, double& time,
              std::string& error) override
    {
        time = times.empty() ? 0.0 : times[static_cast<std::size_t>(k)];
        if (times.empty()) {
            reader->Update();
        } else {
            reader->UpdateTimeStep(time);
        }
        if (!errors.First().empty()) {
            error = errors.First();
            return false;
        }
        leaves = Leaves(reader->GetOutputDataObject(0));
        time = TimeValue(reader->GetOutputDataObject(0),
                         writtenTimes.empty() ? time : writtenTimes[static_cast<std::size_t>(k)]);
        return true;
    }

    void Declared(ReaderCounts& declared) const override { DeclaredByReader(reader, declared); }

private:
    // VTK's XML reader numbers a file's steps 0, 1, ... as their times; the
    // writer wrote the times themselves beside them, as the TimeValues of
    // the data set's element, which are taken when there is one finite
    // time for each step.
    void WrittenTimes()
    {
        auto* xml = vtkXMLReader::SafeDownCast(reader);
        vtkXMLDataParser* parser = xml != nullptr ? xml->GetXMLParser() : nullptr;
        vtkXMLDataElement* root = parser != nullptr ? parser->GetRootElement() : nullptr;
        vtkXMLDataElement* data = root != nullptr && root->GetNumberOfNestedElements() > 0
                                      ? root->GetNestedElement(0)
                                      : nullptr;
        if (data == nullptr || times.size() < 2 || data->GetAttribute("TimeValues") == nullptr)
            return;
        std::vector<double> written(times.size() + 1);
        const int count = data->GetVectorAttribute("TimeValues", static_cast<int>(written.size()),
                                                   written.data());
        if (count != static_cast<int>(times.size())) return;
        written.resize(times.size());
        for (double time : written)
            if (!std::isfinite(time)) return;
        writtenTimes = std::move(written);
    }

    vtkSmartPointer<vtkAlgorithm> reader;
    const CFirstError& errors;
    std::vector<double> times;
    std::vector<double> writtenTimes;  // empty: the reader's own
};

// A ParaView data collection (.pvd), what FEniCS and deal.II write for a
// series: <DataSet timestep="T" part="P" file="F"/> for each file, each
// read by VTK's reader of its XML type (ParaView's own reader of the
// collection is not VTK's). The distinct timesteps, in increasing order,
// are the steps, and the parts of a step its blocks, in part order.
class CCollectionSteps : public CStepSource {
public:
    explicit CCollectionSteps(const CFirstError& seen) : errors(seen) {}

    bool Open(const std::string& path, std::string& error)
    {
        vtkNew<vtkXMLDataParser> parser;
        parser->SetFileName(path.c_str());
        if (!parser->Parse() || !errors.First().empty()) {
            error = errors.First().empty() ? "its XML cannot be read" : errors.First();
            return false;
        }
        vtkXMLDataElement* root = parser->GetRootElement();
        vtkXMLDataElement* collection =
            root == nullptr ? nullptr : root->FindNestedElementWithName("Collection");
        if (collection == nullptr) {
            error = "it holds no Collection";
            return false;
        }
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        std::map<double, std::map<int, std::string>> byTime;
        for (int i = 0; i < collection->GetNumberOfNestedElements(); ++i) {
            vtkXMLDataElement* entry = collection->GetNestedElement(i);
            const char* file = entry->GetAttribute("file");
            if (entry->GetName() == nullptr || std::string_view(entry->GetName()) != "DataSet" ||
                file == nullptr)
                continue;
            double time = 0.0;
            int part = 0;
            entry->GetScalarAttribute("timestep", time);
            entry->GetScalarAttribute("part", part);
            if (!std::isfinite(time)) {
                error = "a data set's timestep is not a finite number";
                return false;
            }
            byTime[time][part] = file[0] == '/' ? std::string(file) : folder + file;
        }
        if (byTime.empty()) {
            error = "its Collection names no data set";
            return false;
        }
        for (auto& [time, parts] : byTime) {
            times.push_back(time);
            std::vector<std::string> files;
            for (auto& [part, file] : parts) files.push_back(std::move(file));
            steps.push_back(std::move(files));
        }
        return true;
    }

    const std::vector<double>& Times() const override { return times; }

    bool Step(std::int32_t k, std::vector<vtkDataSet*>& leaves, double& time,
              std::string& error) override
    {
        time = times[static_cast<std::size_t>(k)];
        readers.clear();
        leaves.clear();
        for (const std::string& file : steps[static_cast<std::size_t>(k)]) {
            auto reader = vtkSmartPointer<vtkXMLGenericDataObjectReader>::New();
            reader->SetFileName(file.c_str());
            reader->Update();
            if (!errors.First().empty()) {
                error = errors.First();
                return false;
            }
            const std::vector<vtkDataSet*> part = Leaves(reader->GetOutputDataObject(0));
            leaves.insert(leaves.end(), part.begin(), part.end());
            readers.push_back(std::move(reader));
        }
        return true;
    }

private:
    const CFirstError& errors;
    std::vector<double> times;
    std::vector<std::vector<std::string>> steps;  // the files of each step, by part
    std::vector<vtkSmartPointer<vtkXMLGenericDataObjectReader>> readers;  // of the step read
};

bool Read(const std::string& path, const ViewStepRequest& asked, GmshMesh& mesh, std::string& error,
          const CFirstError& errors)
{
    Kind kind = Kind::kLegacy;
    if (!KindOfPath(path, kind)) {
        error = "no VTK reader is chosen by its extension";
        return false;
    }
    std::unique_ptr<CStepSource> source;
    if (kind == Kind::kCollection) {
        auto collection = std::make_unique<CCollectionSteps>(errors);
        if (!collection->Open(path, error)) return false;
        source = std::move(collection);
    } else {
        vtkSmartPointer<vtkAlgorithm> reader = MakeReader(kind, path, error);
        if (reader == nullptr) return false;
        auto steps = std::make_unique<CReaderSteps>(reader, errors);
        if (!steps->Open(error)) return false;
        source = std::move(steps);
    }
    const std::vector<double>& times = source->Times();
    const auto stepNum = static_cast<std::int32_t>(
        std::clamp<std::size_t>(times.size(), 1, std::numeric_limits<std::int32_t>::max()));
    std::vector<std::int32_t> steps = StepsToRead(asked, stepNum);
    const bool meshOnly = steps.empty();  // a step beyond the file's: the mesh of the first
    if (meshOnly) steps.push_back(0);

    CMeshBuilder built(mesh, kind == Kind::kExodus);
    bool first = true;
    for (std::int32_t step : steps) {
        std::vector<vtkDataSet*> leaves;
        double time = 0.0;
        if (!source->Step(step, leaves, time, error)) return false;
        if (first) {
            if (leaves.empty()) {
                error = "VTK's reader gave no data set";
                return false;
            }
            if (!built.AddMesh(leaves, error)) return false;
            source->Declared(mesh.declared);
            first = false;
        }
        built.AddStep(leaves, step, time);
    }
    built.FinishViews(stepNum, meshOnly);
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool QuenmarkReadWithVtk(
    const std::string& path, const ViewStepRequest& steps, GmshMesh& mesh, std::string& error)
{
    vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
    vtkNew<CFirstError> errors;
    vtkOutputWindow::SetInstance(errors);
    mesh = GmshMesh{};
    const bool read = Read(path, steps, mesh, error, *errors);
    if (!read && error.empty()) error = "VTK's reader failed";
    return read;
}
