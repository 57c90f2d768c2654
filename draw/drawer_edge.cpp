#include "draw/drawer_edge.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "draw/node_coords.h"

namespace {

// Two vertices per edge, first node then second. An edge with a node
// beyond the node array ends the run with the line that names it, the
// first such edge of the list.
CVertexArray MakeEdgeVertices(const DrawnEdges& edges, const CNodeCoords& coords)
{
    CVertexArray vertices(coords.Dim(), 2 * edges.edgeNum);
    const std::size_t dim = static_cast<std::size_t>(coords.Dim());
    const std::uint32_t nodeNum = coords.NodeNum();
    const NodePair* pairs = edges.pairs.data();
    const std::size_t refused =
        vertices.Fill(edges.edgeNum, 2, [&coords, pairs, nodeNum, dim](std::size_t k, double* out) {
            const NodePair& edge = pairs[k];
            if (edge.first >= nodeNum || edge.second >= nodeNum) return false;
            coords.Write(edge.first, out);
            coords.Write(edge.second, out + dim);
            return true;
        });
    if (refused < edges.edgeNum) {
        CheckNodeNumber(pairs[refused].first, nodeNum, "Edge", std::uint64_t{refused} + 1);
        CheckNodeNumber(pairs[refused].second, nodeNum, "Edge", std::uint64_t{refused} + 1);
    }
    return vertices;
}

// The vertices of the edges whose two ends are both finite, in their
// order; edgeNum becomes their count. Vertices without such an edge come
// back as they are.
CVertexArray LeaveOutEdgesOnNonFinite(CVertexArray vertices, std::uint32_t& edgeNum)
{
    if (vertices.nonFinite == 0) return vertices;
    std::vector<std::uint32_t> kept;
    for (std::uint32_t k = 0; k < edgeNum; ++k) {
        if (vertices.IsFinite(2 * k) && vertices.IsFinite(2 * k + 1)) kept.push_back(k);
    }
    CVertexArray finite(vertices.dim, 2 * static_cast<std::uint32_t>(kept.size()));
    finite.origin = vertices.origin;
    finite.scaleExponent = vertices.scaleExponent;
    const auto edgeValues = 2 * static_cast<std::size_t>(vertices.dim);
    const double* from = vertices.coords.data();
    finite.Fill(kept.size(), 2, [&](std::size_t i, double* out) {
        const double* edge = from + kept[i] * edgeValues;
        std::copy(edge, edge + edgeValues, out);
        return true;
    });
    edgeNum = static_cast<std::uint32_t>(kept.size());
    return finite;
}

}  // namespace

DrawnEdges MakeDrawnEdges(const field::CElemAry& elemAry)
{
    DrawnEdges edges;
    elemAry.MakeEdgeList(edges.edgeNum, edges.pairs);
    if (edges.pairs.size() < edges.edgeNum) {
        edges.edgeNum = static_cast<std::uint32_t>(edges.pairs.size());
    }
    // two vertices each must stay countable in 32 bits
    if (edges.edgeNum > UINT32_MAX / 2) {
        field::FatalError(std::to_string(edges.edgeNum) + " edges are too many to draw");
    }
    return edges;
}

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, const field::CNodeAry& nodeAry,
                         const field::CElemAry& elemAry)
    : CDrawerEdge(posVarId, nullptr, nodeAry, MakeDrawnEdges(elemAry))
{
}

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, std::uint32_t dispVarId,
                         const field::CNodeAry& nodeAry, const field::CElemAry& elemAry)
    : CDrawerEdge(posVarId, &dispVarId, nodeAry, MakeDrawnEdges(elemAry))
{
}

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, const field::CNodeAry& nodeAry,
                         const DrawnEdges& edges)
    : CDrawerEdge(posVarId, nullptr, nodeAry, edges)
{
}

CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, std::uint32_t dispVarId,
                         const field::CNodeAry& nodeAry, const DrawnEdges& edges)
    : CDrawerEdge(posVarId, &dispVarId, nodeAry, edges)
{
}

// The edge list is the caller's, or a temporary of the forms that make it
// themselves (made before the variables are tested), released once the
// vertices are made.
CDrawerEdge::CDrawerEdge(std::uint32_t posVarId, const std::uint32_t* dispVarId,
                         const field::CNodeAry& nodeAry, const DrawnEdges& edges)
    : CDrawerEdge(CNodeCoords(nodeAry, posVarId, dispVarId), edges)
{
}

CDrawerEdge::CDrawerEdge(const CNodeCoords& coords, const DrawnEdges& edges)
    : edgeNum(edges.edgeNum),
      // an edge on a node whose position is not a finite number is left out
      vertices(LeaveOutEdgesOnNonFinite(MakeEdgeVertices(edges, coords), edgeNum))
{
}

CDrawerEdge::CDrawerEdge(CVertexArray segmentVertices)
    : edgeNum(segmentVertices.vertexCount / 2),
      vertices(LeaveOutEdgesOnNonFinite(std::move(segmentVertices), edgeNum))
{
}

void CDrawerEdge::MoveOrigin(const std::array<double, 3>& origin) { vertices.MoveOrigin(origin); }

void CDrawerEdge::Scale(int exponent) { vertices.Scale(exponent); }

void CDrawerEdge::GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                             double& sizeZ, double& centerX, double& centerY, double& centerZ) const
{
    vertices.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
}
