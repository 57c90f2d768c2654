#include "draw/drawer_face.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "base/huge_pages.h"
#include "base/messages.h"
#include "base/parallel.h"
#include "draw/node_coords.h"

namespace {

// Every vertex of the node array: node i's displaced position is vertex i.
CVertexArray MakeNodeVertices(const CNodeCoords& coords)
{
    CVertexArray vertices(coords.Dim(), coords.NodeNum());
    vertices.Fill(coords.NodeNum(), 1, [&coords](std::size_t i, double* out) {
        coords.Write(static_cast<std::uint32_t>(i), out);
        return true;
    });
    return vertices;
}

// The faces of indices (nodesPerFace vertices each) with every vertex
// finite; faceNum becomes their count. The order of the faces is kept.
void DropFacesOnNonFinite(const CVertexArray& vertices, std::uint32_t nodesPerFace,
                          std::vector<std::uint32_t>& indices, std::uint32_t& faceNum)
{
    std::size_t kept = 0;
    for (std::size_t f = 0; f < faceNum; ++f) {
        const std::uint32_t* face = indices.data() + f * nodesPerFace;
        bool finite = true;
        for (std::uint32_t m = 0; m < nodesPerFace; ++m) {
            finite = finite && vertices.IsFinite(face[m]);
        }
        if (!finite) continue;
        std::copy(face, face + nodesPerFace, indices.data() + kept * nodesPerFace);
        ++kept;
    }
    indices.resize(kept * nodesPerFace);
    faceNum = static_cast<std::uint32_t>(kept);
}

// The first nodesPerFace nodes of every element of faces, element after element.
std::vector<std::uint32_t> CollectFaces(const field::CElemAry& faces, std::uint32_t nodesPerFace,
                                        std::uint32_t nodeNum)
{
    const std::uint32_t faceNum = faces.GetElemNum();
    if (faceNum == 0) return {};
    const std::uint32_t perElem = faces.GetNodesPerElem();
    if (perElem < nodesPerFace) {
        field::FatalError("A " + std::string(ElemTypeName(faces.GetElemType())) + " face needs " +
                          std::to_string(nodesPerFace) + " nodes, but the elements have " +
                          std::to_string(perElem));
    }
    // Below this many faces a slice costs more in hand-over than it saves.
    constexpr std::size_t kMinFacesPerSlice = std::size_t{1} << 15;
    std::vector<std::uint32_t> indices;
    field::ResizeInHugePages(indices, std::size_t{faceNum} * nodesPerFace);
    // Each slice finds its first face with a node beyond the node array;
    // the first of all of them is reported, by the check in order.
    const int sliceNum = field::SliceCount(faceNum, kMinFacesPerSlice);
    std::vector<std::uint32_t> firstBad(static_cast<std::size_t>(sliceNum), faceNum);
    field::ForEachSlice(sliceNum, [&](int s) {
        const auto begin = static_cast<std::uint32_t>(field::SliceBegin(faceNum, sliceNum, s));
        const auto end = static_cast<std::uint32_t>(field::SliceBegin(faceNum, sliceNum, s + 1));
        std::vector<std::uint32_t> buffer(perElem);
        for (std::uint32_t f = begin; f < end; ++f) {
            std::uint32_t count = 0;
            faces.GetElemNodes(f, count, buffer.data());
            for (std::uint32_t m = 0; m < nodesPerFace; ++m) {
                if (buffer[m] >= nodeNum) {
                    firstBad[static_cast<std::size_t>(s)] = f;
                    return;
                }
                indices[std::size_t{f} * nodesPerFace + m] = buffer[m];
            }
        }
    });
    for (const std::uint32_t f : firstBad) {
        if (f == faceNum) continue;
        std::vector<std::uint32_t> buffer(perElem);
        std::uint32_t count = 0;
        faces.GetElemNodes(f, count, buffer.data());
        for (std::uint32_t m = 0; m < nodesPerFace; ++m) {
            CheckNodeNumber(buffer[m], nodeNum, "Face", std::uint64_t{f} + 1);
        }
    }
    return indices;
}

}  // namespace

CDrawerFace::CDrawerFace(std::uint32_t posVarId, std::uint32_t dispVarId,
                         const field::CNodeAry& nodeAry, const field::CElemAry& elemAry)
    : vertices(MakeNodeVertices(CNodeCoords(nodeAry, posVarId, &dispVarId)))
{
    const std::uint32_t nodeNum = vertices.vertexCount;
    switch (elemAry.GetElemType()) {
    case ElemType::TRI:
    case ElemType::QUAD:
        nodesPerFace = elemAry.GetElemType() == ElemType::TRI ? 3 : 4;
        indices = CollectFaces(elemAry, nodesPerFace, nodeNum);
        faceNum = elemAry.GetElemNum();
        break;
    case ElemType::TET:
    case ElemType::HEX: {
        // the outer faces; the boundary array goes when this block ends
        std::unique_ptr<field::CElemAry> boundary = elemAry.MakeBoundary();
        nodesPerFace = boundary->GetElemType() == ElemType::TRI ? 3 : 4;
        indices = CollectFaces(*boundary, nodesPerFace, nodeNum);
        faceNum = boundary->GetElemNum();
        break;
    }
    default: break;
    }
    // a face on a node whose position is not a finite number is left out
    if (vertices.nonFinite > 0 && nodesPerFace > 0) {
        DropFacesOnNonFinite(vertices, nodesPerFace, indices, faceNum);
    }
}

CDrawerFace::CDrawerFace(CVertexArray verticesIn, std::vector<std::uint32_t> indicesIn,
                         std::uint32_t faceNumIn, std::uint32_t nodesPerFaceIn)
    : faceNum(faceNumIn), nodesPerFace(nodesPerFaceIn), indices(std::move(indicesIn)),
      vertices(std::move(verticesIn))
{
}

std::unique_ptr<CDrawerFace> CDrawerFace::CompactCopy() const
{
    constexpr std::uint32_t kUnused = ~std::uint32_t{0};
    std::vector<std::uint32_t> renumbered(vertices.vertexCount, kUnused);
    std::vector<std::uint32_t> compactIndices(indices.size());
    std::uint32_t used = 0;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        std::uint32_t& number = renumbered[indices[k]];
        if (number == kUnused) number = used++;
        compactIndices[k] = number;
    }
    CVertexArray compact(vertices.dim, used);
    compact.origin = vertices.origin;  // the faces' vertices are all finite
    const auto dim = static_cast<std::size_t>(vertices.dim);
    for (std::uint32_t v = 0; v < vertices.vertexCount; ++v) {
        if (renumbered[v] == kUnused) continue;
        for (std::size_t c = 0; c < dim; ++c) {
            compact.coords[renumbered[v] * dim + c] = vertices.coords[v * dim + c];
        }
    }
    auto copy = std::unique_ptr<CDrawerFace>(
        new CDrawerFace(std::move(compact), std::move(compactIndices), faceNum, nodesPerFace));
    // a flat colouring has its own vertices already
    if (flat) {
        copy->coloured = true;
        copy->flat = true;
        copy->colourMap = colourMap;
        copy->valuedFaceNum = valuedFaceNum;
        copy->flatVertices = CVertexArray(flatVertices.dim, flatVertices.vertexCount);
        copy->flatVertices.origin = flatVertices.origin;
        std::copy(flatVertices.coords.begin(), flatVertices.coords.end(),
                  copy->flatVertices.coords.begin());
        copy->flatTexCoords = flatTexCoords;
        return copy;
    }
    // the colouring too, through the same renumbering
    if (coloured) {
        copy->coloured = true;
        copy->colourMap = colourMap;
        copy->valuedFaceNum = valuedFaceNum;
        copy->texCoords.assign(used, 0.0f);
        for (std::uint32_t v = 0; v < vertices.vertexCount && v < texCoords.size(); ++v) {
            if (renumbered[v] != kUnused) copy->texCoords[renumbered[v]] = texCoords[v];
        }
        copy->colourOrder.reserve(colourOrder.size());
        for (const std::uint32_t node : colourOrder) copy->colourOrder.push_back(renumbered[node]);
    }
    return copy;
}

void CDrawerFace::MoveOrigin(const std::array<double, 3>& origin)
{
    vertices.MoveOrigin(origin);
    if (flat) flatVertices.MoveOrigin(origin);
}

void CDrawerFace::GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                             double& sizeZ, double& centerX, double& centerY, double& centerZ) const
{
    vertices.GetExtents(rotation, sizeX, sizeY, sizeZ, centerX, centerY, centerZ);
}

namespace {

// The texture coordinate of a finite value in the range low to high.
class CTexCoordOf {
public:
    CTexCoordOf(double low, double high) : halfLow(0.5 * low), halfSpan(0.5 * high - halfLow) {}

    float operator()(double value) const
    {
        // Texture coordinates far beyond the range show only the end colour,
        // but would lose the rasteriser its precision: they are held to
        // where the colour change along a face is less than a pixel for
        // faces of up to ten thousand pixels.
        constexpr double kFarBeyond = 1e4;
        // A value on the boundary of two entries takes the upper one, as
        // ColourMapEntry says. The rasteriser's interpolation may round such
        // a value either way, and round it differently in another context (a
        // window, an offscreen buffer): regular meshes with round values put
        // many pixels on boundaries. A thousandth of an entry upwards keeps
        // them clear of the rounding, far below anything the eye could see.
        constexpr double kUpToTheEntry = 1.0 / (1024.0 * kColourMapSize);
        return static_cast<float>(std::clamp((0.5 * value - halfLow) / halfSpan + kUpToTheEntry,
                                             -kFarBeyond, 1.0 + kFarBeyond));
    }

private:
    // in halves, so that a range across most of the doubles keeps a finite span
    double halfLow;
    double halfSpan;
};

}  // namespace

void CDrawerFace::SetColouring(const std::vector<double>& nodeValues, double low, double high,
                               ColourMap map)
{
    const CTexCoordOf texCoordOf(low, high);
    const std::size_t vertexNum = vertices.vertexCount;
    texCoords.assign(vertexNum, 0.0f);
    std::vector<std::uint8_t> hasValue(vertexNum, 0);
    for (std::size_t i = 0; i < vertexNum && i < nodeValues.size(); ++i) {
        const double value = nodeValues[i];
        if (!std::isfinite(value)) continue;
        hasValue[i] = 1;
        texCoords[i] = texCoordOf(value);
    }

    // the faces with a value at every node first, in their order, then the rest
    const auto valued = [&](std::size_t f) {
        for (std::uint32_t m = 0; m < nodesPerFace; ++m) {
            if (!hasValue[indices[f * nodesPerFace + m]]) return false;
        }
        return true;
    };
    std::uint32_t valuedNum = 0;
    for (std::size_t f = 0; f < faceNum; ++f) valuedNum += valued(f) ? 1 : 0;
    colourOrder.clear();
    if (valuedNum < faceNum) {
        colourOrder.resize(indices.size());
        std::size_t front = 0;
        std::size_t back = std::size_t{valuedNum} * nodesPerFace;
        for (std::size_t f = 0; f < faceNum; ++f) {
            std::size_t& at = valued(f) ? front : back;
            std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(f * nodesPerFace),
                        nodesPerFace, colourOrder.begin() + static_cast<std::ptrdiff_t>(at));
            at += nodesPerFace;
        }
    }
    valuedFaceNum = valuedNum;
    colourMap = map;
    coloured = true;
}

void CDrawerFace::SetFlatColouring(const std::vector<double>& faceValues, double low,
                                   double high, ColourMap map)
{
    ClearColouring();
    const CTexCoordOf texCoordOf(low, high);
    const auto dim = static_cast<std::size_t>(vertices.dim);
    const auto valued = [&](std::size_t f) {
        return f < faceValues.size() && std::isfinite(faceValues[f]);
    };
    std::uint32_t valuedNum = 0;
    for (std::size_t f = 0; f < faceNum; ++f) valuedNum += valued(f) ? 1 : 0;
    flatVertices = CVertexArray(vertices.dim, faceNum * nodesPerFace);
    flatVertices.origin = vertices.origin;
    flatTexCoords.assign(std::size_t{faceNum} * nodesPerFace, 0.0f);
    std::size_t front = 0;
    std::size_t back = std::size_t{valuedNum} * nodesPerFace;
    for (std::size_t f = 0; f < faceNum; ++f) {
        const bool has = valued(f);
        std::size_t& at = has ? front : back;
        const float t = has ? texCoordOf(faceValues[f]) : 0.0f;
        for (std::uint32_t m = 0; m < nodesPerFace; ++m, ++at) {
            const std::uint32_t v = indices[f * nodesPerFace + m];
            std::copy_n(vertices.coords.data() + v * dim, dim, flatVertices.coords.data() + at * dim);
            flatTexCoords[at] = t;
        }
    }
    valuedFaceNum = valuedNum;
    colourMap = map;
    coloured = true;
    flat = true;
}

void CDrawerFace::ClearColouring()
{
    coloured = false;
    texCoords = {};
    colourOrder = {};
    valuedFaceNum = 0;
    flat = false;
    flatVertices = CVertexArray(vertices.dim, 0);
    flatTexCoords = {};
}
