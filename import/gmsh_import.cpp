#include "import/gmsh_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "base/messages.h"
#include "import/declared_counts.h"
#include "import/import_error.h"
#include "import/input_file.h"
#include "import/surface_orientation.h"
#include "import/volume_split.h"

namespace {

constexpr std::uint32_t kNoPos = std::numeric_limits<std::uint32_t>::max();

std::string ShortestText(double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What becomes of the elements of one Gmsh type.
enum class Fate { kKept, kSplit, kLeftOut };

struct TypeRule {
    Fate fate = Fate::kLeftOut;
    ElemType type = ElemType::POINT;  // kKept: the viewer type; kSplit: TET
    int corners = 0;                  // corner nodes taken from each element
    int tets = 0;                     // kSplit: tetrahedra per element
};

// The rule for a Gmsh type, judged by family, dimension and corner count:
// points, lines, triangles, quadrilaterals, tetrahedra and hexahedra of any
// order are kept by their corners, prisms and pyramids of any order split,
// all else (polygons, polyhedra, trihedra, ...) left out.
TypeRule RuleOf(const GmshElemType& info)
{
    const std::string_view name = info.name;
    const std::string_view family = name.substr(0, name.find(' '));
    struct Family {
        std::string_view family;
        int dim;
        int corners;
        Fate fate;
        ElemType type;
        int tets;
    };
    static constexpr Family kFamilies[] = {
        {"Point", 0, 1, Fate::kKept, ElemType::POINT, 0},
        {"Line", 1, 2, Fate::kKept, ElemType::LINE, 0},
        {"Triangle", 2, 3, Fate::kKept, ElemType::TRI, 0},
        {"Quadrilateral", 2, 4, Fate::kKept, ElemType::QUAD, 0},
        {"Tetrahedron", 3, 4, Fate::kKept, ElemType::TET, 0},
        {"Hexahedron", 3, 8, Fate::kKept, ElemType::HEX, 0},
        {"Prism", 3, 6, Fate::kSplit, ElemType::TET, kPrismTets},
        {"Pyramid", 3, 5, Fate::kSplit, ElemType::TET, kPyramidTets},
    };
    for (const Family& f : kFamilies) {
        if (family == f.family && info.dim == f.dim && info.numPrimary == f.corners &&
            info.numNodes >= f.corners)
            return {f.fate, f.type, f.corners, f.tets};
    }
    return {};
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
    TypeRule rule;
};

// The corners of the elements to split, as positions in the node list:
// split after the nodes are numbered, since the cut follows the numbers.
struct PendingSplit {
    int corners = 0;
    std::vector<std::uint32_t> nodes;
};

std::string Plural(std::uint64_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A name from the input as message lines show it: printable, and cut
// after 64 characters.
std::string Shown(std::string_view name)
{
    return Printable(name, 64) + (name.size() > 64 ? "..." : "");
}

// Why a view gives no values at the step asked for.
std::string AskedStep(std::int32_t step)
{
    if (step < 0) return "no step holds values";
    return "no step " + std::to_string(step) + " holds values";
}

// The view that gives the displacement: the one named, or else the first
// holding three-component node data. Null, without a message, when none is
// asked for and none fits; null after an "Error!-->" line when the one
// named does not fit.
const GmshView* FindDisplacementView(const std::vector<GmshView>& views,
                                     const MeshReadOptions& options, bool& failed)
{
    failed = false;
    const bool named = !options.displacementName.empty();
    for (const GmshView& view : views) {
        if (named && view.name != options.displacementName) continue;
        const bool vectorData = view.dataType == "NodeData" && view.numComponents == 3;
        if (view.modelData && vectorData && view.step >= 0) return &view;
        if (!named) continue;
        std::string what = "View '" + Shown(view.name) + "' holds no three-component node data";
        if (!view.modelData) {
            what += " (it is not attached to the mesh)";
        } else if (!vectorData) {
            what += " (" + Shown(view.dataType) + ", " + std::to_string(view.numComponents) +
                    " components)";
        } else {
            what += " (" + AskedStep(options.step) + ")";
        }
        failed = true;
        ImportError(what);
        return nullptr;
    }
    if (named) {
        failed = true;
        ImportError("The input holds no view named '" + Shown(options.displacementName) + "'");
    }
    return nullptr;
}

// The "Read" line: what Gmsh read, held against what the file declares,
// and what is kept; a file that holds less than it declares is refused.
bool ReportRead(const std::string& path, const DeclaredCounts& declared, std::uint64_t nodeNum,
                std::uint64_t elemNum, std::uint64_t keptNodes, std::uint64_t keptElems)
{
    const bool fewerNodes =
        declared.hasNodes && declared.gmshKeepsAllNodes && nodeNum < declared.nodes;
    const bool fewerElems =
        declared.hasElements && declared.gmshMakesAllElements && elemNum < declared.elements;
    std::string counts;
    if (declared.hasNodes) counts += Plural(declared.nodes, "node", "nodes");
    if (declared.hasNodes && declared.hasElements) counts += " and ";
    if (declared.hasElements) counts += Plural(declared.elements, "element", "elements");
    if (fewerNodes || fewerElems)
        return ImportError("'" + path + "' declares " + counts + ", but Gmsh read " +
                           Plural(nodeNum, "node", "nodes") + " and " +
                           Plural(elemNum, "element", "elements") +
                           ": the file is cut short or broken");
    std::string line = "Read '" + path + "': " + Plural(nodeNum, "node", "nodes") + ", " +
                       Plural(elemNum, "element", "elements") +
                       (!counts.empty()          ? " (the file declares " + counts + ")"
                        : declared.countedFormat ? std::string(" (the file declares no counts)")
                                                 : std::string(" (the format declares no counts)"));
    line += "; kept " + Plural(keptNodes, "node", "nodes") + ", " +
            Plural(keptElems, "element", "elements");
    field::WriteLine(line);
    return true;
}

// What a mesh without a shown type holds, for its error line.
std::string Holdings(const std::array<std::vector<std::uint32_t>, kElemTypeCount>& elems,
                     const std::map<std::string, TypeReport>& reports)
{
    std::vector<std::string> parts;
    for (ElemType type : {ElemType::LINE, ElemType::POINT}) {
        const auto count = elems[static_cast<int>(type)].size() / TopologyOf(type).nodeCount;
        if (count > 0) parts.push_back(std::to_string(count) + " " + ElemTypeName(type));
    }
    for (const auto& [name, report] : reports)
        if (report.rule.fate == Fate::kLeftOut)
            parts.push_back(std::to_string(report.count) + " '" + name + "'");
    if (parts.empty()) return "no elements";
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + " elements";
}

// A view's name as a node variable's: one word of printable characters,
// not too long, and none that the model file already has.
std::string VariableName(const GmshView& view, const std::vector<std::string>& taken)
{
    std::string name;
    for (char c : std::string_view(view.name).substr(0, 64)) name += c > ' ' && c <= '~' ? c : '_';
    if (name.empty()) name = "view_" + std::to_string(view.tag);
    const auto free = [&](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) == taken.end();
    };
    if (free(name)) return name;
    const std::string base = name + "_" + std::to_string(view.tag);
    name = base;
    for (int k = 2; !free(name); ++k) name = base + "_" + std::to_string(k);
    return name;
}

// "step 1 of 2, time 0.5" for the step a view gives.
std::string StepText(const GmshView& view)
{
    return "step " + std::to_string(view.step) + " of " + std::to_string(view.stepNum) + ", time " +
           ShortestText(view.time);
}

// Every node data view of 1, 3 or 9 components becomes a node variable of
// the nodes kept, at the step asked for, while the node rows have room;
// each view gets a line saying what became of it.
void CarryViews(const GmshMesh& raw, const NodeTagIndex& index,
                const std::vector<std::uint32_t>& number, std::uint32_t nodeNum,
                std::int32_t askedStep, ImportedMesh& mesh)
{
    std::vector<std::string> taken = {"POSITION", "DISPLACEMENT"};
    std::uint32_t rowValues = 6;
    for (const GmshView& view : raw.views) {
        const std::string named =
            "view '" + Shown(view.name) + "' (tag " + std::to_string(view.tag) + ")";
        const std::string kind = Shown(view.dataType) + ", " +
                                 Plural(static_cast<std::uint64_t>(std::max(view.numComponents, 0)),
                                        "component", "components");
        const auto leftOut = [&](const std::string& why) {
            field::WriteLine("Left out: " + named + ", " + why);
        };
        if (!view.modelData) {
            leftOut("list-based data, not attached to the mesh");
            continue;
        }
        if (view.dataType != "NodeData") {
            leftOut(kind + ": only node data becomes a node variable");
            continue;
        }
        const int comps = view.numComponents;
        if (comps != 1 && comps != 3 && comps != 9) {
            leftOut(kind + ": node variables are taken with 1, 3 or 9 components");
            continue;
        }
        if (view.step < 0) {
            leftOut(kind + ", " +
                    Plural(static_cast<std::uint64_t>(view.stepNum), "step", "steps") + ": " +
                    AskedStep(askedStep));
            continue;
        }
        if (rowValues + static_cast<std::uint32_t>(comps) > kMaxNodeRowValues) {
            leftOut(kind + ": a node row holds " + std::to_string(kMaxNodeRowValues) +
                    " values at most, and " + std::to_string(rowValues) + " are taken");
            continue;
        }
        ImportedVar var;
        var.name = VariableName(view, taken);
        var.comps = static_cast<std::uint32_t>(comps);
        var.values.assign(std::size_t{nodeNum} * var.comps,
                          std::numeric_limits<double>::quiet_NaN());
        std::vector<std::uint8_t> given(nodeNum, 0);
        for (std::size_t i = 0; i < view.tags.size(); ++i) {
            const std::uint32_t pos = index.Find(view.tags[i]);
            if (pos == kNoPos || number[pos] == kNoPos) continue;
            given[number[pos]] = 1;
            std::copy_n(view.values.begin() + static_cast<std::ptrdiff_t>(i * var.comps), var.comps,
                        var.values.begin() +
                            static_cast<std::ptrdiff_t>(std::size_t{number[pos]} * var.comps));
        }
        std::uint64_t missing = 0;
        for (std::uint8_t g : given) missing += g ? 0 : 1;
        std::string line =
            "Node variable '" + var.name + "' (" + kind + "): " + named + ", " + StepText(view);
        if (missing > 0)
            line += "; " + std::to_string(missing) + " of " + Plural(nodeNum, "node", "nodes") +
                    " without a value";
        field::WriteLine(line);
        taken.push_back(var.name);
        rowValues += var.comps;
        mesh.vars.push_back(std::move(var));
    }
}

bool Convert(const std::string& path, const GmshMesh& raw, const DeclaredCounts& declared,
             const MeshReadOptions& options, ImportedMesh& mesh)
{
    const std::vector<std::size_t>& nodeTags = raw.nodeTags;
    if (nodeTags.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return ImportError("'" + path + "' holds more nodes than a model file can take");
    const NodeTagIndex index(nodeTags);

    // elements as positions in nodeTags
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elems;
    std::map<int, PendingSplit> splits;  // by corner count
    std::vector<std::uint8_t> used(nodeTags.size(), 0);
    std::map<std::string, TypeReport> reports;
    std::uint64_t readElemNum = 0;
    std::uint64_t keptElemNum = 0;
    std::uint64_t tetsToCome = 0;
    for (const auto& [code, count] : raw.lost) {
        readElemNum += count;
        reports[raw.Type(code)->name].count += count;  // a rule that leaves them out
    }
    for (const GmshElems& group : raw.elems) {
        const GmshElemType& info = *raw.Type(group.type);
        const std::size_t count = group.tags.size();
        readElemNum += count;
        const TypeRule rule = RuleOf(info);
        if (rule.fate != Fate::kKept || info.numNodes != rule.corners) {
            TypeReport& report = reports[info.name];
            report.count += count;
            report.rule = rule;
        }
        if (rule.fate == Fate::kLeftOut) continue;
        keptElemNum += count;
        std::vector<std::uint32_t>& out = rule.fate == Fate::kKept
                                              ? elems[static_cast<int>(rule.type)]
                                              : splits[rule.corners].nodes;
        if (rule.fate == Fate::kSplit) {
            splits[rule.corners].corners = rule.corners;
            tetsToCome += std::uint64_t{count} * rule.tets;
        }
        const std::uint64_t rows =
            rule.fate == Fate::kKept ? out.size() / rule.corners + count : tetsToCome;
        if (rows > std::numeric_limits<std::uint32_t>::max())
            return ImportError("'" + path + "' holds more " + ElemTypeName(rule.type) +
                               " elements than a model file can take");
        const auto stride = static_cast<std::size_t>(info.numNodes);
        out.reserve(out.size() + count * rule.corners);
        for (std::size_t e = 0; e < count; ++e) {
            for (int k = 0; k < rule.corners; ++k) {
                const std::size_t tag = group.nodes[e * stride + k];
                const std::uint32_t pos = index.Find(tag);
                if (pos == kNoPos)
                    return ImportError("A '" + info.name + "' element refers to node " +
                                       std::to_string(tag) + ", which the mesh does not hold");
                used[pos] = 1;
                out.push_back(pos);
            }
        }
    }

    std::uint32_t nodeNum = 0;
    std::vector<std::uint32_t> number(nodeTags.size(), kNoPos);
    index.ForEachInTagOrder([&](std::uint32_t pos) {
        if (used[pos] && number[pos] == kNoPos) number[pos] = nodeNum++;
    });
    if (!ReportRead(path, declared, nodeTags.size(), readElemNum, nodeNum, keptElemNum))
        return false;
    for (const auto& [name, report] : reports) {
        const TypeRule& rule = report.rule;
        if (rule.fate == Fate::kKept) {
            field::WriteLine("Reduced to corner nodes: " + std::to_string(report.count) + " '" +
                             name + "' elements, kept as " + ElemTypeName(rule.type) + " (" +
                             std::to_string(rule.corners) + " nodes each)");
        } else if (rule.fate == Fate::kSplit) {
            field::WriteLine("Split into tetrahedra: " + std::to_string(report.count) + " '" +
                             name + "' elements, " + std::to_string(rule.tets) + " TET each");
        } else {
            field::WriteLine("Left out: " + std::to_string(report.count) + " '" + name +
                             "' elements, a type the viewer does not show");
        }
    }
    bool shown = tetsToCome > 0;
    for (ElemType type : {ElemType::TRI, ElemType::QUAD, ElemType::TET, ElemType::HEX})
        shown = shown || !elems[static_cast<int>(type)].empty();
    if (!shown)
        return ImportError("'" + path +
                           "' holds no element the viewer can show (TRI, QUAD, TET or HEX): "
                           "it holds " +
                           Holdings(elems, reports));

    // dense numbering of the used nodes in tag order; prisms and pyramids
    // are cut by these numbers
    for (auto& ary : elems)
        for (std::uint32_t& node : ary) node = number[node];
    std::vector<std::uint32_t>& tets = elems[static_cast<int>(ElemType::TET)];
    for (auto& [corners, split] : splits) {
        const std::size_t cells = split.nodes.size() / corners;
        const int perCell = corners == 6 ? kPrismTets : kPyramidTets;
        if (tets.size() / 4 + cells * perCell > std::numeric_limits<std::uint32_t>::max())
            return ImportError("'" + path + "' holds more TET elements than a model file can take");
        std::size_t at = tets.size();
        tets.resize(tets.size() + cells * perCell * 4);
        std::uint32_t cell[6];
        for (std::size_t c = 0; c < cells; ++c) {
            for (int k = 0; k < corners; ++k) cell[k] = number[split.nodes[c * corners + k]];
            if (corners == 6) {
                SplitPrism(cell, tets.data() + at);
            } else {
                SplitPyramid(cell, tets.data() + at);
            }
            at += perCell * 4;
        }
        split.nodes = {};
    }

    mesh = ImportedMesh{};
    for (int t = 0; t < kElemTypeCount; ++t)
        mesh.elemNum[t] = static_cast<std::uint32_t>(
            elems[t].size() / TopologyOf(static_cast<ElemType>(t)).nodeCount);
    mesh.positions.assign(std::size_t{nodeNum} * 3, 0.0);
    mesh.displacement.assign(std::size_t{nodeNum} * 3, 0.0);
    for (std::size_t pos = 0; pos < nodeTags.size(); ++pos) {
        if (number[pos] == kNoPos) continue;
        for (int c = 0; c < 3; ++c) {
            const double value = raw.coords[3 * pos + c];
            if (!std::isfinite(value))
                return ImportError("Node " + std::to_string(nodeTags[pos]) + " of '" + path +
                                   "' has a coordinate that is not a finite number");
            mesh.positions[std::size_t{number[pos]} * 3 + c] = value;
        }
    }

    // surfaces
    std::vector<std::uint32_t>& tris = elems[static_cast<int>(ElemType::TRI)];
    std::vector<std::uint32_t>& quads = elems[static_cast<int>(ElemType::QUAD)];
    if (!tris.empty() || !quads.empty()) {
        const SurfaceOrientation oriented = OrientSurfaces(tris, quads);
        std::string line =
            "Surface orientation: " + std::to_string(oriented.flipped) + " of " +
            Plural(oriented.elements, "TRI or QUAD element", "TRI and QUAD elements") +
            " turned to agree with their neighbours";
        if (oriented.nonOrientablePatches > 0 || oriented.nonManifoldSides > 0) {
            line += "; left as they are: " +
                    Plural(oriented.nonOrientablePatches, "non-orientable patch",
                           "non-orientable patches") +
                    " (" + Plural(oriented.nonOrientableElements, "element", "elements") + "), " +
                    Plural(oriented.nonManifoldSides, "side", "sides") +
                    " shared by more than two elements";
        }
        field::WriteLine(line);
    }
    mesh.elems = std::move(elems);

    // displacement
    bool failed = false;
    const GmshView* view = FindDisplacementView(raw.views, options, failed);
    if (failed) return false;
    if (view == nullptr) {
        field::WriteLine(options.step == kFirstStepWithValues
                             ? "Displacement: none (the input has no three-component node data "
                               "view), zero"
                             : "Displacement: none (no three-component node data view holds "
                               "values at the step asked for), zero");
    }
    for (std::size_t i = 0; view != nullptr && i < view->tags.size(); ++i) {
        const std::uint32_t pos = index.Find(view->tags[i]);
        if (pos == kNoPos || number[pos] == kNoPos) continue;
        for (int c = 0; c < 3; ++c) {
            const double value = view->values[3 * i + c] * options.scale;
            if (!std::isfinite(value))
                return ImportError("View '" + Shown(view->name) + "' gives node " +
                                   std::to_string(view->tags[i]) +
                                   " a displacement that is not a finite number");
            mesh.displacement[std::size_t{number[pos]} * 3 + c] = value;
        }
    }
    if (view != nullptr) {
        field::WriteLine("Displacement: view '" + Shown(view->name) + "' (tag " +
                         std::to_string(view->tag) + ", step " + std::to_string(view->step) +
                         "), scale " + ShortestText(options.scale));
    }

    // the views as node variables
    CarryViews(raw, index, number, nodeNum, options.step, mesh);
    return true;
}

}  // namespace

bool IsShownType(ElemType type)
{
    return type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
           type == ElemType::HEX;
}

bool ReadGmshMesh(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh)
{
    InputFormat format = InputFormat::Msh;
    if (!InputFormatOfName(path, format))
        return ImportError("'" + path + "' is not in a mesh format the importer reads (" +
                           kTakenExtensions + "); Gmsh scripts are never run");
    CPrivateFolder folder;
    if (!folder.Create()) return false;
    const std::string copy = folder.Path() + "/input." + std::string(CanonicalExtension(format));
    std::uint64_t size = 0;
    if (!CopyInput(path, format, copy, size)) return false;
    const DeclaredCounts declared = ScanDeclaredCounts(format, copy);
    if (declared.cutShort) return ImportError("'" + path + "' is cut short: " + declared.shortBy);
    GmshMesh raw;
    if (!ReadInGmshProcess(copy, folder.Path(), path,
                           options.limits.value_or(DefaultGmshLimits(size)), raw, options.step))
        return false;
    return Convert(path, raw, declared, options, mesh);
}
