// The displaced surface of an element array as flat light grey polygons.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/colour_map.h"
#include "draw/drawer.h"
#include "draw/vertex_array.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"

// One vertex per node (position plus displacement) and an index list of
// faces: the elements of a TRI or QUAD array, the boundary faces of a TET or
// HEX array, none for other types. A face on a vertex that is not finite
// (a NaN or an infinity in the node's row) is left out. Keeps no reference
// to the model. Grey unless it is given a value per node to colour the
// faces by.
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
    std::uint32_t GetVertexCount() const override
    {
        return vertices.vertexCount - vertices.nonFinite;
    }
    void MoveOrigin(const std::array<double, 3>& origin) override;

    // The same faces with a vertex only for each node they use, renumbered
    // in the order of first use: the same picture from far fewer vertices
    // where most nodes lie inside a volume (a lighter stand-in while the
    // view moves). The extents are those of the used nodes alone. A
    // colouring comes along.
    std::unique_ptr<CDrawerFace> CompactCopy() const;

    std::uint32_t FaceNum() const { return faceNum; }
    // 3 triangles, 4 quadrilaterals, 0 no faces.
    std::uint32_t NodesPerFace() const { return nodesPerFace; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    const CVertexArray& Vertices() const { return vertices; }

    // Colours the faces by nodeValues (one per node, so one per vertex)
    // through map over the range low to high (low below high). The value
    // is interpolated across each face and mapped pixel by pixel: every
    // vertex gets the texture coordinate (value - low) / (high - low) (and
    // a thousandth of an entry, so that a value on the boundary of two
    // entries takes the upper one in every context), and values beyond the
    // range take the colour of its nearer end. A face with
    // a node whose value is NaN or infinite is drawn in the map's no-value
    // colour. The vertices and the face list stay as they are.
    void SetColouring(const std::vector<double>& nodeValues, double low, double high,
                      ColourMap map);
    // Colours each face flat by its own value (faceValues, one per face in
    // the order of Indices()), through map over low to high as SetColouring
    // maps a value; a face whose value is NaN or infinite takes the map's
    // no-value colour. The faces are drawn from vertices of their own, so
    // that no value blends into a neighbour's; the extents stay those of
    // the node vertices.
    void SetFlatColouring(const std::vector<double>& faceValues, double low, double high,
                          ColourMap map);
    bool IsFlat() const { return flat; }
    // Back to the grey faces.
    void ClearColouring();
    bool IsColoured() const { return coloured; }

    // While coloured: the texture coordinate of every vertex, the faces in
    // drawing order (ColouredFaces(): those with values first, then those
    // without) and how many have values.
    const std::vector<float>& TexCoords() const { return texCoords; }
    const std::vector<std::uint32_t>& ColouredFaces() const
    {
        return colourOrder.empty() ? indices : colourOrder;
    }
    std::uint32_t ValuedFaceNum() const { return valuedFaceNum; }
    ColourMap Map() const { return colourMap; }

private:
    CDrawerFace(CVertexArray verticesIn, std::vector<std::uint32_t> indicesIn,
                std::uint32_t faceNumIn, std::uint32_t nodesPerFaceIn);
    // Draw while coloured.
    void DrawColoured() const;
    void DrawFlat() const;

    std::uint32_t faceNum = 0;
    std::uint32_t nodesPerFace = 0;
    std::vector<std::uint32_t> indices;
    CVertexArray vertices;

    // colouring, beside the vertices
    bool coloured = false;
    ColourMap colourMap = ColourMap::Viridis;
    std::vector<float> texCoords;
    // the faces reordered, those with values first; empty when every face
    // has values, and indices is drawn as it is
    std::vector<std::uint32_t> colourOrder;
    std::uint32_t valuedFaceNum = 0;

    // flat colouring: nodesPerFace vertices a face, the faces with a value
    // first, each vertex with its face's texture coordinate
    bool flat = false;
    CVertexArray flatVertices{3, 0};
    std::vector<float> flatTexCoords;
};
