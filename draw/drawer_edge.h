// The edges of an element array as black line segments.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "draw/drawer.h"
#include "draw/node_coords.h"
#include "draw/vertex_array.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"

// The edges an edge drawer draws: an element array's edge list with its
// count. The displaced and the rest-shape edges of a scene have the same
// topology, so the scene asks for the list once and builds both from it.
struct DrawnEdges {
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> pairs;
};

// The element array's MakeEdgeList: a type without edges stops the run
// there; more edges than two vertices each can count in 32 bits end it with
// an "Error!-->" line.
DrawnEdges MakeDrawnEdges(const field::CElemAry& elemAry);

// Two vertices per edge, not shared: vertex 2k is the first node of edge k,
// vertex 2k + 1 its second. An edge with an end that is not finite (a NaN
// or an infinity in the node's row) is left out. Keeps no reference to the
// model.
class CDrawerEdge : public CDrawer {
public:
    // Edges at the rest positions.
    CDrawerEdge(std::uint32_t posVarId, const field::CNodeAry& nodeAry,
                const field::CElemAry& elemAry);
    // Edges at the positions plus the displacement (components beyond its
    // count read as 0). Both forms ask for the edge list first, so a type
    // without edges stops there; a missing variable then ends the run
    // silently, a position of other than 2 or 3 components or an edge node
    // beyond the node array with an "Error!-->" line.
    CDrawerEdge(std::uint32_t posVarId, std::uint32_t dispVarId, const field::CNodeAry& nodeAry,
                const field::CElemAry& elemAry);
    // The two forms again, on edges made before (MakeDrawnEdges), which
    // stay the caller's; everything else as above.
    CDrawerEdge(std::uint32_t posVarId, const field::CNodeAry& nodeAry, const DrawnEdges& edges);
    CDrawerEdge(std::uint32_t posVarId, std::uint32_t dispVarId, const field::CNodeAry& nodeAry,
                const DrawnEdges& edges);
    // Edges made before at the coordinates of coords (which tested the
    // variables).
    CDrawerEdge(const CNodeCoords& coords, const DrawnEdges& edges);
    // Segments made by the caller, two vertices each (vertex 2k and 2k + 1
    // the ends of segment k), not tied to nodes; a segment with an end that
    // is not finite is left out.
    explicit CDrawerEdge(CVertexArray segmentVertices);

    bool Draw() const override;
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY,
                    double& centerZ) const override;
    ~CDrawerEdge() override = default;
    std::uint32_t GetVertexCount() const override
    {
        return vertices.vertexCount - vertices.nonFinite;
    }
    void MoveOrigin(const std::array<double, 3>& origin) override;
    void Scale(int exponent) override;

    std::uint32_t EdgeNum() const { return edgeNum; }
    const CVertexArray& Vertices() const { return vertices; }

private:
    CDrawerEdge(std::uint32_t posVarId, const std::uint32_t* dispVarId,
                const field::CNodeAry& nodeAry, const DrawnEdges& edges);

    std::uint32_t edgeNum = 0;
    CVertexArray vertices;
};
