// Edge extraction: every edge of the mesh once, as a pair of node numbers.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string>

#include "base/huge_pages.h"
#include "base/messages.h"
#include "base/parallel.h"
#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"
#include "topology/node_stamps.h"
#include "topology/parallel_walks.h"

namespace field {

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
void CollectEdges(Walk&& walk, std::uint32_t& edgeNum, std::vector<NodePair>& edges)
{
    std::size_t count = 0;
    walk([&count](std::uint32_t, std::uint32_t) { ++count; });
    std::vector<NodePair> pairs;
    pairs.reserve(count);
    walk([&pairs](std::uint32_t first, std::uint32_t second) {
        pairs.push_back(NodePair{first, second});
    });
    assert(pairs.size() == count);
    edgeNum = static_cast<std::uint32_t>(count);
    edges = std::move(pairs);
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
void SideEdges(const ElemTopology& topo, std::uint32_t elemNum,
               const std::vector<std::uint32_t>& connectivity,
               const std::vector<std::int32_t>& neighbors, std::uint32_t& edgeNum,
               std::vector<NodePair>& edges)
{
    const std::array<Side, kSides> sides = SidesOf<kSides>(topo);
    auto walk = [&](std::size_t begin, std::size_t end, auto&& emit) {
        const std::uint32_t* row = connectivity.data() + begin * kSides;
        const std::int32_t* across = neighbors.data() + begin * kSides;
        for (std::size_t i = begin; i < end; ++i, row += kSides, across += kSides) {
            for (const Side& side : sides) {
                const std::uint32_t a = row[side.from];
                const std::uint32_t b = row[side.to];
                if (a > b || across[side.face] == -1) emit(a, b);
            }
        }
    };
    if (SliceCount(elemNum, kMinElemsPerSlice) > 1) {
        edges = topology::CollectInSlices<NodePair>(elemNum, kMinElemsPerSlice, walk);
        edgeNum = static_cast<std::uint32_t>(edges.size());
        return;
    }
    CollectEdges([&](auto&& emit) { walk(0, elemNum, emit); }, edgeNum, edges);
}

// HEX: the edge neighbours of every node, found through the corners of the
// node and the adjacency lists of the type; (i, j) is reported from node i's
// turn when i < j, in order of discovery, each once (the stamps of node i's
// turn find the repeats).
void HexEdges(const ElemTopology& topo, std::uint32_t elemNum, std::uint32_t nodeNum,
              const std::vector<std::uint32_t>& connectivity, std::uint32_t& edgeNum,
              std::vector<NodePair>& edges)
{
    constexpr std::uint32_t kPerElem = 8;
    const std::uint32_t* conn = connectivity.data();
    const std::uint32_t positions = elemNum * kPerElem;

    // node-to-corner index; a corner (element e, local node l) is kept as its
    // connectivity position e * 8 + l, so ascending positions list the
    // corners by ascending element, then ascending local node
    std::vector<std::uint32_t> cornerStart(std::size_t{nodeNum} + 1);
    std::vector<std::uint32_t> corners;
    topology::BuildRowsInSlices(nodeNum, cornerStart, corners, conn, positions,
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
        edges = topology::CollectInSlices<NodePair>(
            nodeNum, kMinNodesPerSlice, [&](std::size_t begin, std::size_t end, auto&& emit) {
                topology::CTurnNodes turn(nodeNum);
                for (auto i = static_cast<std::uint32_t>(begin); i < end; ++i) {
                    turn.Begin(i);
                    walkTurn(
                        i, [&](std::uint32_t nb) { return turn.FirstInTurn(nb); }, emit);
                }
            });
        edgeNum = static_cast<std::uint32_t>(edges.size());
        return;
    }
    topology::CNodeStamps stamps(nodeNum);
    CollectEdges(
        [&](auto&& emit) {
            for (std::uint32_t i = 0; i < nodeNum; ++i) {
                stamps.Begin(i);
                walkTurn(
                    i, [&](std::uint32_t nb) { return stamps.FirstInTurn(nb, i); }, emit);
            }
        },
        edgeNum, edges);
}

// TET on every core: for each node i, the nodes above i of the elements
// around it, each once and ascending, which is the part above i of i's row
// of the node graph, without making the graph.
void TetEdgesInSlices(const CElemAry_UNS& ary, std::uint32_t& edgeNum, std::vector<NodePair>& edges)
{
    const std::uint32_t nodeNum = ary.GetNodeNum();
    std::vector<std::uint32_t> nodeElemStart(std::size_t{nodeNum} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    ary.MakeNodeElemIndex(nodeNum, nodeElemStart, total, nodeElem);
    const CRowsView<std::uint32_t> elemsOf(nodeElemStart, nodeElem, nodeNum);
    const std::uint32_t* conn = ary.GetConnectivity().data();
    const std::uint32_t perElem = ary.GetNodesPerElem();
    edges = topology::CollectInSlices<NodePair>(
        nodeNum, kMinNodesPerSlice, [&](std::size_t begin, std::size_t end, auto&& emit) {
            topology::CTurnNodes turn(nodeNum);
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
        });
    edgeNum = static_cast<std::uint32_t>(edges.size());
}

}  // namespace

bool CElemAry_UNS::MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edges) const
{
    switch (elemType) {
    case ElemType::TRI:
    case ElemType::QUAD: {
        topology::RequireTypeShape(*this);
        const ElemTopology& topo = TopologyOf(elemType);
        std::vector<std::int32_t> neighbors;
        ResizeInHugePages(neighbors, std::size_t{elemNum} * topo.faceCount);
        MakeNeighbors(neighbors);
        if (elemType == ElemType::TRI) {
            SideEdges<3>(topo, elemNum, connectivity, neighbors, edgeNum, edges);
        } else {
            SideEdges<4>(topo, elemNum, connectivity, neighbors, edgeNum, edges);
        }
        return true;
    }
    case ElemType::TET: {
        // Every two nodes of a tetrahedron are joined by an edge: the node
        // graph is the edge graph. Its rows ascend, so the pairs come out
        // sorted by first, then second. The node-to-element index it is
        // built from is gone before the pairs are collected.
        topology::RequireTypeShape(*this);
        if (SliceCountForWays(nodeNum, kMinNodesPerSlice, kMinNodeWays) > 1) {
            TetEdgesInSlices(*this, edgeNum, edges);
            return true;
        }
        std::vector<std::uint32_t> graphStart(std::size_t{nodeNum} + 1);
        std::uint32_t graphSize = 0;
        std::vector<std::uint32_t> graphNodes;
        MakeNodeGraph(nodeNum, graphStart, graphSize, graphNodes);
        const CRowsView<std::uint32_t> graph(graphStart, graphNodes, nodeNum);
        CollectEdges(
            [&](auto&& emit) {
                for (std::uint32_t i = 0; i < nodeNum; ++i) {
                    for (const std::uint32_t j : graph.Row(i)) {
                        if (i < j) emit(i, j);
                    }
                }
            },
            edgeNum, edges);
        return true;
    }
    case ElemType::HEX: {
        topology::RequireTypeShape(*this);
        HexEdges(TopologyOf(elemType), elemNum, nodeNum, connectivity, edgeNum, edges);
        return true;
    }
    default:
        WriteError("Not Implimented");
        FatalModelError("Elem Type : " + std::to_string(static_cast<std::int32_t>(elemType)));
    }
}

}  // namespace field
