#include "model/model_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "format/block_scanner.h"
#include "format/block_writer.h"

namespace {

// One of the view block's integer lines; it must begin with an integer.
std::int32_t ScanViewInt(field::CBlockScanner& in, const char* what, std::int64_t& line)
{
    in.NextContent();
    const std::int32_t value = in.Int32(what);
    // Taken after the number is read, so it is the line that held it.
    line = in.LineNo();
    return value;
}

// The longest line a model file holds, without its newline.
constexpr std::size_t kMaxLineLength = field::CLineReader::kLineBufferSize - 2;
constexpr std::size_t kMaxVarNameLength = 255;
// However long its numbers, a node row of this many values fits a line: a
// node number of 10 digits and 24 characters and a blank for each value.
constexpr std::size_t kAlwaysFittingRowValues = (kMaxLineLength - 10) / 25;

// Length of the node row of node i as the block writer writes it (the node
// number, then a blank and the shortest form of each value), without its
// newline.
std::size_t NodeRowLength(std::uint64_t number, std::span<const double> values)
{
    char text[32];
    std::size_t length =
        static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text);
    for (double value : values) {
        length +=
            1 + static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    }
    return length;
}

std::string LabelProblem(std::string_view label)
{
    if (label.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return "the label holds a line end, a carriage return or a NUL";
    if (label.size() > kMaxLineLength)
        return "the label of " + std::to_string(label.size()) + " characters is longer than the " +
               std::to_string(kMaxLineLength) + " a line holds";
    if (label.empty() || label.find_first_not_of(' ') == std::string_view::npos)
        return "the label is empty or only spaces, which a reader passes over";
    if (label[0] == '#') return "the label begins with '#', which makes it a comment line";
    return {};
}

std::string_view LabelOf(const ViewSettings& view)
{
    std::string_view label = view.label;
    if (!label.empty() && label.back() == '\n') label.remove_suffix(1);
    return label;
}

}  // namespace

void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view)
{
    // For callers that do not need the parts: they are collected and dropped on return.
    ModelFileParts whole;
    ReadModelFile(path, nodes, registry, view, whole);
}

void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view, ModelFileParts& parts)
{
    const field::CModelFile file(path);
    ReadModelFile(file, nodes, registry, view, parts);
}

void ReadModelFile(const field::CModelFile& file, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view, ModelFileParts& parts)
{
    field::FileOffset offset = 0;
    nodes.ReadBlock(file, offset, parts.nodeRows);
    parts.elemBlocksOffset = offset;
    registry.ReadBlocks(file, offset, parts.elemRows);

    // Lines of the view block that the file does not hold are not missed:
    // the reader goes on with the line the buffer last held (a comment or
    // blank line too). But where the file holds no line at all behind the
    // element blocks there is nothing to go on with.
    field::CBlockScanner in("View block", "the view block");
    if (!in.Open(file, offset)) return;
    // block head; the id line is dropped unread
    in.NextContent();
    if (!in.HasLine()) in.Fault("The file ends before the view block");
    in.NextContent();
    in.NextContent();

    in.NextContent();
    view.label = std::string(in.Line());

    in.NextContent();
    const std::string_view kind = in.Line();
    field::WriteLine(kind);
    if (kind == "SCALAR\n") {
        view.valueKind = 0;
    } else if (kind == "VECTOR\n") {
        view.valueKind = 1;
    }

    view.elemAryId = ScanViewInt(in, "element array id", view.elemAryIdLine);
    view.posVarId = ScanViewInt(in, "position variable id", view.posVarIdLine);
    view.dispVarId = ScanViewInt(in, "displacement variable id", view.dispVarIdLine);
}

const field::CElemAry* PickElemAry(const field::CElemAryRegistry& registry,
                                   const ViewSettings& view)
{
    // The registry keeps ownership, so the pointer is good only as long as the registry holds the
    // array.
    if (registry.Contains(view.elemAryId)) return registry.Item(view.elemAryId).get();
    if (view.elemAryIdLine != 0) {
        field::WriteError("The view block names element array " + std::to_string(view.elemAryId) +
                          ", which the model does not hold (line " +
                          std::to_string(view.elemAryIdLine) + ")");
    }
    return nullptr;
}

void CheckElemAryNodes(const field::CNodeAry& nodes, const field::CElemAry& elemAry)
{
    CheckElemAryNodes(static_cast<std::uint32_t>(nodes.GetNodeNum()), elemAry);
}

void CheckElemAryNodes(std::uint32_t nodeNum, const field::CElemAry& elemAry)
{
    if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(&elemAry)) {
        if (uns->GetElemNum() == 0) return;
        CheckLargestNode(nodeNum, uns->GetNodeNum(), uns->GetMaxNodeLine());
        return;
    }
    // Any other kind of array: walk its elements.
    std::vector<std::uint32_t> buffer(elemAry.GetNodesPerElem());
    for (std::uint32_t e = 0; e < elemAry.GetElemNum(); ++e) {
        std::uint32_t count = 0;
        elemAry.GetElemNodes(e, count, buffer.data());
        for (std::uint32_t k = 0; k < count; ++k) {
            if (buffer[k] >= nodeNum) {
                field::FatalError("Element " + std::to_string(e + 1) + " refers to node " +
                                  std::to_string(buffer[k] + 1) + ", beyond the " +
                                  std::to_string(nodeNum) + " nodes of the node block");
            }
        }
    }
}

void CheckLargestNode(std::uint32_t nodeNum, std::uint32_t nodeNumOfArray, std::int64_t line)
{
    if (nodeNumOfArray <= nodeNum) return;
    field::FatalInputError("Node number " + std::to_string(nodeNumOfArray) + " is beyond the " +
                               std::to_string(nodeNum) + " nodes of the node block",
                           line);
}

bool ViewVariablesExist(const field::CNodeAry& nodeAry, const ViewSettings& view)
{
    // The casts turn a negative id into a very large one, -1 into 4294967295, so it is looked up
    // like any other id. This test ends nothing, which lets LoadModel call its report before
    // CheckViewVariables runs.
    return nodeAry.FindVar(static_cast<std::uint32_t>(view.posVarId)) != nullptr &&
           nodeAry.FindVar(static_cast<std::uint32_t>(view.dispVarId)) != nullptr;
}

void CheckViewVariables(const field::CNodeAry& nodeAry, const ViewSettings& view)
{
    const auto posVarId = static_cast<std::uint32_t>(view.posVarId);
    const NodeVar& pos = field::RequireVar(nodeAry, posVarId);
    // Looked up before the position variable is examined further, so a missing displacement
    // variable is met first. Its existence is all that is checked here; only the position variable
    // has a further test, where an empty text means no problem.
    field::RequireVar(nodeAry, static_cast<std::uint32_t>(view.dispVarId));
    if (const std::string problem = field::PositionVarProblem(posVarId, pos); !problem.empty()) {
        field::FatalInputError(problem, view.posVarIdLine);
    }
}

std::string ModelFileProblem(const field::CNodeAry& nodes, const field::CElemAryRegistry& registry,
                             const ViewSettings& view)
{
    if (nodes.GetNodeNum() < 1) return "the model has no nodes";
    if (nodes.GetVarIds().empty()) return "the model has no node variables";
    for (std::int32_t id : nodes.GetVarIds()) {
        const NodeVar& var = *nodes.FindVar(static_cast<std::uint32_t>(id));
        const bool oneWord = !var.name.empty() && var.name.size() <= kMaxVarNameLength &&
                             std::find_if(var.name.begin(), var.name.end(), [](char c) {
                                 return c == '\0' || field::IsCSpace(c);
                             }) == var.name.end();
        if (!oneWord)
            return "node variable " + std::to_string(id) +
                   ": a name is one word of 1 to 255 characters, without blanks";
        if (var.compNum < 1) return "node variable " + std::to_string(id) + " has no components";
    }
    for (std::int32_t id : registry.Ids()) {
        const field::CElemAry& ary = *registry.Item(id);
        const auto nodeCount = static_cast<std::uint32_t>(TopologyOf(ary.GetElemType()).nodeCount);
        if (ary.GetElemNum() < 1) return "element array " + std::to_string(id) + " has no elements";
        if (ary.GetNodesPerElem() != nodeCount)
            return "element array " + std::to_string(id) + " has " +
                   std::to_string(ary.GetNodesPerElem()) + " nodes per element; a " +
                   ElemTypeName(ary.GetElemType()) + " has " + std::to_string(nodeCount);
    }
    if (std::string problem = LabelProblem(LabelOf(view)); !problem.empty()) return problem;
    const auto width = static_cast<std::size_t>(nodes.GetRowSize());
    if (width > kAlwaysFittingRowValues) {
        const double* values = nodes.GetValues().data();
        for (std::size_t i = 0; i < static_cast<std::size_t>(nodes.GetNodeNum()); ++i) {
            const std::size_t length =
                NodeRowLength(i + 1, std::span<const double>(values + i * width, width));
            if (length > kMaxLineLength)
                return "the row of node " + std::to_string(i + 1) + " takes " +
                       std::to_string(length) + " characters, more than the " +
                       std::to_string(kMaxLineLength) + " a line holds";
        }
    }
    return {};
}

bool WriteModelFile(const std::string& path, const field::CNodeAry& nodes,
                    const field::CElemAryRegistry& registry, const ViewSettings& view,
                    field::WriteFailure& failure)
{
    if (std::string problem = ModelFileProblem(nodes, registry, view); !problem.empty()) {
        failure = field::WriteFailure{field::WriteFailure::Stage::kRefuse, 0, std::move(problem)};
        return false;
    }
    return field::WriteFileBeside(
        path,
        [&](std::FILE* file, std::string& reason) {
            field::CBlockWriter out(file, 0);
            std::vector<VarRecord> records;
            for (std::int32_t id : nodes.GetVarIds())
                records.push_back(VarRecord{static_cast<std::uint32_t>(id),
                                            *nodes.FindVar(static_cast<std::uint32_t>(id))});
            const auto nodeNum = static_cast<std::uint32_t>(nodes.GetNodeNum());
            const auto width = static_cast<std::size_t>(nodes.GetRowSize());
            out.NodeBlockHead("NODE_ARY", 1, nodeNum, records);
            const double* values = nodes.GetValues().data();
            for (std::size_t i = 0; i < nodeNum; ++i)
                out.NodeRow(i + 1, std::span<const double>(values + i * width, width));

            std::vector<std::uint32_t> elemNodes;
            for (std::int32_t id : registry.Ids()) {
                const field::CElemAry& ary = *registry.Item(id);
                const std::uint32_t perElem = ary.GetNodesPerElem();
                elemNodes.resize(perElem);
                out.ElemBlockHead(id, ary.GetElemType(), ary.GetElemNum(), perElem);
                for (std::uint32_t e = 0; e < ary.GetElemNum(); ++e) {
                    std::uint32_t count = 0;
                    ary.GetElemNodes(e, count, elemNodes.data());
                    out.ElemLine(std::uint64_t{e} + 1, elemNodes);
                }
            }
            out.ViewBlock(LabelOf(view), view.valueKind == 1 ? "VECTOR" : "SCALAR", view.elemAryId,
                          view.posVarId, view.dispVarId);
            if (out.Finish()) return true;
            reason = std::string("cannot write the file: ") + std::strerror(out.Error());
            return false;
        },
        failure);
}
