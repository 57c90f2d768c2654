#include "topology/edge_list.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string>

#include "base/messages.h"
#include "base/parallel.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"
#include "topology/neighbors.h"
#include "topology/node_elem_index.h"
#include "topology/node_graph.h"
#include "topology/node_stamps.h"
#include "topology/parallel_walks.h"

namespace field::topology {

namespace {

// Below these counts a slice costs more in hand-over than it saves.
constexpr std::size_t kMinElemsPerSlice = std::size_t{1} << 14;
constexpr std::size_t kMinNodesPerSlice = std::size_t{1} << 13;
// The HEX and TET edges in slices find the repeats of a turn without a
// stamp table of the mesh's size (and the TET ones sort every turn): more
// work in all than the serial walks, which they beat only with four slices
// or more running at once (bench/README.md).
constexpr int kMinNodeWays = 4;

// Runs walk(emit) twice: once counting the pairs it emits, then, with the
// list allocated at exactly that count, storing them. One walk serves both
// passes, so the count and the stored pairs cannot disagree.
template <typename Walk>
std::vector<NodePair> CollectEdges(Walk&& walk)
{
    std::size_t count = 0;
    walk([&count](std::uint32_t, std::uint32_t) { ++count; });
    std::vector<NodePair> pairs;
    pairs.reserve(count);
    walk([&pairs](std::uint32_t first, std::uint32_t second) {
        pairs.push_back(NodePair{first, second});
    });
    assert(pairs.size() == count);
    return pairs;
}

// One side of a TRI or QUAD: from local node `from` to local node `to`, with
// the neighbour entry of the face it is.
struct Side {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t face;
};

// The sides of a TRI or QUAD: its faces, each from its first local node to
// its second, in the order of their first nodes (0 to 1, 1 to 2, and so on
// round the element).
template <std::uint32_t kSides>
std::array<Side, kSides> SidesOf(const ElemTopology& topo)
{
    assert(topo.faceCount == static_cast<std::int32_t>(kSides) && topo.faceStride == 2);
    std::array<Side, kSides> sides{};
    for (std::uint32_t j = 0; j < kSides; ++j) {
        const std::int32_t* local = topo.faceNodes + j * 2;
        sides[static_cast<std::size_t>(local[0])] =
            Side{static_cast<std::uint32_t>(local[0]), static_cast<std::uint32_t>(local[1]), j};
    }
    return sides;
}

// TRI and QUAD: a side is reported in its element's direction when it runs
// from the larger node number to the smaller, or when nothing lies across it.
// Consistently oriented neighbours walk a shared side in opposite directions,
// so exactly one of them reports it.
template <std::uint32_t kSides>
std::vector<NodePair> SideEdges(const ElemTable& table)
{
    const std::vector<std::int32_t> neighbors = FaceNeighbors(table);
    const std::array<Side, kSides> sides = SidesOf<kSides>(TopologyOf(table.type));
    auto walk = [&](std::size_t begin, std::size_t end, auto&& emit) {
        const std::uint32_t* row = table.conn + begin * kSides;
        const std::int32_t* across = neighbors.data() + begin * kSides;
        for (std::size_t i = begin; i < end; ++i, row += kSides, across += kSides) {
            for (const Side& side : sides) {
                const std::uint32_t a = row[side.from];
                const std::uint32_t b = row[side.to];
                if (a > b || across[side.face] == -1) emit(a, b);
            }
        }
    };
    if (SliceCount(table.elemNum, kMinElemsPerSlice) > 1) {
        return CollectInSlices<NodePair>(table.elemNum, kMinElemsPerSlice, walk);
    }
    return CollectEdges([&](auto&& emit) { walk(0, table.elemNum, emit); });
}

// HEX: the edge neighbours of every node, found through the corners of the
// node and the adjacency lists of the type; (i, j) is reported from node i's
// turn when i < j, in order of discovery, each once (the stamps of node i's
// turn find the repeats).
std::vector<NodePair> HexEdges(const ElemTable& table)
{
    constexpr std::uint32_t kPerElem = 8;
    const ElemTopology& topo = TopologyOf(table.type);
    const std::uint32_t nodeNum = table.nodeNum;
    const std::uint32_t* conn = table.conn;
    const std::uint32_t positions = table.elemNum * kPerElem;

    // node-to-corner index; a corner (element e, local node l) is kept as its
    // connectivity position e * 8 + l, so ascending positions list the
    // corners by ascending element, then ascending local node
    std::vector<std::uint32_t> cornerStart(std::size_t{nodeNum} + 1);
    std::vector<std::uint32_t> corners;
    BuildRowsInSlices(nodeNum, cornerStart, corners, conn, positions,
                      [](std::size_t pos) { return static_cast<std::uint32_t>(pos); });

    const CRowsView<std::uint32_t> cornersOf(cornerStart, corners, nodeNum);
    // The turn around node i: its neighbours above i along the HEX edges of
    // the elements at its corners, each emitted the first time its turn
    // meets it.
    const auto walkTurn = [&](std::uint32_t i, auto&& firstInTurn, auto&& emit) {
        for (const std::uint32_t pos : cornersOf.Row(i)) {
            const std::uint32_t local = pos % kPerElem;
            const std::uint32_t* row = conn + (pos - local);
            const std::int32_t* adj = topo.adjNodes + local * topo.adjStride;
            for (std::int32_t m = 0; m < topo.adjCount[local]; ++m) {
                const std::uint32_t nb = row[adj[m]];
                if (nb > i && firstInTurn(nb)) emit(i, nb);
            }
        }
    };
    if (SliceCountForWays(nodeNum, kMinNodesPerSlice, kMinNodeWays) > 1) {
        // The same turns on every core, each slice of nodes finding the
        // repeats of its turns on its own.
        return CollectInSlices<NodePair>(
            nodeNum, kMinNodesPerSlice, [&](std::size_t begin, std::size_t end, auto&& emit) {
                CTurnNodes turn(nodeNum);
                for (auto i = static_cast<std::uint32_t>(begin); i < end; ++i) {
                    turn.Begin(i);
                    walkTurn(
                        i, [&](std::uint32_t nb) { return turn.FirstInTurn(nb); }, emit);
                }
            });
    }
    CNodeStamps stamps(nodeNum);
    return CollectEdges([&](auto&& emit) {
        for (std::uint32_t i = 0; i < nodeNum; ++i) {
            stamps.Begin(i);
            walkTurn(
                i, [&](std::uint32_t nb) { return stamps.FirstInTurn(nb, i); }, emit);
        }
    });
}

// TET on every core: for each node i, the nodes above i of the elements
// around it, each once and ascending, which is the part above i of i's row
// of the node graph, without making the graph.
std::vector<NodePair> TetEdgesInSlices(const ElemTable& table)
{
    const std::uint32_t nodeNum = table.nodeNum;
    const CompressedRows<std::uint32_t> index = NodeElemIndex(table);
    const CRowsView<std::uint32_t> elemsOf = index.View();
    const std::uint32_t* conn = table.conn;
    const std::uint32_t perElem = table.perElem;
    const auto turns = [&](std::size_t begin, std::size_t end, auto&& emit) {
        CTurnNodes turn(nodeNum);
        for (auto i = static_cast<std::uint32_t>(begin); i < end; ++i) {
            turn.Begin(i);
            for (const std::uint32_t elem : elemsOf.Row(i)) {
                const std::uint32_t* row = conn + std::size_t{elem} * perElem;
                for (std::uint32_t k = 0; k < perElem; ++k) {
                    if (row[k] > i) turn.FirstInTurn(row[k]);
                }
            }
            std::vector<std::uint32_t>& above = turn.Met();
            std::sort(above.begin(), above.end());
            for (const std::uint32_t j : above) emit(i, j);
        }
    };
    return CollectInSlices<NodePair>(nodeNum, kMinNodesPerSlice, turns);
}

// TET: every two nodes of a tetrahedron are joined by an edge, so the node
// graph is the edge graph. Its rows ascend, so the pairs come out sorted by
// first, then second. The node-to-element index it is built from is gone
// before the pairs are collected.
std::vector<NodePair> TetEdges(const ElemTable& table)
{
    const std::uint32_t nodeNum = table.nodeNum;
    if (SliceCountForWays(nodeNum, kMinNodesPerSlice, kMinNodeWays) > 1) {
        return TetEdgesInSlices(table);
    }
    const CompressedRows<std::uint32_t> graph = NodeGraph(table);
    const CRowsView<std::uint32_t> rows = graph.View();
    return CollectEdges([&](auto&& emit) {
        for (std::uint32_t i = 0; i < nodeNum; ++i) {
            for (const std::uint32_t j : rows.Row(i)) {
                if (i < j) emit(i, j);
            }
        }
    });
}

}  // namespace

std::vector<NodePair> EdgeList(const ElemTable& table)
{
    switch (table.type) {
    case ElemType::TRI: RequireTypeShape(table); return SideEdges<3>(table);
    case ElemType::QUAD: RequireTypeShape(table); return SideEdges<4>(table);
    case ElemType::TET: RequireTypeShape(table); return TetEdges(table);
    case ElemType::HEX: RequireTypeShape(table); return HexEdges(table);
    default:
        WriteError("Not Implimented");
        FatalModelError("Elem Type : " + std::to_string(static_cast<std::int32_t>(table.type)));
    }
}

bool MakeEdgeList(const ElemTable& table, std::uint32_t& edgeNum, std::vector<NodePair>& edges)
{
    edges = EdgeList(table);
    edgeNum = static_cast<std::uint32_t>(edges.size());
    return true;
}

}  // namespace field::topology
