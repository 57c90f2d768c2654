#include "topology/node_graph.h"

#include <algorithm>
#include <cstddef>

#include "topology/checks.h"
#include "topology/node_elem_index.h"
#include "topology/node_stamps.h"

namespace field::topology {

CompressedRows<std::uint32_t> NodeGraph(const ElemTable& table)
{
    return CompressedRows<std::uint32_t>::Built(table.nodeNum, [&](auto& start, auto& nodes) {
        std::uint32_t graphSize = 0;
        MakeNodeGraph(table, table.nodeNum, start, graphSize, nodes);
    });
}

bool MakeNodeGraph(const ElemTable& table, std::uint32_t nodeNum,
                   std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                   std::vector<std::uint32_t>& graphNodes)
{
    if (!AcceptNodeOffsets(table, nodeNum, "Node graph offset table", graphStart.size())) {
        return false;
    }
    std::vector<std::uint32_t> nodeElemStart(std::size_t{nodeNum} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    MakeNodeElemIndex(table, nodeNum, nodeElemStart, total, nodeElem);
    return BuildNodeGraph(table, nodeNum, nodeElemStart, total, nodeElem, graphStart, graphSize,
                          graphNodes);
}

bool BuildNodeGraph(const ElemTable& table, std::uint32_t nodeNum,
                    const std::vector<std::uint32_t>& nodeElemStart, std::uint32_t /*total*/,
                    const std::vector<std::uint32_t>& nodeElem,
                    std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                    std::vector<std::uint32_t>& graphNodes)
{
    if (!AcceptNodeElemIndex(table, nodeNum, nodeElemStart, nodeElem) ||
        !AcceptTableSize("Node graph offset table", graphStart.size(), std::size_t{nodeNum} + 1)) {
        return false;
    }
    const std::uint32_t* conn = table.conn;
    const std::uint32_t perElem = table.perElem;
    const CRowsView<std::uint32_t> elemsOf(nodeElemStart, nodeElem, nodeNum);
    // Row v: the nodes of the elements around v, each once; v stamps itself
    // first, so it is never its own neighbour.
    CNodeStamps stamps(nodeNum);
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
    for (std::uint32_t v = 0; v < nodeNum; ++v) walk(v, [&count](std::uint32_t) { ++count; });

    // fill
    std::vector<std::uint32_t> nodes(count);
    std::uint32_t* out = nodes.data();
    std::uint32_t j = 0;
    graphStart[0] = 0;
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        walk(v, [out, &j](std::uint32_t u) { out[j++] = u; });
        graphStart[v + 1] = j;
    }
    stamps.Release();

    // rows ascend; before this they follow the walk
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        std::sort(out + graphStart[v], out + graphStart[v + 1]);
    }
    graphSize = count;
    graphNodes = std::move(nodes);
    return true;
}

}  // namespace field::topology
