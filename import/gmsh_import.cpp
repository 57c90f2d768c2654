#include "import/gmsh_import.h"

#include <gmsh.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "import/import_error.h"
#include "model/messages.h"

namespace {

constexpr std::uint32_t kNoPos = std::numeric_limits<std::uint32_t>::max();

// Gmsh is a process-wide library: one session per reading, closed on every
// return path. Its own terminal output is switched off so that standard
// output carries only this program's lines; its errors arrive as exceptions.
class GmshSession {
public:
    GmshSession()
    {
        gmsh::initialize(0, nullptr, false);
        gmsh::option::setNumber("General.Terminal", 0);
        gmsh::option::setNumber("General.Verbosity", 0);
    }
    ~GmshSession()
    {
        try {
            gmsh::finalize();
        } catch (...) {
        }
    }
    GmshSession(const GmshSession&) = delete;
    GmshSession& operator=(const GmshSession&) = delete;
};

std::string ShortestText(double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// How much of an input's beginning the format check looks at.
constexpr std::size_t kHeadSize = 15;

// Gmsh hands every file that none of its mesh readers claims to its script
// interpreter, and a script can run shell commands. So an input is taken
// only in a format whose reader Gmsh picks by the file's extension, and a
// .msh file only when it begins like one (Gmsh reads the header of a .msh
// file first and falls back to the interpreter when it does not know it).
// head is the file's beginning, up to kHeadSize bytes.
bool CheckMeshFormat(const std::string& path, std::string_view head)
{
    static constexpr std::string_view kByExtension[] = {
        "vtk", "unv", "bdf",  "nas", "mesh", "stl",  "med",
        "p3d", "ply", "ply2", "wrl", "vrml", "diff",
    };
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        for (char c : std::string_view(path).substr(dot + 1)) {
            extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    if (extension == "msh") {
        if (head.rfind("$MeshFormat", 0) == 0 || head.rfind("$NOD", 0) == 0) return true;
        return ImportError("'" + path + "' does not begin with a $MeshFormat section");
    }
    for (std::string_view known : kByExtension) {
        if (extension == known) return true;
    }
    return ImportError(
        "'" + path +
        "' is not in a mesh format the importer reads (.msh, .vtk, .unv, .bdf, .nas, .mesh, "
        ".stl, .med, .p3d, .ply, .ply2, .wrl, .vrml, .diff); Gmsh scripts are never run");
}

// The text of whatever Gmsh threw: it throws std::string messages, and the
// standard library may throw its own exceptions from inside it.
std::string CaughtMessage(std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const std::string& text) {
        return text;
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

// One Gmsh element type as its properties describe it.
struct GmshElemType {
    std::string name;  // "Tetrahedron 10", "Prism 6", ...
    int dim = 0;
    int order = 0;
    int numNodes = 0;
    int numPrimary = 0;
};

// The viewer type of a Gmsh type, judged by family, dimension and corner
// count; false for prisms, pyramids, polygons and the like.
bool ViewerTypeOf(const GmshElemType& info, ElemType& type)
{
    const std::string_view name = info.name;
    const std::string_view family = name.substr(0, name.find(' '));
    struct Family {
        std::string_view family;
        int dim;
        int corners;
        ElemType type;
    };
    static constexpr Family kFamilies[] = {
        {"Point", 0, 1, ElemType::POINT},     {"Line", 1, 2, ElemType::LINE},
        {"Triangle", 2, 3, ElemType::TRI},    {"Quadrilateral", 2, 4, ElemType::QUAD},
        {"Tetrahedron", 3, 4, ElemType::TET}, {"Hexahedron", 3, 8, ElemType::HEX},
    };
    for (const Family& f : kFamilies) {
        if (family == f.family && info.dim == f.dim && info.numPrimary == f.corners &&
            info.numNodes >= f.corners) {
            type = f.type;
            return true;
        }
    }
    return false;
}

// Position of every node tag in the list Gmsh gave, found either in a table
// indexed by tag (tags close to dense, the usual case) or by binary search
// in the sorted tags (sparse tags, so that memory stays in proportion to
// the node count). Duplicate tags keep their first position.
class NodeTagIndex {
public:
    explicit NodeTagIndex(const std::vector<std::size_t>& tags)
    {
        std::size_t maxTag = 0;
        for (std::size_t tag : tags) maxTag = std::max(maxTag, tag);
        if (maxTag / 4 <= tags.size() + 256) {
            byTag.assign(maxTag + 1, kNoPos);
            for (std::size_t i = tags.size(); i-- > 0;)
                byTag[tags[i]] = static_cast<std::uint32_t>(i);
        } else {
            sorted.reserve(tags.size());
            for (std::size_t i = 0; i < tags.size(); ++i)
                sorted.emplace_back(tags[i], static_cast<std::uint32_t>(i));
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                     [](const auto& a, const auto& b) {
                                         return a.first == b.first;
                                     }),
                         sorted.end());
        }
    }

    // Position of the tag, or kNoPos.
    std::uint32_t Find(std::size_t tag) const
    {
        if (!byTag.empty() || sorted.empty()) return tag < byTag.size() ? byTag[tag] : kNoPos;
        auto it =
            std::lower_bound(sorted.begin(), sorted.end(), tag,
                             [](const auto& entry, std::size_t t) { return entry.first < t; });
        return it != sorted.end() && it->first == tag ? it->second : kNoPos;
    }

    // Calls fn(position) for every distinct tag in increasing tag order.
    template <typename Fn>
    void ForEachInTagOrder(Fn fn) const
    {
        for (std::uint32_t pos : byTag)
            if (pos != kNoPos) fn(pos);
        for (const auto& entry : sorted) fn(entry.second);
    }

private:
    std::vector<std::uint32_t> byTag;
    std::vector<std::pair<std::size_t, std::uint32_t>> sorted;
};

// Counts of the elements of one Gmsh type that were not taken as they are.
struct TypeReport {
    std::uint64_t count = 0;
    int corners = 0;
    bool kept = false;  // reduced to corners (true) or left out (false)
    ElemType type = ElemType::POINT;
};

// Finds the displacement view: the one named, or else the first holding
// three-component node data; of its time steps the first that holds values.
// Leaves viewTag -1 when there is none.
bool FindDisplacementView(const MeshReadOptions& options, int& viewTag, int& viewStep,
                          std::string& viewName, std::vector<std::size_t>& tags,
                          std::vector<double>& data)
{
    viewTag = -1;
    std::vector<int> viewTags;
    gmsh::view::getTags(viewTags);
    const bool named = !options.displacementName.empty();
    for (int tag : viewTags) {
        const std::string prefix = "View[" + std::to_string(gmsh::view::getIndex(tag)) + "].";
        std::string name;
        gmsh::option::getString(prefix + "Name", name);
        if (named && name != options.displacementName) continue;
        double stepNum = 0.0;
        gmsh::option::getNumber(prefix + "NbTimeStep", stepNum);

        std::string dataType;
        int numComponents = 0;
        bool modelData = false;
        for (int step = 0; step < stepNum; ++step) {
            double time = 0.0;
            std::vector<std::size_t> stepTags;
            std::vector<double> values;
            try {
                gmsh::view::getHomogeneousModelData(tag, step, dataType, stepTags, values, time,
                                                    numComponents);
            } catch (...) {
                break;  // list-based data, not attached to the mesh
            }
            modelData = true;
            if (dataType != "NodeData" || numComponents != 3) break;
            if (stepTags.empty() || values.size() < 3 * stepTags.size()) continue;
            viewTag = tag;
            viewStep = step;
            viewName = name;
            tags = std::move(stepTags);
            data = std::move(values);
            return true;
        }
        if (!named) continue;
        std::string what = "View '" + name + "' holds no three-component node data";
        if (!modelData) {
            what += " (it is not attached to the mesh)";
        } else if (dataType != "NodeData" || numComponents != 3) {
            what += " (" + dataType + ", " + std::to_string(numComponents) + " components)";
        } else {
            what += " (no step holds values)";
        }
        return ImportError(what);
    }
    if (named)
        return ImportError("The input holds no view named '" + options.displacementName + "'");
    return true;
}

bool ReadInSession(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh)
{
    gmsh::open(path);

    // nodes
    std::vector<std::size_t> nodeTags;
    std::vector<double> coords;
    {
        std::vector<double> parametric;
        gmsh::model::mesh::getNodes(nodeTags, coords, parametric, -1, -1, false, false);
    }
    if (nodeTags.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return ImportError("'" + path + "' holds more nodes than a model file can take");
    const NodeTagIndex index(nodeTags);

    // elements, one Gmsh type at a time, as positions in nodeTags
    std::vector<int> gmshTypes;
    gmsh::model::mesh::getElementTypes(gmshTypes);
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elems;
    std::vector<std::uint8_t> used(nodeTags.size(), 0);
    std::map<std::string, TypeReport> reports;
    std::uint64_t readElemNum = 0;
    for (int gmshType : gmshTypes) {
        GmshElemType info;
        std::vector<double> localCoords;
        gmsh::model::mesh::getElementProperties(gmshType, info.name, info.dim, info.order,
                                                info.numNodes, localCoords, info.numPrimary);
        std::vector<std::size_t> elemTags;
        std::vector<std::size_t> elemNodeTags;
        gmsh::model::mesh::getElementsByType(gmshType, elemTags, elemNodeTags);
        const std::size_t count = elemTags.size();
        readElemNum += count;
        if (count == 0) continue;

        ElemType type = ElemType::POINT;
        if (!ViewerTypeOf(info, type)) {
            TypeReport& report = reports[info.name];
            report.count += count;
            continue;
        }
        const int corners = TopologyOf(type).nodeCount;
        if (info.numNodes != corners) {
            TypeReport& report = reports[info.name];
            report.count += count;
            report.corners = corners;
            report.kept = true;
            report.type = type;
        }
        const std::size_t stride = static_cast<std::size_t>(info.numNodes);
        if (elemNodeTags.size() != count * stride)
            return ImportError("Gmsh gave an unexpected node list for '" + info.name +
                               "' elements");
        std::vector<std::uint32_t>& out = elems[static_cast<int>(type)];
        if (out.size() / corners + count > std::numeric_limits<std::uint32_t>::max())
            return ImportError("'" + path + "' holds more " + ElemTypeName(type) +
                               " elements than a model file can take");
        out.reserve(out.size() + count * corners);
        for (std::size_t e = 0; e < count; ++e) {
            for (int k = 0; k < corners; ++k) {
                const std::size_t tag = elemNodeTags[e * stride + k];
                const std::uint32_t pos = index.Find(tag);
                if (pos == kNoPos)
                    return ImportError("A '" + info.name + "' element refers to node " +
                                       std::to_string(tag) + ", which the mesh does not hold");
                used[pos] = 1;
                out.push_back(pos);
            }
        }
    }

    // the counts fit 32 bits: the loop above stops any type that grows past them
    std::array<std::uint32_t, kElemTypeCount> elemNum{};
    std::uint64_t keptElemNum = 0;
    for (int t = 0; t < kElemTypeCount; ++t) {
        elemNum[t] = static_cast<std::uint32_t>(elems[t].size() /
                                                TopologyOf(static_cast<ElemType>(t)).nodeCount);
        keptElemNum += elemNum[t];
    }
    field::WriteLine("Read '" + path + "': " + std::to_string(nodeTags.size()) + " nodes, " +
                     std::to_string(readElemNum) + " elements");
    for (const auto& [name, report] : reports) {
        if (report.kept) {
            field::WriteLine("Reduced to corner nodes: " + std::to_string(report.count) + " '" +
                             name + "' elements, kept as " + ElemTypeName(report.type) + " (" +
                             std::to_string(report.corners) + " nodes each)");
        } else {
            field::WriteLine("Left out: " + std::to_string(report.count) + " '" + name +
                             "' elements, a type the viewer does not show");
        }
    }
    if (keptElemNum == 0) return ImportError("'" + path + "' holds no element the viewer can show");

    // dense numbering of the used nodes in tag order
    std::vector<std::uint32_t> number(nodeTags.size(), kNoPos);
    std::uint32_t nodeNum = 0;
    index.ForEachInTagOrder([&](std::uint32_t pos) {
        if (used[pos] && number[pos] == kNoPos) number[pos] = nodeNum++;
    });
    for (auto& ary : elems)
        for (std::uint32_t& node : ary) node = number[node];

    mesh = ImportedMesh{};
    mesh.positions.assign(std::size_t{nodeNum} * 3, 0.0);
    mesh.displacement.assign(std::size_t{nodeNum} * 3, 0.0);
    for (std::size_t pos = 0; pos < nodeTags.size(); ++pos) {
        if (number[pos] == kNoPos) continue;
        for (int c = 0; c < 3; ++c) {
            const double value = coords[3 * pos + c];
            if (!std::isfinite(value))
                return ImportError("Node " + std::to_string(nodeTags[pos]) + " of '" + path +
                                   "' has a coordinate that is not a finite number");
            mesh.positions[std::size_t{number[pos]} * 3 + c] = value;
        }
    }
    mesh.elemNum = elemNum;
    mesh.elems = std::move(elems);

    // displacement
    int viewTag = -1;
    int viewStep = 0;
    std::string viewName;
    std::vector<std::size_t> dataTags;
    std::vector<double> data;
    if (!FindDisplacementView(options, viewTag, viewStep, viewName, dataTags, data)) return false;
    if (viewTag < 0) {
        field::WriteLine(
            "Displacement: none (the input has no three-component node data view), zero");
        return true;
    }
    for (std::size_t i = 0; i < dataTags.size(); ++i) {
        const std::uint32_t pos = index.Find(dataTags[i]);
        if (pos == kNoPos || number[pos] == kNoPos) continue;
        for (int c = 0; c < 3; ++c) {
            const double value = data[3 * i + c] * options.scale;
            if (!std::isfinite(value))
                return ImportError("View '" + viewName + "' gives node " +
                                   std::to_string(dataTags[i]) +
                                   " a displacement that is not a finite number");
            mesh.displacement[std::size_t{number[pos]} * 3 + c] = value;
        }
    }
    field::WriteLine("Displacement: view '" + viewName + "' (tag " + std::to_string(viewTag) +
                     ", step " + std::to_string(viewStep) + "), scale " +
                     ShortestText(options.scale));
    return true;
}

}  // namespace

bool ReadGmshMesh(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh)
{
    // Gmsh opens a missing file as a new, empty model without a word, so
    // the file is tried here first; its first bytes go to the format check.
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) return ImportError("Cannot open the input file '" + path + "'");
    char head[kHeadSize];
    const std::size_t got = std::fread(head, 1, sizeof head, probe);
    const bool readable = got > 0 || std::feof(probe);
    std::fclose(probe);
    if (!readable) return ImportError("Cannot read the input file '" + path + "'");
    if (!CheckMeshFormat(path, std::string_view(head, got))) return false;

    try {
        GmshSession session;
        try {
            return ReadInSession(path, options, mesh);
        } catch (...) {
            // asked while the session is open: the message may sit in its log
            return ImportError("Gmsh cannot read '" + path +
                               "': " + CaughtMessage(std::current_exception()));
        }
    } catch (...) {
        return ImportError("Gmsh cannot be started: " + CaughtMessage(std::current_exception()));
    }
}
