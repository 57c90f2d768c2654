#include "model/model_file.h"

#include <string>

#include "base/messages.h"
#include "format/block_scanner.h"

namespace {

// One of the view block's integer lines; it must begin with an integer.
std::int32_t ScanViewInt(field::CBlockScanner& in, const char* what, std::int64_t& line)
{
    in.NextContent();
    const std::int32_t value = in.Int32(what);
    line = in.LineNo();
    return value;
}

}  // namespace

void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view)
{
    ModelFileParts whole;
    ReadModelFile(path, nodes, registry, view, whole);
}

void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view, ModelFileParts& parts)
{
    field::FileOffset offset = 0;
    nodes.ReadBlock(path, offset, parts.nodeRows);
    parts.elemBlocksOffset = offset;
    registry.ReadBlocks(path, offset, parts.elemRows);

    // Lines of the view block that the file does not hold are not missed:
    // the reader goes on with the line the buffer last held (a comment or
    // blank line too). But where the file holds no line at all behind the
    // element blocks there is nothing to go on with.
    field::CBlockScanner in("View block", "the view block");
    if (!in.Open(path, offset)) return;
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
        if (uns->GetElemNum() == 0 || uns->GetNodeNum() <= nodeNum) return;
        field::FatalInputError("Node number " + std::to_string(uns->GetNodeNum()) +
                                   " is beyond the " + std::to_string(nodeNum) +
                                   " nodes of the node block",
                               uns->GetMaxNodeLine());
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

bool ViewVariablesExist(const field::CNodeAry& nodeAry, const ViewSettings& view)
{
    return nodeAry.FindVar(static_cast<std::uint32_t>(view.posVarId)) != nullptr &&
           nodeAry.FindVar(static_cast<std::uint32_t>(view.dispVarId)) != nullptr;
}

void CheckViewVariables(const field::CNodeAry& nodeAry, const ViewSettings& view)
{
    const auto posVarId = static_cast<std::uint32_t>(view.posVarId);
    const NodeVar& pos = field::RequireVar(nodeAry, posVarId);
    field::RequireVar(nodeAry, static_cast<std::uint32_t>(view.dispVarId));
    if (const std::string problem = field::PositionVarProblem(posVarId, pos); !problem.empty()) {
        field::FatalInputError(problem, view.posVarIdLine);
    }
}
