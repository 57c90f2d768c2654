// The search itself: neighbor_search.h.
#include "topology/neighbors.h"

#include <cassert>
#include <cstddef>

#include "base/huge_pages.h"
#include "topology/checks.h"
#include "topology/neighbor_search.h"
#include "topology/node_elem_index.h"
#include "topology/node_match.h"

namespace field::topology {

std::vector<std::int32_t> FaceNeighbors(const ElemTable& table)
{
    RequireTypeShape(table);
    std::vector<std::int32_t> neighbors;
    ResizeInHugePages(neighbors, std::size_t{table.elemNum} * TopologyOf(table.type).faceCount);
    MakeNeighbors(table, neighbors);
    return neighbors;
}

bool MakeNeighbors(const ElemTable& table, std::vector<std::int32_t>& neighbors)
{
    RequireTypeShape(table);
    const ElemTopology& topo = TopologyOf(table.type);
    if (!AcceptTableSize("Neighbour table", neighbors.size(),
                         std::size_t{table.elemNum} * topo.faceCount)) {
        return false;
    }
    std::vector<std::uint32_t> nodeElemStart(std::size_t{table.nodeNum} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    MakeNodeElemIndex(table, table.nodeNum, nodeElemStart, total, nodeElem);
    return FindFaceNeighbors(table, table.nodeNum, nodeElemStart, nodeElem, neighbors);
}

bool FindFaceNeighbors(const ElemTable& table, std::uint32_t nodeNum,
                       const std::vector<std::uint32_t>& nodeElemStart,
                       const std::vector<std::uint32_t>& nodeElem,
                       std::vector<std::int32_t>& neighbors)
{
    RequireTypeShape(table);
    const ElemTopology& topo = TopologyOf(table.type);
    if (!AcceptNodeElemIndex(table, nodeNum, nodeElemStart, nodeElem) ||
        !AcceptTableSize("Neighbour table", neighbors.size(),
                         std::size_t{table.elemNum} * topo.faceCount)) {
        return false;
    }
    assert(topo.faceStride <= kMaxFaceStride && table.perElem <= kMaxNodeCount);
    if (topo.faceCount == 0) return true;

    const SearchInput in{topo,
                         table.perElem,
                         table.elemNum,
                         table.conn,
                         CRowsView<std::uint32_t>(nodeElemStart, nodeElem, nodeNum),
                         neighbors.data()};
    if (NodesDistinct(table.conn, table.elemNum, table.perElem)) {
        SearchFaceGroups(in);
    } else {
        SearchSortedFaces(in);
    }
    return true;
}

}  // namespace field::topology
