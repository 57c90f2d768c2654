// The displaced surface of an element array as flat light grey polygons.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/drawer.h"
#include "draw/vertex_array.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"

// One vertex per node (position plus displacement) and an index list of
// faces: the elements of a TRI or QUAD array, the boundary faces of a TET or
// HEX array, none for other types. Keeps no reference to the model.
class CDrawerFace : public CDrawer {
public:
    // A missing variable ends the run silently (a fatal model error without
    // a line); a position of other than 2 or 3 components and a face node
    // beyond the node array end it with an "Error!-->" line. Displacement
    // components beyond its count are read as 0.
    CDrawerFace(std::uint32_t posVarId, std::uint32_t dispVarId, const field::CNodeAry& nodeAry,
                const field::CElemAry& elemAry);

    bool Draw() const override;
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY,
                    double& centerZ) const override;
    ~CDrawerFace() override = default;
    std::uint32_t GetVertexCount() const override { return vertices.vertexCount; }

    // The same faces with a vertex only for each node they use, renumbered
    // in the order of first use: the same picture from far fewer vertices
    // where most nodes lie inside a volume (a lighter stand-in while the
    // view moves). The extents are those of the used nodes alone.
    std::unique_ptr<CDrawerFace> CompactCopy() const;

    std::uint32_t FaceNum() const { return faceNum; }
    // 3 triangles, 4 quadrilaterals, 0 no faces.
    std::uint32_t NodesPerFace() const { return nodesPerFace; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    const CVertexArray& Vertices() const { return vertices; }

private:
    CDrawerFace(CVertexArray verticesIn, std::vector<std::uint32_t> indicesIn,
                std::uint32_t faceNumIn, std::uint32_t nodesPerFaceIn);

    std::uint32_t faceNum = 0;
    std::uint32_t nodesPerFace = 0;
    std::vector<std::uint32_t> indices;
    CVertexArray vertices;
};
