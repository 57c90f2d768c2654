// Edge extraction: every edge of the mesh once, as a pair of node numbers.
#include <cassert>
#include <cstddef>
#include <limits>
#include <string>

#include "model/elem_ary_uns.h"
#include "model/messages.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"

namespace field {

namespace {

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

constexpr Side kTriSides[] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
constexpr Side kQuadSides[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}};

// TRI and QUAD: a side is reported in its element's direction when it runs
// from the larger node number to the smaller, or when nothing lies across it.
// Consistently oriented neighbours walk a shared side in opposite directions,
// so exactly one of them reports it.
template <std::uint32_t kSides>
void SideEdges(const Side (&sides)[kSides], std::uint32_t elemNum,
               const std::vector<std::uint32_t>& connectivity,
               const std::vector<std::int32_t>& neighbors, std::uint32_t& edgeNum,
               std::vector<NodePair>& edges)
{
    CollectEdges(
        [&](auto&& emit) {
            const std::uint32_t* row = connectivity.data();
            const std::int32_t* across = neighbors.data();
            for (std::uint32_t i = 0; i < elemNum; ++i, row += kSides, across += kSides) {
                for (const Side& side : sides) {
                    const std::uint32_t a = row[side.from];
                    const std::uint32_t b = row[side.to];
                    if (a > b || across[side.face] == -1) emit(a, b);
                }
            }
        },
        edgeNum, edges);
}

constexpr std::uint32_t kNoStamp = std::numeric_limits<std::uint32_t>::max();

// HEX: the edge neighbours of every node, found through the corners of the
// node and the adjacency lists of the type; (i, j) is reported from node i's
// turn when i < j, in order of discovery. A stamp array finds repeats: node v
// carries the number of the last node in whose turn it was reached. Only the
// nodes above i are looked at (and stamped) in node i's turn, after i stamps
// itself: so the counting pass leaves every node stamped with its own number,
// and in node i's turn of the storing pass a node above i carries i only where
// that turn stamped it. Both passes report the same pairs without a reset.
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
    BuildCompressedRows(nodeNum, cornerStart, corners, conn, positions,
                        [](std::size_t pos) { return static_cast<std::uint32_t>(pos); });

    std::vector<std::uint32_t> stamp(nodeNum, kNoStamp);
    CollectEdges(
        [&](auto&& emit) {
            for (std::uint32_t i = 0; i < nodeNum; ++i) {
                stamp[i] = i;
                for (std::uint32_t c = cornerStart[i]; c < cornerStart[i + 1]; ++c) {
                    const std::uint32_t pos = corners[c];
                    const std::uint32_t local = pos % kPerElem;
                    const std::uint32_t* row = conn + (pos - local);
                    const std::int32_t* adj = topo.adjNodes + local * topo.adjStride;
                    for (std::int32_t m = 0; m < topo.adjCount[local]; ++m) {
                        const std::uint32_t nb = row[adj[m]];
                        if (nb <= i || stamp[nb] == i) continue;
                        stamp[nb] = i;
                        emit(i, nb);
                    }
                }
            }
        },
        edgeNum, edges);
}

}  // namespace

bool CElemAry_UNS::MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edges) const
{
    switch (elemType) {
    case ElemType::TRI:
    case ElemType::QUAD: {
        topology::RequireTypeShape(*this);
        const ElemTopology& topo = TopologyOf(elemType);
        std::vector<std::int32_t> neighbors(std::size_t{elemNum} * topo.faceCount);
        MakeNeighbors(neighbors);
        if (elemType == ElemType::TRI) {
            SideEdges(kTriSides, elemNum, connectivity, neighbors, edgeNum, edges);
        } else {
            SideEdges(kQuadSides, elemNum, connectivity, neighbors, edgeNum, edges);
        }
        return true;
    }
    case ElemType::TET: {
        // Every two nodes of a tetrahedron are joined by an edge: the node
        // graph is the edge graph. Its rows ascend, so the pairs come out
        // sorted by first, then second. The node-to-element index it is
        // built from is gone before the pairs are collected.
        topology::RequireTypeShape(*this);
        std::vector<std::uint32_t> graphStart(std::size_t{nodeNum} + 1);
        std::uint32_t graphSize = 0;
        std::vector<std::uint32_t> graphNodes;
        MakeNodeGraph(nodeNum, graphStart, graphSize, graphNodes);
        CollectEdges(
            [&](auto&& emit) {
                for (std::uint32_t i = 0; i < nodeNum; ++i) {
                    for (std::uint32_t k = graphStart[i]; k < graphStart[i + 1]; ++k) {
                        if (i < graphNodes[k]) emit(i, graphNodes[k]);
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
