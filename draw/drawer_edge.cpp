#include "draw/drawer_edge.h"

#include <cstdint>
#include <string>
#include <vector>

#include "draw/node_coords.h"
#include "model/messages.h"

namespace {

// The edge list with its count; asked for before anything else is looked at.
std::vector<NodePair> EdgesOf(const field::CElemAry& elemAry, std::uint32_t& edgeNum)
{
    std::vector<NodePair> edges;
    edgeNum = 0;
    elemAry.MakeEdgeList(edgeNum, edges);
    if (edges.size() < edgeNum) edgeNum = static_cast<std::uint32_t>(edges.size());
    // two vertices each must stay countable in 32 bits
    if (edgeNum > UINT32_MAX / 2) {
        field::FatalError(std::to_string(edgeNum) + " edges are too many to draw");
    }
    return edges;
}

// Two vertices per edge, first node then second.
CVertexArray MakeEdgeVertices(const std::vector<NodePair>& edges, std::uint32_t edgeNum,
                              const CNodeCoords& coords)
{
    CVertexArray vertices(coords.Dim(), 2 * edgeNum);
    const std::size_t dim = static_cast<std::size_t>(coords.Dim());
    double* out = vertices.coords.data();
    for (std::uint32_t k = 0; k < edgeNum; ++k) {
        CheckNodeNumber(edges[k].first, coords.NodeNum(), "Edge", std::uint64_t{k} + 1);
        CheckNodeNumber(edges[k].second, coords.NodeNum(), "Edge", std::uint64_t{k} + 1);
        coords.Write(edges[k].first, out);
        coords.Write(edges[k].second, out + dim);
        out += 2 * dim;
    }
    return vertices;
}

}  // namespace

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, const field::CNodeAry& nodeAry,
                         const field::CElemAry& elemAry)
    : CDrawerEdge(posVarId, nullptr, nodeAry, elemAry)
{
}

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, std::uint32_t dispVarId,
                         const field::CNodeAry& nodeAry, const field::CElemAry& elemAry)
    : CDrawerEdge(posVarId, &dispVarId, nodeAry, elemAry)
{
}

// The edge list is a local: it is released when the vertices are made.
CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, const std::uint32_t* dispVarId,
                         const field::CNodeAry& nodeAry, const field::CElemAry& elemAry)
    : vertices(2, 0)
{
    std::vector<NodePair> edges = EdgesOf(elemAry, edgeNum);
    vertices = MakeEdgeVertices(edges, edgeNum, CNodeCoords(nodeAry, posVarId, dispVarId));
}

void CDrawerEdge::GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                             double& sizeZ, double& centerX, double& centerY, double& centerZ) const
{
    vertices.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
}
