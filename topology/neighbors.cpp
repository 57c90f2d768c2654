// Face neighbours: the element across every face of every element, or -1
// (the search: neighbor_search.h).
#include <cassert>
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/neighbor_search.h"
#include "topology/node_match.h"

namespace field {

// Builds the node-to-element index for the caller, then leaves the search to FindFaceNeighbors.
// The table size is checked here first, so a refused table costs no index.
bool CElemAry_UNS::MakeNeighbors(std::vector<std::int32_t>& neighbors) const
{
    topology::RequireTypeShape(*this);
    const ElemTopology& topo = TopologyOf(elemType);
    if (!topology::AcceptTableSize("Neighbour table", neighbors.size(),
                                   std::size_t{elemNum} * topo.faceCount)) {
        return false;
    }
    // One offset more than there are nodes, since row v ends where row v + 1 starts.
    std::vector<std::uint32_t> nodeElemStart(std::size_t{nodeNum} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    MakeNodeElemIndex(nodeNum, nodeElemStart, total, nodeElem);
    return FindFaceNeighbors(nodeNum, nodeElemStart, nodeElem, neighbors);
}

bool CElemAry_UNS::FindFaceNeighbors(std::uint32_t nodeNumIn,
                                     const std::vector<std::uint32_t>& nodeElemStart,
                                     const std::vector<std::uint32_t>& nodeElem,
                                     std::vector<std::int32_t>& neighbors) const
{
    topology::RequireTypeShape(*this);
    const ElemTopology& topo = TopologyOf(elemType);
    if (!topology::AcceptNodeElemIndex(*this, nodeNumIn, nodeElemStart, nodeElem) ||
        !topology::AcceptTableSize("Neighbour table", neighbors.size(),
                                   std::size_t{elemNum} * topo.faceCount)) {
        return false;
    }
    // The searches fill node arrays of kMaxFaceStride entries and look up tables of 1 <<
    // kMaxNodeCount masks; a larger type would overrun both.
    assert(topo.faceStride <= kMaxFaceStride && nodesPerElem <= kMaxNodeCount);
    if (topo.faceCount == 0) return true;

    const topology::SearchInput in{topo,
                                   nodesPerElem,
                                   elemNum,
                                   connectivity.data(),
                                   CRowsView<std::uint32_t>(nodeElemStart, nodeElem, nodeNumIn),
                                   neighbors.data()};
    // With distinct nodes, a face whose nodes all lie in S has exactly the node set S, which the
    // group search relies on. A repeat breaks this: a face 5, 5, 7 lies within S = {5, 7, 9} but
    // has only the set {5, 7}.
    if (topology::NodesDistinct(connectivity.data(), elemNum, nodesPerElem)) {
        topology::SearchFaceGroups(in);
    } else {
        topology::SearchSortedFaces(in);
    }
    return true;
}

}  // namespace field
