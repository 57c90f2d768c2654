// The displaced surface of element arrays as flat light grey polygons, or
// lit by a light at the eye.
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

class CNodeCoords;

// The headlight of a lit surface: the share of a face's colour it keeps
// from all sides (so that a face seen edge on is not black, as the edges
// are), and the share that falls with the cosine of its angle to the eye.
// They add up to 1: a face facing the eye keeps its colour exactly.
inline constexpr float kLitAmbient = 0.25f;
inline constexpr float kLitDiffuse = 0.75f;

// The faces of one element array: the elements of a TRI or QUAD array, the
// boundary faces of a TET or HEX array, as 3 or 4 vertex numbers each.
struct FaceSet {
    std::uint32_t nodesPerFace = 0;  // 3 triangles, 4 quadrilaterals
    std::uint32_t faceNum = 0;
    std::vector<std::uint32_t> indices;
    // While coloured: the faces again, those with a value at every node
    // first (valuedFaceNum of them), then the rest; empty when every face
    // has values, and indices is drawn as it is.
    std::vector<std::uint32_t> colourOrder;
    std::uint32_t valuedFaceNum = 0;
    // Drawn without the faces turned away from the eye: for the outer
    // surface of a volume, closed and facing outwards, whose back faces
    // are all behind its front ones (set by CullClosedSets).
    bool cullBack = false;

    const std::vector<std::uint32_t>& ColouredFaces() const
    {
        return colourOrder.empty() ? indices : colourOrder;
    }
};

// One vertex per node (position plus displacement) and a face set for each
// element array of TRI, QUAD, TET or HEX type (none for other types). A face
// on a vertex that is not finite (a NaN or an infinity in the node's row) is
// left out. Keeps no reference to the model. Grey unless it is given a
// value per node to colour the faces by; flat unless it is a lit copy,
// whose vertices carry normals.
class CDrawerFace : public CDrawer {
public:
    // A missing variable ends the run silently (a fatal model error without
    // a line); a position of other than 2 or 3 components and a face node
    // beyond the node array end it with an "Error!-->" line. Displacement
    // components beyond its count are read as 0.
    CDrawerFace(std::uint32_t posVarId, std::uint32_t dispVarId, const field::CNodeAry& nodeAry,
                const field::CElemAry& elemAry);
    // The faces of every array, in their order, with a vertex for every node
    // of coords (which tested the variables).
    CDrawerFace(const CNodeCoords& coords, const std::vector<const field::CElemAry*>& arrays);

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
    void Scale(int exponent) override;

    // The same faces with a vertex only for each node they use, renumbered
    // in the order of first use: the same picture from far fewer vertices
    // where most nodes lie inside a volume (a lighter stand-in while the
    // view moves). The extents are those of the used nodes alone. A
    // colouring comes along, normals too.
    std::unique_ptr<CDrawerFace> CompactCopy() const;
    // The same for other faces on this drawer's vertices, given by their
    // vertex numbers (a part of the surface): a face on a vertex that is
    // not finite, or beyond the vertices, is left out.
    std::unique_ptr<CDrawerFace> CompactCopyOf(std::vector<FaceSet> faces) const;
    // Faces made by the caller on vertices of its own, a set each (its
    // nodesPerFace and indices; faceNum is counted), grey: a face on a
    // vertex that is not finite is left out. Vertex i stands for node i
    // where it is coloured by node values.
    static std::unique_ptr<CDrawerFace> FromFaces(CVertexArray vertices, std::vector<FaceSet> sets);
    // The same faces lit by a light at the eye: a vertex for each node and
    // each group of its faces that meet across sides at no more than
    // featureDegrees (and are walked alike or turned back consistently),
    // with the normal of the group (the mean of its faces' unit normals),
    // turned to the side its face's walk gives. Flat faces thus look flat,
    // curved surfaces smooth, and sides where faces meet at more than
    // featureDegrees stay sharp. A colouring comes along.
    std::unique_ptr<CDrawerFace> LitCopy(double featureDegrees) const;
    // Marks the sets of volume arrays (those whose volume[k] is true) whose
    // faces close up, every side between two faces walked both ways, and
    // enclose a positive volume, to be drawn without their back faces: a
    // lighter picture of the same pixels but at the silhouette, where a
    // back face may share a front face's depth. Gives how many it marked.
    std::size_t CullClosedSets(const std::vector<bool>& volume);
    // Marks the sets whose closed[k] is true to be drawn without their back
    // faces, as CullClosedSets does, without looking: for faces known to
    // close up around a positive volume (a part of a mesh that does).
    void MarkClosedSets(const std::vector<bool>& closed);

    const std::vector<FaceSet>& Sets() const { return sets; }
    // The faces of every set.
    std::uint32_t FaceNum() const;
    // For a drawer of one array, its set's: 3 triangles, 4 quadrilaterals,
    // 0 no faces; its vertex numbers.
    std::uint32_t NodesPerFace() const { return sets.empty() ? 0 : sets.front().nodesPerFace; }
    const std::vector<std::uint32_t>& Indices() const;
    const CVertexArray& Vertices() const { return vertices; }
    // The node of every vertex; empty where vertex i is node i.
    const std::vector<std::uint32_t>& VertexNodes() const { return vertexNodes; }
    std::uint32_t NodeOf(std::uint32_t vertex) const
    {
        return vertexNodes.empty() ? vertex : vertexNodes[vertex];
    }
    // Three per vertex while lit, else empty.
    const std::vector<float>& Normals() const { return normals; }
    bool IsLit() const { return !normals.empty(); }

    // Colours the faces by nodeValues (one per node) through map over the
    // range low to high (low below high). The value is interpolated across
    // each face and mapped pixel by pixel: every vertex gets the texture
    // coordinate (value - low) / (high - low) of its node (and a thousandth
    // of an entry, so that a value on the boundary of two entries takes the
    // upper one in every context), and values beyond the range take the
    // colour of its nearer end. A face with a node whose value is NaN or
    // infinite is drawn in the map's no-value colour. The vertices and the
    // faces stay as they are.
    void SetColouring(const std::vector<double>& nodeValues, double low, double high,
                      ColourMap map);
    // Colours each face of set flat by its own value (faceValues, one per
    // face of the set in its order), through map over low to high as
    // SetColouring maps a value; a face whose value is NaN or infinite takes
    // the map's no-value colour, the other sets stay grey. The faces are
    // drawn from vertices of their own, so that no value blends into a
    // neighbour's; the extents stay those of the node vertices.
    void SetFlatColouring(const std::vector<double>& faceValues, double low, double high,
                          ColourMap map, std::size_t set = 0);
    bool IsFlat() const { return flat; }
    // The set coloured flat.
    std::size_t FlatSet() const { return flatSet; }
    // Back to the grey faces.
    void ClearColouring();
    bool IsColoured() const { return coloured; }

    // While coloured: the texture coordinate of every vertex; for a drawer
    // of one array its set's faces in drawing order (ColouredFaces(): those
    // with values first, then those without) and how many have values.
    const std::vector<float>& TexCoords() const { return texCoords; }
    const std::vector<std::uint32_t>& ColouredFaces() const;
    std::uint32_t ValuedFaceNum() const { return sets.empty() ? 0 : sets.front().valuedFaceNum; }
    ColourMap Map() const { return colourMap; }

private:
    CDrawerFace(CVertexArray verticesIn, std::vector<FaceSet> setsIn);
    // A copy on vertices of which vertex k stands for vertex from[k] of this
    // drawer (and for its node), with the faces' vertex numbers in sets.
    std::unique_ptr<CDrawerFace> CopyOnto(const std::vector<std::uint32_t>& from,
                                          std::vector<FaceSet> setsIn) const;
    // Draw while coloured by node values; the flat set while coloured flat,
    // and the other sets grey.
    void DrawColoured() const;
    void DrawFlat() const;
    void DrawGrey(const FaceSet& set) const;
    // The normals of a flat colouring's corners, from the lit vertices'.
    void SetFlatNormals();

    std::vector<FaceSet> sets;
    CVertexArray vertices;
    std::vector<std::uint32_t> vertexNodes;
    std::vector<float> normals;

    // colouring, beside the vertices
    bool coloured = false;
    ColourMap colourMap = ColourMap::Viridis;
    std::vector<float> texCoords;
    std::vector<std::uint8_t> hasValue;  // per vertex: its node's value is finite

    // flat colouring of one set (flatSet), the other sets grey:
    // nodesPerFace vertices a face, the faces with a value first (flatFaces
    // their numbers in the set, flatValuedNum of them with a value), each
    // vertex with its face's texture coordinate, and while lit the normal
    // of its corner
    bool flat = false;
    std::size_t flatSet = 0;
    CVertexArray flatVertices{3, 0};
    std::vector<float> flatTexCoords;
    std::vector<float> flatNormals;
    std::vector<std::uint32_t> flatFaces;
    std::uint32_t flatValuedNum = 0;
};
