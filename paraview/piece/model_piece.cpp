#include "paraview/piece/model_piece.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "base/messages.h"
#include "format/row_selection.h"

namespace piece {

namespace {

using Bits = std::vector<std::uint64_t>;

Bits MakeBits(std::uint32_t n) { return Bits((std::size_t{n} + 63) / 64, 0); }
void Set(Bits& bits, std::uint32_t i) { bits[i / 64] |= std::uint64_t{1} << (i % 64); }
bool Test(const Bits& bits, std::uint32_t i)
{
    return (bits[i / 64] >> (i % 64)) & std::uint64_t{1};
}

// The first element of piece of pieces in an array of elemNum elements.
std::uint32_t PieceStart(std::uint32_t elemNum, std::uint32_t piece, std::uint32_t pieces)
{
    return static_cast<std::uint32_t>(std::uint64_t{elemNum} * piece / pieces);
}

// Keeps no row; learns the node count. Unread: the rows are only passed over.
class CNoNodes : public field::CNodeRowSelection {
public:
    explicit CNoNodes(bool unreadIn = false) : unread(unreadIn) {}
    std::uint32_t Begin(std::uint32_t nodeNumIn) override
    {
        nodeNum = nodeNumIn;
        return 0;
    }
    bool Keep(std::uint32_t) override { return false; }
    bool ChecksRows() const override { return !unread; }

    std::uint32_t nodeNum = 0;

private:
    bool unread;
};

// Keeps the rows whose bit is set.
class CNodesOf : public field::CNodeRowSelection {
public:
    CNodesOf(const Bits& keepIn, std::uint32_t countIn) : keep(keepIn), count(countIn) {}
    std::uint32_t Begin(std::uint32_t) override { return count; }
    bool Keep(std::uint32_t node) override { return Test(keep, node); }

private:
    const Bits& keep;
    std::uint32_t count;
};

// Every block's piece of the elements (or none), and what each block is.
class CPieceOfEachBlock : public field::CElemRowSelection {
public:
    // keepAny false: a look at the structure, the lines passed over unread.
    CPieceOfEachBlock(std::uint32_t pieceIn, std::uint32_t piecesIn, bool keepIn)
        : piece(pieceIn), pieces(piecesIn), keepAny(keepIn)
    {
    }
    bool ChecksRows() const override { return keepAny; }
    std::uint32_t Begin(std::uint32_t block, ElemType type, std::uint32_t elemNum) override
    {
        ElemArrayInfo info;
        info.type = type;
        info.elemNum = elemNum;
        if (blocks.size() <= block) blocks.resize(block + 1);
        blocks[block] = info;
        begin = keepAny ? PieceStart(elemNum, piece, pieces) : 0;
        end = keepAny ? PieceStart(elemNum, piece + 1, pieces) : 0;
        return end - begin;
    }
    bool Keep(std::uint32_t elem, const std::uint32_t*, std::uint32_t) override
    {
        return elem >= begin && elem < end;
    }

    std::vector<ElemArrayInfo> blocks;  // ids not set

private:
    std::uint32_t piece;
    std::uint32_t pieces;
    bool keepAny;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// Over the chosen block, a second time: marks the nodes that elements in
// front of the piece use and the nodes any element uses, and keeps as ghosts
// the elements outside the piece that share a node with it.
class CGhostLayer : public field::CElemRowSelection {
public:
    CGhostLayer(std::uint32_t blockIn, std::uint32_t beginIn, std::uint32_t endIn,
                const Bits& ownNodesIn, bool keepGhostsIn, std::uint32_t nodeNum)
        : chosen(blockIn), begin(beginIn), end(endIn), ownNodes(ownNodesIn),
          keepGhosts(keepGhostsIn), limit(nodeNum), inFront(MakeBits(nodeNum)),
          used(MakeBits(nodeNum))
    {
    }
    std::uint32_t Begin(std::uint32_t block, ElemType, std::uint32_t) override
    {
        inChosen = block == chosen;
        return 0;
    }
    bool Keep(std::uint32_t elem, const std::uint32_t* nodes, std::uint32_t count) override
    {
        if (!inChosen) return false;
        bool touches = false;
        for (std::uint32_t k = 0; k < count; ++k) {
            // Node numbers beyond the node block are refused once the array
            // is checked; here they are only passed over.
            if (nodes[k] >= limit) continue;
            Set(used, nodes[k]);
            if (elem < begin) Set(inFront, nodes[k]);
            touches = touches || Test(ownNodes, nodes[k]);
        }
        if (elem >= begin && elem < end) return false;
        if (!keepGhosts || !touches) return false;
        ghostElems.push_back(elem);
        return true;
    }

private:
    std::uint32_t chosen;
    std::uint32_t begin;
    std::uint32_t end;
    const Bits& ownNodes;
    bool keepGhosts;
    std::uint32_t limit;
    bool inChosen = false;

public:
    Bits inFront;
    Bits used;
    std::vector<std::uint32_t> ghostElems;
};

// A variable the view block names must be there; the viewer ends without
// a word here, a host that keeps running says why.
void CheckVariableExists(const field::CNodeAry& nodes, std::int32_t id, const char* what,
                         std::int64_t line)
{
    if (nodes.FindVar(static_cast<std::uint32_t>(id)) != nullptr) return;
    field::FatalInputError(std::string("The view block names ") + what + " variable " +
                               std::to_string(id) + ", which the node block does not hold",
                           line);
}

// The array to read: the view block's, or the one asked for, which must be
// in the file.
std::int32_t ChosenArray(const field::CElemAryRegistry& registry, const ViewSettings& view,
                         std::int32_t asked)
{
    if (asked == 0) {
        if (PickElemAry(registry, view) == nullptr) field::FatalModelError("");
        return view.elemAryId;
    }
    if (!registry.Contains(asked)) {
        field::FatalError("Element array " + std::to_string(asked) +
                          " was asked for, which the model does not hold");
    }
    return asked;
}

// Registry position of an id: the place of its block in the file, since
// ReadBlocks inserts one array per block, in file order.
std::uint32_t BlockOf(const field::CElemAryRegistry& registry, std::int32_t id)
{
    return static_cast<std::uint32_t>(registry.Find(id));
}

const field::CElemAry_UNS& ArrayOf(const field::CElemAryRegistry& registry, std::int32_t id)
{
    return static_cast<const field::CElemAry_UNS&>(*registry.Item(id));
}

}  // namespace

void CNodeMap::SetAll(std::uint32_t nodeNum)
{
    all = true;
    count = nodeNum;
    bits.clear();
    before.clear();
}

void CNodeMap::SetKept(std::vector<std::uint64_t> kept, std::uint32_t nodeNum)
{
    all = false;
    bits = std::move(kept);
    bits.resize((std::size_t{nodeNum} + 63) / 64, 0);
    before.assign(bits.size(), 0);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < bits.size(); ++w) {
        before[w] = sum;
        sum += static_cast<std::uint32_t>(std::popcount(bits[w]));
    }
    count = sum;
}

bool CNodeMap::Holds(std::uint32_t node) const
{
    if (all) return node < count;
    return std::size_t{node} / 64 < bits.size() && Test(bits, node);
}

std::uint32_t CNodeMap::Row(std::uint32_t node) const
{
    if (all) return node;
    const std::uint64_t below = (std::uint64_t{1} << (node % 64)) - 1;
    return before[node / 64] + static_cast<std::uint32_t>(std::popcount(bits[node / 64] & below));
}

ModelInfo ReadModelInfo(const std::string& path)
{
    ModelInfo info;
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    CNoNodes noNodes(true);
    CPieceOfEachBlock noElems(0, 1, false);
    ModelFileParts parts;
    parts.nodeRows = &noNodes;
    parts.elemRows = &noElems;
    ReadModelFile(path, nodes, registry, info.view, parts);

    info.nodeNum = noNodes.nodeNum;
    for (std::int32_t id : nodes.GetVarIds()) {
        const NodeVar* var = nodes.FindVar(static_cast<std::uint32_t>(id));
        info.vars.push_back({id, var->name, var->compNum});
    }
    const std::vector<std::int32_t>& ids = registry.Ids();
    for (std::size_t k = 0; k < ids.size() && k < noElems.blocks.size(); ++k) {
        ElemArrayInfo array = noElems.blocks[k];
        array.id = ids[k];
        info.arrays.push_back(array);
    }
    return info;
}

ModelPiece ReadModelPiece(const std::string& path, const PieceRequest& request)
{
    const std::uint32_t pieces = std::max<std::uint32_t>(request.pieces, 1);
    const std::uint32_t piece = std::min(request.piece, pieces - 1);
    const bool whole = pieces == 1;

    ModelPiece result;
    result.nodes = std::make_unique<field::CNodeAry>();
    result.ownRegistry = std::make_unique<field::CElemAryRegistry>();

    // First the whole file, keeping every block's piece of the elements, and
    // for a single piece every node as well.
    CNoNodes noNodes;
    CPieceOfEachBlock ownOfEach(piece, pieces, true);
    ModelFileParts parts;
    parts.nodeRows = whole ? nullptr : &noNodes;
    parts.elemRows = whole ? nullptr : &ownOfEach;
    ReadModelFile(path, *result.nodes, *result.ownRegistry, result.view, parts);

    const std::int32_t id = ChosenArray(*result.ownRegistry, result.view, request.elemAryId);
    const field::CElemAry_UNS& own = ArrayOf(*result.ownRegistry, id);
    const std::uint32_t nodeNum =
        whole ? static_cast<std::uint32_t>(result.nodes->GetNodeNum()) : noNodes.nodeNum;
    CheckElemAryNodes(nodeNum, own);
    CheckVariableExists(*result.nodes, result.view.posVarId, "position", result.view.posVarIdLine);
    CheckVariableExists(*result.nodes, result.view.dispVarId, "displacement",
                        result.view.dispVarIdLine);
    CheckViewVariables(*result.nodes, result.view);

    result.elemAryId = id;
    result.view.elemAryId = id;
    result.type = own.GetElemType();
    result.nodesPerElem = static_cast<std::uint32_t>(TopologyOf(result.type).nodeCount);
    result.totalNodeNum = nodeNum;
    result.own = &own;
    if (whole) {
        result.totalElemNum = own.GetElemNum();
        result.nodeMap.SetAll(nodeNum);
        return result;
    }

    const std::uint32_t block = BlockOf(*result.ownRegistry, id);
    result.totalElemNum = ownOfEach.blocks[block].elemNum;
    const std::uint32_t begin = PieceStart(result.totalElemNum, piece, pieces);
    const std::uint32_t end = PieceStart(result.totalElemNum, piece + 1, pieces);
    result.firstOwnElem = begin;

    // The nodes of the piece's own elements.
    Bits ownNodes = MakeBits(nodeNum);
    for (std::uint32_t node : own.GetConnectivity()) Set(ownNodes, node);

    // The element blocks again: what lies in front of the piece, which
    // nodes any element uses, and the ghost layer.
    CGhostLayer layer(block, begin, end, ownNodes, request.ghostCells, nodeNum);
    {
        field::CElemAryRegistry again;
        field::FileOffset offset = parts.elemBlocksOffset;
        again.ReadBlocks(path, offset, &layer);
        if (request.ghostCells && again.Contains(id)) {
            result.ghostRegistry = std::make_unique<field::CElemAryRegistry>();
            // Only the chosen array is kept: move it over, under the same id.
            auto& item = again.Item(id);
            result.ghostRegistry->Insert(id, std::move(item));
            result.ghost = &ArrayOf(*result.ghostRegistry, id);
            CheckElemAryNodes(nodeNum, *result.ghost);
            result.ghostElems = std::move(layer.ghostElems);
        }
    }

    // The rows to keep: the nodes of own and ghost elements, and on piece 0
    // every node that no element uses, so that every node is in some piece.
    Bits keep = ownNodes;
    if (result.ghost != nullptr) {
        for (std::uint32_t node : result.ghost->GetConnectivity()) Set(keep, node);
    }
    if (piece == 0) {
        for (std::size_t w = 0; w < keep.size(); ++w) keep[w] |= ~layer.used[w];
        // the bits past the last node stay clear
        if (nodeNum % 64 != 0 && !keep.empty()) {
            keep.back() &= (std::uint64_t{1} << (nodeNum % 64)) - 1;
        }
    }
    result.nodeMap.SetKept(keep, nodeNum);

    // Owned here: used by own elements and by none in front, or used by
    // none at all on piece 0. Every other kept node is shared.
    result.nodeIds.reserve(result.nodeMap.Count());
    result.nodeShared.reserve(result.nodeMap.Count());
    for (std::size_t w = 0; w < keep.size(); ++w) {
        std::uint64_t word = keep[w];
        while (word != 0) {
            const auto bit = static_cast<std::uint32_t>(std::countr_zero(word));
            word &= word - 1;
            const auto node = static_cast<std::uint32_t>(w * 64 + bit);
            const bool owned = (Test(ownNodes, node) && !Test(layer.inFront, node)) ||
                               (piece == 0 && !Test(layer.used, node));
            result.nodeIds.push_back(node);
            result.nodeShared.push_back(owned ? 0 : 1);
        }
    }

    // The node block again, keeping those rows.
    CNodesOf rows(keep, result.nodeMap.Count());
    field::FileOffset offset = 0;
    result.nodes->ReadBlock(path, offset, &rows);
    return result;
}

}  // namespace piece
