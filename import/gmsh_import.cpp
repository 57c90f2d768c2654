#include "import/gmsh_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "base/messages.h"
#include "import/companion_files.h"
#include "import/declared_counts.h"
#include "import/import_error.h"
#include "import/input_file.h"
#include "import/surface_orientation.h"
#include "import/volume_split.h"

namespace {

// Marks both a tag without a position and a node without a number. Convert refuses node lists of
// 2^31 - 1 entries or more, so no real position or number equals it.
constexpr std::uint32_t kNoPos = std::numeric_limits<std::uint32_t>::max();

// The shortest text that reads back as the same double, such as "0.5"; 32 characters hold any
// double in this form.
std::string ShortestText(double value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// What becomes of the elements of one Gmsh type.
enum class Fate { kKept, kSplit, kLeftOut };

// The defaults describe a type that is left out, which is what RuleOf returns when no family fits
// and what a new TypeReport starts with.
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
    // "Triangle 6" gives "Triangle"; a name without a space, such as "Point", is taken whole.
    const std::string_view family = name.substr(0, name.find(' '));
    struct Family {
        std::string_view family;
        int dim;
        int corners;
        Fate fate;
        ElemType type;
        int tets;
    };
    // Matched on all of name, dimension and corner count, so a type that merely shares a family
    // name falls through to left out. "Hexahedron 20" with dimension 3 and 8 primary nodes becomes
    // a HEX with 8 corners.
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
        // The test of numNodes keeps Convert's reading of the corners within each element's own
        // nodes.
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
        // With 1000 tags the table is used up to a largest tag of 5027 (5027 / 4 = 1256 = 1000 +
        // 256); from 5028 on the sorted list is. The table therefore never has more than about
        // four entries per node plus a small constant.
        if (maxTag / 4 <= tags.size() + 256) {
            byTag.assign(maxTag + 1, kNoPos);
            // Runs backwards so that, for a duplicate tag, the first position is written last and
            // stays.
            for (std::size_t i = tags.size(); i-- > 0;)
                byTag[tags[i]] = static_cast<std::uint32_t>(i);
        } else {
            sorted.reserve(tags.size());
            for (std::size_t i = 0; i < tags.size(); ++i)
                sorted.emplace_back(tags[i], static_cast<std::uint32_t>(i));
            // Stable, so that equal tags stay in list order and unique below keeps the first
            // position, the same result as in the table.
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
        // Just one of the two containers is ever filled. The table has at least one entry even for
        // an empty tag list, so a non-empty byTag means the table is in use; tags beyond its end
        // are unknown, not an error.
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
        // One of these loops has nothing to do. Walking the table by index is walking it by tag,
        // and its gaps hold kNoPos.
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

// Where the elements of one block end in the array of their type, in
// elements.
struct BlockEnd {
    std::int32_t block = 0;
    std::size_t end = 0;
};

// Notes that the array of a type now ends at end, in block.
void EndBlock(std::vector<BlockEnd>& ends, std::int32_t block, std::size_t end)
{
    if (!ends.empty() && ends.back().block == block) {
        ends.back().end = end;
    } else {
        ends.push_back({block, end});
    }
}

// The corners of the elements to split, as positions in the node list:
// split after the nodes are numbered, since the cut follows the numbers.
struct PendingSplit {
    int corners = 0;
    std::vector<std::uint32_t> nodes;
    std::vector<std::uint32_t> sources;  // the element each cell is, as a source index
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

// A view's name as one word of printable characters, not too long.
std::string OneWord(std::string_view name)
{
    std::string word;
    for (char c : name.substr(0, 64)) word += c > ' ' && c <= '~' ? c : '_';
    return word;
}

// Why a view gives no values at the step asked for.
std::string AskedStep(std::int32_t step)
{
    // A negative step asks for no particular one, so there is no number to show.
    if (step < 0) return "no step holds values";
    return "no step " + std::to_string(step) + " holds values";
}

bool IsVectorNodeData(const GmshView& view)
{
    return view.modelData && view.dataType == "NodeData" && view.numComponents == 3;
}

// Whether a VTK array's name says it is a displacement, as solvers name
// it: displacement, disp, u or DISPL (VTK's Exodus reader's for DISPLX, ...),
// in any case, with a trailing underscore (disp_ of disp_x, ...).
bool NamedLikeDisplacement(std::string_view name)
{
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!lower.empty() && lower.back() == '_') lower.pop_back();
    for (std::string_view like : {"displacement", "displacements", "disp", "displ", "u"})
        if (lower == like) return true;
    return false;
}

// The view that gives the displacement: the one named, or else (of the
// VTK family's arrays, byName) one named like a displacement, or else the
// first holding three-component node data. Null, without a message, when
// none is asked for and none fits; null after an "Error!-->" line when the
// one named does not fit.
const GmshView* FindDisplacementView(const std::vector<GmshView>& views,
                                     const MeshReadOptions& options, bool byName, bool& failed)
{
    failed = false;
    const bool named = !options.displacementName.empty();
    if (!named && byName) {
        for (const GmshView& view : views)
            if (IsVectorNodeData(view) && !view.steps.empty() && NamedLikeDisplacement(view.name))
                return &view;
    }
    for (const GmshView& view : views) {
        if (named && view.name != options.displacementName) continue;
        if (IsVectorNodeData(view) && !view.steps.empty()) return &view;
        if (!named) continue;
        std::string what = "View '" + Shown(view.name) + "' holds no three-component node data";
        if (!view.modelData) {
            what += " (it is not attached to the mesh)";
        } else if (!IsVectorNodeData(view)) {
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
bool ReportRead(const std::string& shownPath, MeshLibrary library, const DeclaredCounts& declared,
                std::uint64_t nodeNum, std::uint64_t elemNum, std::uint64_t keptNodes,
                std::uint64_t keptElems)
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
        return ImportError("'" + shownPath + "' declares " + counts + ", but " +
                           MeshLibraryName(library) + " read " + Plural(nodeNum, "node", "nodes") +
                           " and " + Plural(elemNum, "element", "elements") +
                           ": the file is cut short or broken");
    std::string line = "Read '" + shownPath + "': " + Plural(nodeNum, "node", "nodes") + ", " +
                       Plural(elemNum, "element", "elements") +
                       (!counts.empty()          ? " (the file declares " + counts + ")"
                        : declared.countedFormat ? std::string(" (the file declares no counts)")
                                                 : std::string(" (the format declares no counts)"));
    line += "; kept " + Plural(keptNodes, "node", "nodes") + ", " +
            Plural(keptElems, "element", "elements");
    field::WriteLine(line);
    if (!declared.unreadCards.empty()) {
        std::string cards;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < declared.unreadCards.size(); ++i) {
            const auto& [name, count] = declared.unreadCards[i];
            cards += (i == 0 ? "" : ", ") + std::to_string(count) + " " + Shown(name);
            total += count;
        }
        field::WriteLine("Left out by Gmsh's Nastran reader: " + cards + " (" +
                         Plural(total, "element card", "element cards") + " it does not read)");
    }
    return true;
}

// What a mesh without a shown type holds, for its error line.
std::string Holdings(const std::array<std::vector<std::uint32_t>, kElemTypeCount>& elems,
                     const std::map<std::string, TypeReport>& reports)
{
    std::vector<std::string> parts;
    // Only lines and points are looked at, because Convert calls this after finding no TRI, QUAD,
    // TET or HEX and nothing to split.
    for (ElemType type : {ElemType::LINE, ElemType::POINT}) {
        const auto count = elems[static_cast<int>(type)].size() / TopologyOf(type).nodeCount;
        if (count > 0) parts.push_back(std::to_string(count) + " " + ElemTypeName(type));
    }
    // Kept types are skipped here: their elements are already counted above, even when they were
    // reduced to corners.
    for (const auto& [name, report] : reports)
        if (report.rule.fate == Fate::kLeftOut)
            parts.push_back(std::to_string(report.count) + " '" + name + "'");
    if (parts.empty()) return "no elements";
    std::string text;
    // Three parts are joined as "a, b and c", two as "a and b".
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + " elements";
}

// A view's name as a node variable's: one word of printable characters,
// not too long, and none that the model file already has.
std::string VariableName(const GmshView& view, const std::vector<std::string>& taken)
{
    std::string name = OneWord(view.name);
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

// "step 1 of 2, time 0.5" for a field of one step; "steps 0 to 2 of 3"
// for one of several.
std::string StepText(const ImportedField& field)
{
    const std::int32_t stepNum = field.stepNum;
    const auto& steps = field.steps;
    if (steps.size() == 1)
        return "step " + std::to_string(steps[0].step) + " of " + std::to_string(stepNum) +
               ", time " + ShortestText(steps[0].time);
    const bool run =
        steps.back().step - steps.front().step + 1 == static_cast<std::int32_t>(steps.size());
    if (run)
        return "steps " + std::to_string(steps.front().step) + " to " +
               std::to_string(steps.back().step) + " of " + std::to_string(stepNum);
    return std::to_string(steps.size()) + " of " + std::to_string(stepNum) + " steps";
}

// Where the kept nodes and the elements Gmsh read are found.
class CMeshIndex {
public:
    CMeshIndex(const GmshMesh& mesh, const NodeTagIndex& nodeIndex,
               const std::vector<std::uint32_t>& nodeNumber, std::uint32_t keptNodes)
        : raw(mesh), nodes(nodeIndex), number(nodeNumber), nodeNum(keptNodes),
          elems(ElementTags(mesh))
    {
        std::size_t at = 0;
        for (const GmshElems& group : raw.elems) {
            groupStart.push_back(at);
            at += group.tags.size();
        }
        groupStart.push_back(at);
    }

    std::uint32_t NodeNum() const { return nodeNum; }
    std::uint32_t SourceNum() const { return static_cast<std::uint32_t>(groupStart.back()); }

    // The kept node of a node tag, or kNoPos.
    std::uint32_t Node(std::size_t tag) const
    {
        const std::uint32_t pos = nodes.Find(tag);
        return pos == kNoPos ? kNoPos : number[pos];
    }

    // The source index of an element tag, or kNoPos.
    std::uint32_t Source(std::size_t tag) const { return elems.Find(tag); }

    // Calls fn(node, k) for the kept nodes among the first most nodes of
    // the source element, k its place in the element.
    template <typename Fn>
    void ForEachNodeOf(std::uint32_t source, std::size_t most, Fn fn) const
    {
        const auto g = static_cast<std::size_t>(
            std::upper_bound(groupStart.begin(), groupStart.end(), source) - groupStart.begin() -
            1);
        const GmshElems& group = raw.elems[g];
        const auto stride = static_cast<std::size_t>(raw.Type(group.type)->numNodes);
        const std::size_t e = source - groupStart[g];
        for (std::size_t k = 0; k < std::min(stride, most); ++k) {
            const std::uint32_t node = Node(group.nodes[e * stride + k]);
            if (node != kNoPos) fn(node, k);
        }
    }

private:
    static std::vector<std::size_t> ElementTags(const GmshMesh& mesh)
    {
        std::vector<std::size_t> tags;
        for (const GmshElems& group : mesh.elems)
            tags.insert(tags.end(), group.tags.begin(), group.tags.end());
        return tags;
    }

    const GmshMesh& raw;
    const NodeTagIndex& nodes;
    const std::vector<std::uint32_t>& number;
    std::uint32_t nodeNum;
    NodeTagIndex elems;
    std::vector<std::size_t> groupStart;  // source index of each group's first element
};

// One step of a view as node values: node data as given; element data and
// element-node data averaged over the elements that give a value at the node.
ImportedFieldStep NodeStep(const GmshView& view, const GmshViewStep& data, const CMeshIndex& index)
{
    const auto comps = static_cast<std::size_t>(view.numComponents);
    const std::size_t nodeNum = index.NodeNum();
    ImportedFieldStep out;
    out.step = data.step;
    out.time = data.time;
    out.values.assign(nodeNum * comps, std::numeric_limits<double>::quiet_NaN());
    std::vector<std::uint32_t> given(nodeNum, 0);
    if (view.dataType == "NodeData") {
        for (std::size_t i = 0; i < data.tags.size(); ++i) {
            const std::uint32_t node = index.Node(data.tags[i]);
            if (node == kNoPos) continue;
            given[node] = 1;
            std::copy_n(data.values.begin() + static_cast<std::ptrdiff_t>(i * comps), comps,
                        out.values.begin() + static_cast<std::ptrdiff_t>(node * comps));
        }
    } else {
        std::vector<double> sums(nodeNum * comps, 0.0);
        const bool perNode = view.dataType == "ElementNodeData";
        std::size_t at = 0;  // element-node data: the element's first value
        for (std::size_t i = 0; i < data.tags.size(); ++i) {
            const std::size_t first = perNode ? at : i * comps;
            const std::size_t nodesGiven = perNode ? data.counts[i] / comps : SIZE_MAX;
            if (perNode) at += data.counts[i];
            const std::uint32_t source = index.Source(data.tags[i]);
            if (source == kNoPos) continue;
            index.ForEachNodeOf(source, nodesGiven, [&](std::uint32_t node, std::size_t k) {
                const std::size_t from = first + (perNode ? k * comps : 0);
                ++given[node];
                for (std::size_t c = 0; c < comps; ++c)
                    sums[std::size_t{node} * comps + c] += data.values[from + c];
            });
        }
        for (std::size_t node = 0; node < nodeNum; ++node) {
            if (given[node] == 0) continue;
            for (std::size_t c = 0; c < comps; ++c)
                out.values[node * comps + c] = sums[node * comps + c] / given[node];
        }
    }
    for (std::uint32_t g : given) out.missing += g == 0 ? 1 : 0;
    return out;
}

// One step of element data as one value per source element.
ImportedFieldStep ElementStep(const GmshView& view, const GmshViewStep& data,
                              const CMeshIndex& index)
{
    const auto comps = static_cast<std::size_t>(view.numComponents);
    ImportedFieldStep out;
    out.step = data.step;
    out.time = data.time;
    out.values.assign(std::size_t{index.SourceNum()} * comps,
                      std::numeric_limits<double>::quiet_NaN());
    std::vector<std::uint8_t> given(index.SourceNum(), 0);
    for (std::size_t i = 0; i < data.tags.size(); ++i) {
        const std::uint32_t source = index.Source(data.tags[i]);
        if (source == kNoPos) continue;
        given[source] = 1;
        std::copy_n(data.values.begin() + static_cast<std::ptrdiff_t>(i * comps), comps,
                    out.values.begin() + static_cast<std::ptrdiff_t>(source * comps));
    }
    for (std::uint8_t g : given) out.missing += g == 0 ? 1 : 0;
    return out;
}

bool Named(const std::vector<std::string>& names, const GmshView& view)
{
    for (const std::string& name : names)
        if (name == view.name || name == OneWord(view.name)) return true;
    return false;
}

// Every view named in --fields must be in the input: false after a line
// that lists the views it has.
bool CheckFieldNames(const std::string& shownPath, const std::vector<GmshView>& views,
                     const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        bool found = false;
        for (const GmshView& view : views)
            found = found || name == view.name || name == OneWord(view.name);
        if (found) continue;
        std::string has;
        for (std::size_t i = 0; i < views.size(); ++i)
            has += (i == 0 ? "'" : ", '") + Shown(views[i].name) + "'";
        field::WriteError(
            "--fields names '" + Shown(name) + "', which '" + shownPath + "' lacks: " +
            (views.empty() ? std::string("it holds no views") : "its views are " + has));
        return false;
    }
    return true;
}

// Every view of 1, 3 or 9 components attached to the mesh becomes a field
// at the steps read, as node values (node data, element-node data, and
// element data when averaged) or element values (element data, where
// element fields are kept); each view left out gets a line saying why.
void CarryViews(const GmshMesh& raw, const CMeshIndex& index, const MeshReadOptions& options,
                bool elementFields, std::int32_t askedStep, ImportedResult& result)
{
    std::vector<std::string> taken = {"POSITION", "DISPLACEMENT"};
    for (const GmshView& view : raw.views) {
        const std::string named =
            "view '" + Shown(view.name) + "' (tag " + std::to_string(view.tag) + ")";
        const std::string kind = Shown(view.dataType) + ", " +
                                 Plural(static_cast<std::uint64_t>(std::max(view.numComponents, 0)),
                                        "component", "components");
        const auto leftOut = [&](const std::string& why) {
            field::WriteLine("Left out: " + named + ", " + why);
        };
        if (!options.fields.empty() && !Named(options.fields, view)) {
            leftOut("not among the views --fields names");
            continue;
        }
        if (!view.modelData) {
            leftOut("list-based data, not attached to the mesh");
            continue;
        }
        const bool elementData = view.dataType == "ElementData";
        if (view.dataType != "NodeData" && view.dataType != "ElementNodeData" && !elementData) {
            leftOut(kind + ": only node, element and element-node data are taken");
            continue;
        }
        if (elementData && !elementFields && !options.cellDataAverage) {
            leftOut(kind + ": element data becomes a node variable only with --cell-data average");
            continue;
        }
        const int comps = view.numComponents;
        if (comps != 1 && comps != 3 && comps != 9) {
            leftOut(kind + ": node variables are taken with 1, 3 or 9 components");
            continue;
        }
        if (view.steps.empty()) {
            leftOut(kind + ", " +
                    Plural(static_cast<std::uint64_t>(view.stepNum), "step", "steps") + ": " +
                    AskedStep(askedStep));
            continue;
        }
        ImportedField out;
        out.name = VariableName(view, taken);
        out.viewName = Shown(view.name);
        out.viewTag = view.tag;
        out.dataType = view.dataType;
        out.comps = static_cast<std::uint32_t>(comps);
        out.stepNum = view.stepNum;
        out.kind = elementData && !options.cellDataAverage ? FieldKind::kElement : FieldKind::kNode;
        out.averaged = view.dataType != "NodeData" && out.kind == FieldKind::kNode;
        for (const GmshViewStep& data : view.steps)
            out.steps.push_back(out.kind == FieldKind::kNode ? NodeStep(view, data, index)
                                                             : ElementStep(view, data, index));
        taken.push_back(out.name);
        result.fields.push_back(std::move(out));
    }
}

// The line of a field carried over: what it is, where it comes from, how
// many nodes or elements lack a value.
std::string FieldLine(const ImportedField& field, std::uint64_t count)
{
    const bool perElement = field.kind == FieldKind::kElement;
    std::string line =
        std::string(perElement ? "Element variable '" : "Node variable '") + field.name + "' (" +
        field.dataType + ", " + Plural(field.comps, "component", "components") +
        (field.averaged ? ", averaged over the elements at each node" : "") + "): view '" +
        field.viewName + "' (tag " + std::to_string(field.viewTag) + "), " + StepText(field);
    std::uint64_t missing = 0;
    for (const ImportedFieldStep& step : field.steps) missing = std::max(missing, step.missing);
    if (missing > 0)
        line += "; " + std::to_string(missing) + " of " +
                Plural(count, perElement ? "element" : "node", perElement ? "elements" : "nodes") +
                " without a value";
    return line;
}

// The step asked for must be one that some view has: false after a line.
bool CheckAskedStep(const std::string& shownPath, const GmshMesh& raw, std::int32_t step)
{
    if (step < 0) return true;
    std::int32_t stepNum = 1;
    for (const GmshView& view : raw.views) stepNum = std::max(stepNum, view.stepNum);
    if (step < stepNum) return true;
    return ImportError("--step " + std::to_string(step) + ": '" + shownPath + "' holds " +
                       (raw.views.empty() ? std::string("no views, only step 0")
                                          : "steps 0 to " + std::to_string(stepNum - 1)));
}

// Finds the displacement's view among the fields (or, left out of them,
// carries it as a field that only gives the displacement), checks that
// every value it gives is finite and writes its line.
bool ChooseDisplacement(const GmshMesh& raw, const CMeshIndex& index,
                        const MeshReadOptions& options, ImportedResult& result)
{
    bool failed = false;
    const GmshView* view =
        FindDisplacementView(raw.views, options, raw.library == MeshLibrary::kVtk, failed);
    if (failed) return false;
    result.scale = options.scale;
    result.displacementField = -1;
    if (view == nullptr) {
        field::WriteLine(options.step == kFirstStepWithValues
                             ? "Displacement: none (the input has no three-component node data "
                               "view), zero"
                             : "Displacement: none (no three-component node data view holds "
                               "values at the step asked for), zero");
        return true;
    }
    for (const GmshViewStep& data : view->steps) {
        for (std::size_t k = 0; k < data.tags.size(); ++k) {
            if (index.Node(data.tags[k]) == kNoPos) continue;
            for (int c = 0; c < 3; ++c) {
                if (!std::isfinite(data.values[3 * k + c] * options.scale))
                    return ImportError("View '" + Shown(view->name) + "' gives node " +
                                       std::to_string(data.tags[k]) +
                                       " a displacement that is not a finite number");
            }
        }
    }
    for (std::size_t f = 0; f < result.fields.size(); ++f) {
        if (result.fields[f].viewTag == view->tag && result.fields[f].dataType == "NodeData")
            result.displacementField = static_cast<std::int32_t>(f);
    }
    if (result.displacementField < 0) {
        ImportedField own;
        own.name = "DISPLACEMENT";
        own.viewName = Shown(view->name);
        own.viewTag = view->tag;
        own.dataType = view->dataType;
        own.comps = 3;
        own.displacementOnly = true;
        for (const GmshViewStep& data : view->steps)
            own.steps.push_back(NodeStep(*view, data, index));
        result.displacementField = static_cast<std::int32_t>(result.fields.size());
        result.fields.push_back(std::move(own));
    }
    std::string steps = "step " + std::to_string(view->steps.front().step);
    if (view->steps.size() > 1)
        steps = "steps " + std::to_string(view->steps.front().step) + " to " +
                std::to_string(view->steps.back().step);
    field::WriteLine("Displacement: view '" + Shown(view->name) + "' (tag " +
                     std::to_string(view->tag) + ", " + steps + "), scale " +
                     ShortestText(options.scale));
    return true;
}

// The nodes of the mesh, its elements as the viewer's arrays (reduced to
// their corners, split, oriented) with the element each came from, and
// the views as fields: everything but the displacement.
bool Convert(const std::string& shownPath, const GmshMesh& raw, const DeclaredCounts& declared,
             const MeshReadOptions& options, bool elementFields, ImportedResult& result)
{
    ImportedMesh& mesh = result.mesh;
    const std::vector<std::size_t>& nodeTags = raw.nodeTags;
    if (nodeTags.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return ImportError("'" + shownPath + "' holds more nodes than a model file can take");
    const NodeTagIndex index(nodeTags);

    // elements as positions in nodeTags; the elements of one type form one
    // array per block of the file, in block order
    std::array<std::vector<std::uint32_t>, kElemTypeCount> elems;
    std::array<std::vector<std::uint32_t>, kElemTypeCount> sources;
    std::array<std::vector<BlockEnd>, kElemTypeCount> ends;
    std::map<std::pair<std::int32_t, int>, PendingSplit> splits;  // by block and corner count
    std::vector<std::uint8_t> used(nodeTags.size(), 0);
    std::map<std::string, TypeReport> reports;
    std::uint64_t readElemNum = 0;
    std::uint64_t keptElemNum = 0;
    std::uint64_t tetsToCome = 0;
    for (const auto& [code, count] : raw.lost) {
        readElemNum += count;
        reports[raw.Type(code)->name].count += count;  // a rule that leaves them out
    }
    // source indices follow the order the groups came in, the arrays the blocks
    std::vector<std::uint64_t> groupSource(raw.elems.size() + 1, 0);
    for (std::size_t g = 0; g < raw.elems.size(); ++g) {
        groupSource[g + 1] = groupSource[g] + raw.elems[g].tags.size();
        if (groupSource[g + 1] > std::numeric_limits<std::uint32_t>::max())
            return ImportError("'" + shownPath +
                               "' holds more elements than a model file can take");
    }
    const std::uint64_t sourceAt = groupSource.back();
    std::vector<std::size_t> byBlock(raw.elems.size());
    for (std::size_t g = 0; g < byBlock.size(); ++g) byBlock[g] = g;
    std::stable_sort(byBlock.begin(), byBlock.end(), [&](std::size_t a, std::size_t b) {
        return raw.elems[a].block < raw.elems[b].block;
    });
    for (std::size_t g : byBlock) {
        const GmshElems& group = raw.elems[g];
        const GmshElemType& info = *raw.Type(group.type);
        const std::size_t count = group.tags.size();
        const std::uint64_t firstSource = groupSource[g];
        readElemNum += count;
        const TypeRule rule = RuleOf(info);
        if (rule.fate != Fate::kKept || info.numNodes != rule.corners) {
            TypeReport& report = reports[info.name];
            report.count += count;
            report.rule = rule;
        }
        if (rule.fate == Fate::kLeftOut) continue;
        keptElemNum += count;
        PendingSplit& split = splits[{group.block, rule.corners}];
        std::vector<std::uint32_t>& out =
            rule.fate == Fate::kKept ? elems[static_cast<int>(rule.type)] : split.nodes;
        std::vector<std::uint32_t>& outSources =
            rule.fate == Fate::kKept ? sources[static_cast<int>(rule.type)] : split.sources;
        if (rule.fate == Fate::kSplit) {
            split.corners = rule.corners;
            tetsToCome += std::uint64_t{count} * rule.tets;
        }
        const std::uint64_t rows =
            rule.fate == Fate::kKept ? out.size() / rule.corners + count : tetsToCome;
        if (rows > std::numeric_limits<std::uint32_t>::max())
            return ImportError("'" + shownPath + "' holds more " + ElemTypeName(rule.type) +
                               " elements than a model file can take");
        const auto stride = static_cast<std::size_t>(info.numNodes);
        out.reserve(out.size() + count * rule.corners);
        outSources.reserve(outSources.size() + count);
        for (std::size_t e = 0; e < count; ++e) {
            for (int k = 0; k < rule.corners; ++k) {
                const std::size_t tag = group.nodes[e * stride + k];
                const std::uint32_t pos = index.Find(tag);
                if (pos == kNoPos)
                    return ImportError("A '" + Shown(info.name) + "' element of '" + shownPath +
                                       "' refers to node " + std::to_string(tag) +
                                       ", which the mesh does not hold");
                used[pos] = 1;
                out.push_back(pos);
            }
            outSources.push_back(static_cast<std::uint32_t>(firstSource + e));
        }
        if (rule.fate == Fate::kKept)
            EndBlock(ends[static_cast<int>(rule.type)], group.block,
                     out.size() / static_cast<std::size_t>(rule.corners));
    }
    std::erase_if(splits, [](const auto& entry) { return entry.second.corners == 0; });

    std::uint32_t nodeNum = 0;
    std::vector<std::uint32_t> number(nodeTags.size(), kNoPos);
    index.ForEachInTagOrder([&](std::uint32_t pos) {
        if (used[pos] && number[pos] == kNoPos) number[pos] = nodeNum++;
    });
    if (!ReportRead(shownPath, raw.library, declared, nodeTags.size(), readElemNum, nodeNum,
                    keptElemNum))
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
        return ImportError("'" + shownPath +
                           "' holds no element the viewer can show (TRI, QUAD, TET or HEX): "
                           "it holds " +
                           Holdings(elems, reports));

    // dense numbering of the used nodes in tag order; prisms and pyramids
    // are cut by these numbers
    for (auto& ary : elems)
        for (std::uint32_t& node : ary) node = number[node];
    // each block's tetrahedra: its own, then those its prisms and pyramids
    // are cut into
    if (!splits.empty()) {
        const int tet = static_cast<int>(ElemType::TET);
        std::vector<std::uint32_t> tets;
        std::vector<std::uint32_t> tetSources;
        std::vector<BlockEnd> tetEnds;
        tets.reserve(elems[tet].size() + tetsToCome * 4);
        tetSources.reserve(sources[tet].size() + tetsToCome);
        std::size_t ownAt = 0;  // in elements
        auto own = ends[tet].begin();
        const auto takeOwn = [&](std::int32_t upTo) {
            for (; own != ends[tet].end() && own->block <= upTo; ++own) {
                tets.insert(tets.end(), elems[tet].begin() + static_cast<std::ptrdiff_t>(4 * ownAt),
                            elems[tet].begin() + static_cast<std::ptrdiff_t>(4 * own->end));
                tetSources.insert(tetSources.end(),
                                  sources[tet].begin() + static_cast<std::ptrdiff_t>(ownAt),
                                  sources[tet].begin() + static_cast<std::ptrdiff_t>(own->end));
                ownAt = own->end;
                EndBlock(tetEnds, own->block, tets.size() / 4);
            }
        };
        for (auto& [key, split] : splits) {
            const auto [block, corners] = key;
            takeOwn(block);
            const std::size_t cells = split.nodes.size() / corners;
            const int perCell = corners == 6 ? kPrismTets : kPyramidTets;
            if (tets.size() / 4 + cells * perCell > std::numeric_limits<std::uint32_t>::max())
                return ImportError("'" + shownPath +
                                   "' holds more TET elements than a model file can take");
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
                tetSources.insert(tetSources.end(), static_cast<std::size_t>(perCell),
                                  split.sources[c]);
            }
            EndBlock(tetEnds, block, tets.size() / 4);
            split = PendingSplit{};
        }
        takeOwn(std::numeric_limits<std::int32_t>::max());
        elems[tet] = std::move(tets);
        sources[tet] = std::move(tetSources);
        ends[tet] = std::move(tetEnds);
    }

    mesh = ImportedMesh{};
    for (int t = 0; t < kElemTypeCount; ++t) {
        mesh.elemNum[t] = static_cast<std::uint32_t>(
            elems[t].size() / TopologyOf(static_cast<ElemType>(t)).nodeCount);
        for (std::size_t k = 0; k + 1 < ends[t].size(); ++k)
            mesh.arrayStarts[t].push_back(static_cast<std::uint32_t>(ends[t][k].end));
    }
    mesh.positions.assign(std::size_t{nodeNum} * 3, 0.0);
    mesh.displacement.assign(std::size_t{nodeNum} * 3, 0.0);
    for (std::size_t pos = 0; pos < nodeTags.size(); ++pos) {
        if (number[pos] == kNoPos) continue;
        for (int c = 0; c < 3; ++c) {
            const double value = raw.coords[3 * pos + c];
            if (!std::isfinite(value))
                return ImportError("Node " + std::to_string(nodeTags[pos]) + " of '" + shownPath +
                                   "' has a coordinate that is not a finite number");
            mesh.positions[std::size_t{number[pos]} * 3 + c] = value;
        }
    }

    // surfaces, each array by its own sides
    mesh.elems = std::move(elems);
    for (const ImportedArray& array : ImportedArrays(mesh)) {
        const ElemType type = array.type;
        if (type != ElemType::TRI && type != ElemType::QUAD) continue;
        const int stride = TopologyOf(type).nodeCount;
        std::vector<std::uint32_t>& all = mesh.elems[static_cast<int>(type)];
        const auto first =
            all.begin() + static_cast<std::ptrdiff_t>(std::size_t{array.first} * stride);
        const auto last = first + static_cast<std::ptrdiff_t>(std::size_t{array.count} * stride);
        std::vector<std::uint32_t> ary(first, last);
        const SurfaceOrientation oriented = OrientSurface(ary, stride);
        std::copy(ary.begin(), ary.end(), first);
        const std::string name = ElemTypeName(type);
        std::string line = "Surface orientation: " + std::to_string(oriented.flipped) + " of " +
                           Plural(oriented.elements, name + " element", name + " elements") +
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
    result.elemSource = std::move(sources);
    result.sourceNum = static_cast<std::uint32_t>(sourceAt);

    // the steps
    result.stepNum = 1;
    for (const GmshView& view : raw.views) result.stepNum = std::max(result.stepNum, view.stepNum);
    result.stepTimes.assign(static_cast<std::size_t>(result.stepNum), 0.0);
    std::vector<std::uint8_t> timed(result.stepTimes.size(), 0);
    for (const GmshView& view : raw.views) {
        for (const GmshViewStep& data : view.steps) {
            if (timed[static_cast<std::size_t>(data.step)]) continue;
            timed[static_cast<std::size_t>(data.step)] = 1;
            result.stepTimes[static_cast<std::size_t>(data.step)] = data.time;
        }
    }

    const CMeshIndex meshIndex(raw, index, number, nodeNum);
    CarryViews(raw, meshIndex, options, elementFields, options.step, result);
    return ChooseDisplacement(raw, meshIndex, options, result);
}

// Reads the input through Gmsh into raw, with its declared counts.
bool ReadRaw(const std::string& path, const MeshReadOptions& options, bool everyStep, GmshMesh& raw,
             DeclaredCounts& declared)
{
    // the name in every line; a newline in it would forge the next
    const std::string shown = field::PrintableName(path);
    InputFormat format = InputFormat::Msh;
    if (!InputFormatOfName(path, format))
        return ImportError("'" + shown + "' is not in a mesh format the importer reads (" +
                           kTakenExtensions + "); Gmsh scripts are never run");
    if (const std::string missing = VtkFormatMissing(format); !missing.empty())
        return ImportError("Cannot read '" + shown + "': " + missing);
    const MeshLibrary library = ReadByVtk(format) ? MeshLibrary::kVtk : MeshLibrary::kGmsh;
    CPrivateFolder folder;
    if (!folder.Create(options.verbose)) return false;
    const std::string copy = folder.Path() + "/input." + std::string(CanonicalExtension(format));
    InputSize size;
    if (!CopyInput(path, format, copy, size)) return false;
    if (HasCompanionFiles(format) && !CopyCompanionFiles(path, format, copy, folder.Path(), size))
        return false;
    declared = ScanDeclaredCounts(format, copy, library);
    if (declared.cutShort) return ImportError("'" + shown + "' is cut short: " + declared.shortBy);
    GmshLimits limits = DefaultGmshLimits(size.content, MemoryCeiling());
    if (options.memoryBytes) limits.memoryBytes = *options.memoryBytes;
    if (options.cpuSeconds) {
        limits.cpuSeconds = *options.cpuSeconds;
        limits.wallSeconds = WallSecondsFor(limits.cpuSeconds);
    }
    if (options.verbose) {
        field::WriteLine("Content of '" + shown + "': " + std::to_string(size.content) +
                         " of its " + std::to_string(size.bytes) +
                         " bytes (a run of blanks counts once)");
    }
    ViewStepRequest steps;
    steps.step = options.step;
    steps.every = everyStep;
    if (!ReadInGmshProcess(copy, folder.Path(), shown, options.limits.value_or(limits), raw, steps,
                           options.verbose, library))
        return false;
    raw.library = library;
    // what the reader knows the file declares, where this program's own scan knows nothing
    if (!declared.hasNodes && raw.declared.hasNodes) {
        declared.hasNodes = declared.gmshKeepsAllNodes = true;
        declared.nodes = raw.declared.nodes;
    }
    if (!declared.hasElements && raw.declared.hasElements) {
        declared.hasElements = declared.gmshMakesAllElements = true;
        declared.elements = raw.declared.elements;
    }
    return true;
}

// The whole reading, every step or the one asked for; with every step,
// element data stays element fields.
bool ReadResult(const std::string& path, const MeshReadOptions& options, bool everyStep,
                ImportedResult& result, MeshReadStatus& status)
{
    status = MeshReadStatus::kFailed;
    GmshMesh raw;
    DeclaredCounts declared;
    if (!ReadRaw(path, options, everyStep, raw, declared)) return false;
    const std::string shown = field::PrintableName(path);
    if (!CheckFieldNames(shown, raw.views, options.fields)) {
        status = MeshReadStatus::kRefused;
        return false;
    }
    if (!CheckAskedStep(shown, raw, options.step)) return false;
    if (!Convert(shown, raw, declared, options, everyStep, result)) return false;
    status = MeshReadStatus::kRead;
    return true;
}

void Tell(MeshReadStatus* status, MeshReadStatus value)
{
    if (status != nullptr) *status = value;
}

}  // namespace

const ImportedFieldStep* ImportedField::AtStep(std::int32_t step) const
{
    const auto it = std::lower_bound(steps.begin(), steps.end(), step,
                                     [](const ImportedFieldStep& entry, std::int32_t s) {
                                         return entry.step < s;
                                     });
    return it != steps.end() && it->step == step ? &*it : nullptr;
}

void ImportedResult::DisplacementAt(std::int32_t step)
{
    std::fill(mesh.displacement.begin(), mesh.displacement.end(), 0.0);
    if (displacementField < 0) return;
    const ImportedField& field = fields[static_cast<std::size_t>(displacementField)];
    const ImportedFieldStep* values = step == kFirstStepWithValues
                                          ? (field.steps.empty() ? nullptr : &field.steps.front())
                                          : field.AtStep(step);
    if (values == nullptr) return;
    for (std::size_t i = 0; i < mesh.displacement.size() && i < values->values.size(); ++i) {
        const double value = values->values[i];
        mesh.displacement[i] = std::isnan(value) ? 0.0 : value * scale;
    }
}

namespace {

int Dimension(ElemType type)
{
    switch (type) {
    case ElemType::POINT: return 0;
    case ElemType::LINE: return 1;
    case ElemType::TRI:
    case ElemType::QUAD: return 2;
    case ElemType::TET:
    case ElemType::HEX: return 3;
    }
    return 0;
}

}  // namespace

ElemType DefaultShownType(const ImportedMesh& mesh)
{
    int best = -1;
    for (int t = 0; t < kElemTypeCount; ++t) {
        if (mesh.elemNum[t] == 0 || !IsShownType(static_cast<ElemType>(t))) continue;
        if (best < 0) {
            best = t;
            continue;
        }
        const int dim = Dimension(static_cast<ElemType>(t));
        const int bestDim = Dimension(static_cast<ElemType>(best));
        if (dim > bestDim || (dim == bestDim && mesh.elemNum[t] > mesh.elemNum[best])) best = t;
    }
    return static_cast<ElemType>(best < 0 ? static_cast<int>(ElemType::TRI) : best);
}

std::vector<ImportedArray> ImportedArrays(const ImportedMesh& mesh)
{
    std::vector<ImportedArray> arrays;
    for (int t = 0; t < kElemTypeCount; ++t) {
        if (mesh.elemNum[t] == 0) continue;
        std::uint32_t first = 0;
        for (std::uint32_t start : mesh.arrayStarts[t]) {
            if (start > first && start < mesh.elemNum[t])
                arrays.push_back({static_cast<ElemType>(t), first, start - first});
            first = std::max(first, start);
        }
        arrays.push_back({static_cast<ElemType>(t), first, mesh.elemNum[t] - first});
    }
    return arrays;
}

// The same four types of which Convert needs at least one element, from the input or from a split.
bool IsShownType(ElemType type)
{
    return type == ElemType::TRI || type == ElemType::QUAD || type == ElemType::TET ||
           type == ElemType::HEX;
}

bool ReadGmshMesh(const std::string& path, const MeshReadOptions& options, ImportedMesh& mesh,
                  MeshReadStatus* status)
{
    ImportedResult result;
    MeshReadStatus outcome = MeshReadStatus::kFailed;
    const bool read = ReadResult(path, options, false, result, outcome);
    Tell(status, outcome);
    if (!read) return false;
    result.DisplacementAt(kFirstStepWithValues);
    mesh = std::move(result.mesh);
    // the node fields as node variables, while the node rows have room
    std::uint32_t rowValues = 6;
    for (ImportedField& field : result.fields) {
        if (field.displacementOnly || field.kind != FieldKind::kNode) continue;
        if (rowValues + field.comps > kMaxNodeRowValues) {
            field::WriteLine("Left out: view '" + field.viewName + "' (tag " +
                             std::to_string(field.viewTag) + "), " + field.dataType + ", " +
                             Plural(field.comps, "component", "components") +
                             ": a node row holds " + std::to_string(kMaxNodeRowValues) +
                             " values at most, and " + std::to_string(rowValues) + " are taken");
            continue;
        }
        field::WriteLine(FieldLine(field, mesh.NodeNum()));
        ImportedVar var;
        var.name = field.name;
        var.comps = field.comps;
        var.values = std::move(field.steps.front().values);
        rowValues += var.comps;
        mesh.vars.push_back(std::move(var));
    }
    return true;
}

bool ReadGmshResult(const std::string& path, const MeshReadOptions& options, ImportedResult& result,
                    MeshReadStatus* status)
{
    MeshReadStatus outcome = MeshReadStatus::kFailed;
    const bool read = ReadResult(path, options, true, result, outcome);
    Tell(status, outcome);
    if (!read) return false;
    for (const ImportedField& field : result.fields) {
        if (field.displacementOnly) continue;
        const std::uint64_t count =
            field.kind == FieldKind::kNode ? result.mesh.NodeNum() : result.sourceNum;
        field::WriteLine(FieldLine(field, count));
    }
    return true;
}
