#include "model_builders.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "format/block_writer.h"
#include "temp_folder.h"

namespace testsupport {

namespace {

// What write puts out through a block writer, as text.
std::string Written(const std::function<void(field::CBlockWriter&)>& write)
{
    // open_memstream allocates the buffer and brings buffer and size up to date on a flush or
    // close, so both are read after fclose and the buffer is released with free.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) throw std::runtime_error("open_memstream failed");
    bool ok = false;
    {
        // The inner scope ends the writer's life before its stream is closed.
        field::CBlockWriter out(stream, kRealDigits);
        write(out);
        ok = out.Finish();
    }
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    // Thrown only after the stream is closed and the buffer freed, so this failure leaks neither.
    if (!ok) throw std::runtime_error("the block writer failed");
    return text;
}

void WriteNodeBlock(field::CBlockWriter& out, std::uint32_t nodeNum, const std::vector<Var>& vars)
{
    std::vector<VarRecord> records;
    for (const Var& var : vars) {
        VarRecord record;
        record.id = var.id;
        record.var.name = var.name;
        record.var.compNum = var.comps;
        records.push_back(record);
    }
    out.NodeBlockHead("NODE", 1, nodeNum, records);
    std::vector<double> row;
    for (std::uint32_t i = 0; i < nodeNum; ++i) {
        row.clear();
        for (const Var& var : vars) {
            for (std::uint32_t c = 0; c < var.comps; ++c) {
                // Component 1 of node 2 with 3 comps is values[7]. A values vector that is too
                // short throws std::out_of_range; surplus values are ignored.
                row.push_back(var.values.at(std::size_t{i} * var.comps + c));
            }
        }
        out.NodeRow(i + 1, row);
    }
}

}  // namespace

std::string NodeBlockText(std::uint32_t nodeNum, const std::vector<Var>& vars)
{
    return Written([&](field::CBlockWriter& out) { WriteNodeBlock(out, nodeNum, vars); });
}

std::string ModelText(const TestModel& model)
{
    const auto elemNum = static_cast<std::uint32_t>(
        model.nodesPerElem ? model.elems.size() / model.nodesPerElem : 0);
    return Written([&](field::CBlockWriter& out) {
        WriteNodeBlock(out, model.nodeNum, model.vars);
        out.ElemBlock(1, model.type, elemNum, model.nodesPerElem, model.elems.data());
        for (const TestBlock& block : model.moreBlocks) {
            const auto blockElems = static_cast<std::uint32_t>(
                block.nodesPerElem ? block.elems.size() / block.nodesPerElem : 0);
            out.ElemBlock(block.id, block.type, blockElems, block.nodesPerElem, block.elems.data());
        }
        out.ViewBlock("label", "VECTOR", model.elemAryId, model.posVarId, model.dispVarId);
    });
}

std::unique_ptr<field::CNodeAry> MakeNodeAry(std::uint32_t nodeNum, const std::vector<Var>& vars)
{
    const TempModelFile file(NodeBlockText(nodeNum, vars));
    auto nodes = std::make_unique<field::CNodeAry>();
    field::FileOffset offset = 0;
    // The count is compared as well, so a block that reads successfully but with another number of
    // nodes is rejected.
    if (!nodes->ReadBlock(file.path, offset) ||
        nodes->GetNodeNum() != static_cast<std::int32_t>(nodeNum)) {
        throw std::runtime_error("node block did not read back");
    }
    return nodes;
}

std::unique_ptr<field::CNodeAry> MakePosDisp(std::uint32_t comps, const std::vector<double>& pos,
                                             std::uint32_t dispComps,
                                             const std::vector<double>& disp)
{
    // The node count comes from pos alone, so comps must not be 0 and disp needs at least
    // dispComps values for each of those nodes.
    const auto nodeNum = static_cast<std::uint32_t>(pos.size() / comps);
    return MakeNodeAry(nodeNum, {{1, comps, "pos", pos}, {2, dispComps, "disp", disp}});
}

field::CElemAry_UNS MakeAry(const std::string& typeName, std::uint32_t nodesPerElem,
                            const std::vector<std::uint32_t>& nodes)
{
    field::CElemAry_UNS ary;
    const auto elemNum = static_cast<std::uint32_t>(nodesPerElem ? nodes.size() / nodesPerElem : 0);
    ary.SetElems(typeName, elemNum, nodesPerElem, nodes.data());
    return ary;
}

std::unique_ptr<field::CElemAry_UNS> MakeElems(const std::string& typeName,
                                               std::uint32_t nodesPerElem,
                                               const std::vector<std::uint32_t>& nodes)
{
    return std::make_unique<field::CElemAry_UNS>(MakeAry(typeName, nodesPerElem, nodes));
}

std::uint32_t CFakeElemAry::GetElemNum() const
{
    return nodesPerElem ? static_cast<std::uint32_t>(connectivity.size() / nodesPerElem) : 0;
}

std::uint32_t CFakeElemAry::GetElemNodes(std::uint32_t i, std::uint32_t& count,
                                         std::uint32_t* nodes) const
{
    // The caller provides room for nodesPerElem numbers and a valid i, as neither is checked. With
    // 4 nodes per element, element 2 starts at connectivity[8].
    for (std::uint32_t k = 0; k < nodesPerElem; ++k) nodes[k] = connectivity[i * nodesPerElem + k];
    count = nodesPerElem;
    return nodesPerElem;
}

bool CFakeElemAry::MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edgesOut) const
{
    ++edgeListCalls;
    edgeNum = static_cast<std::uint32_t>(edges.size());
    edgesOut = edges;
    return true;
}

std::unique_ptr<field::CElemAry> CFakeElemAry::MakeBoundary() const
{
    // Each call builds a new array from the boundary fields, whatever connectivity holds.
    ++boundaryCalls;
    return MakeElems(boundaryType, boundaryNodesPerElem, boundary);
}

// Nodes 0 to 3 go round the bottom at z = 0 and 4 to 7 round the top at z = 4 in the same order.
// The 24 zeros are 3 displacement components for 8 nodes.
TallHex::TallHex()
    : nodes(MakePosDisp(3, {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 4, 2, 0, 4, 2, 1, 4, 0, 1, 4},
                        3, std::vector<double>(24, 0.0))),
      hex(MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7}))
{
}

}  // namespace testsupport
