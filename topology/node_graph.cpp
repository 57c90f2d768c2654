// The node graph: for every node, the other nodes that share an element with it.
#include <algorithm>
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"
#include "topology/node_stamps.h"

namespace field {

// Refuses, with one "Error!-->" line and false and nothing written, a node
// count that is not above every node number of the connectivity, and
// graphStart with room for fewer than nodeNum + 1 offsets.
bool CElemAry_UNS::MakeNodeGraph(std::uint32_t nodeNumIn, std::vector<std::uint32_t>& graphStart,
                                 std::uint32_t& graphSize,
                                 std::vector<std::uint32_t>& graphNodes) const
{
    if (!topology::AcceptNodeOffsets(*this, nodeNumIn, "Node graph offset table",
                                     graphStart.size())) {
        return false;
    }
    std::vector<std::uint32_t> nodeElemStart(std::size_t{nodeNumIn} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    MakeNodeElemIndex(nodeNumIn, nodeElemStart, total, nodeElem);
    return BuildNodeGraph(nodeNumIn, nodeElemStart, total, nodeElem, graphStart, graphSize,
                          graphNodes);
}

bool CElemAry_UNS::BuildNodeGraph(std::uint32_t nodeNumIn,
                                  const std::vector<std::uint32_t>& nodeElemStart,
                                  std::uint32_t /*total*/,
                                  const std::vector<std::uint32_t>& nodeElem,
                                  std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                                  std::vector<std::uint32_t>& graphNodes) const
{
    if (!topology::AcceptNodeElemIndex(*this, nodeNumIn, nodeElemStart, nodeElem) ||
        !topology::AcceptTableSize("Node graph offset table", graphStart.size(),
                                   std::size_t{nodeNumIn} + 1)) {
        return false;
    }
    const std::uint32_t* conn = connectivity.data();
    const std::uint32_t perElem = nodesPerElem;
    const CRowsView<std::uint32_t> elemsOf(nodeElemStart, nodeElem, nodeNumIn);
    // Row v: the nodes of the elements around v, each once; v stamps itself
    // first, so it is never its own neighbour.
    topology::CNodeStamps stamps(nodeNumIn);
    auto walk = [&](std::uint32_t v, auto&& onNew) {
        stamps.Begin(v);
        for (const std::uint32_t elem : elemsOf.Row(v)) {
            const std::uint32_t* row = conn + std::size_t{elem} * perElem;
            for (std::uint32_t k = 0; k < perElem; ++k) {
                if (stamps.FirstInTurn(row[k], v)) onNew(row[k]);
            }
        }
    };

    // count
    std::uint32_t count = 0;
    for (std::uint32_t v = 0; v < nodeNumIn; ++v) walk(v, [&count](std::uint32_t) { ++count; });

    // fill
    std::vector<std::uint32_t> nodes(count);
    std::uint32_t* out = nodes.data();
    std::uint32_t j = 0;
    graphStart[0] = 0;
    for (std::uint32_t v = 0; v < nodeNumIn; ++v) {
        walk(v, [out, &j](std::uint32_t u) { out[j++] = u; });
        graphStart[v + 1] = j;
    }
    stamps.Release();

    // rows ascend; before this they follow the walk
    for (std::uint32_t v = 0; v < nodeNumIn; ++v) {
        std::sort(out + graphStart[v], out + graphStart[v + 1]);
    }
    graphSize = count;
    graphNodes = std::move(nodes);
    return true;
}

}  // namespace field
