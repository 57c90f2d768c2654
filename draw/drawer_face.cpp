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
#include "draw/surface_normals.h"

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

// The face set of one array, on the node vertices: none for a type
// without faces.
void AddFaceSet(const field::CElemAry& elemAry, std::uint32_t nodeNum, std::vector<FaceSet>& sets)
{
    FaceSet set;
    switch (elemAry.GetElemType()) {
    case ElemType::TRI:
    case ElemType::QUAD:
        set.nodesPerFace = elemAry.GetElemType() == ElemType::TRI ? 3 : 4;
        set.indices = CollectFaces(elemAry, set.nodesPerFace, nodeNum);
        set.faceNum = elemAry.GetElemNum();
        break;
    case ElemType::TET:
    case ElemType::HEX: {
        // the outer faces; the boundary array goes when this block ends
        std::unique_ptr<field::CElemAry> boundary = elemAry.MakeBoundary();
        set.nodesPerFace = boundary->GetElemType() == ElemType::TRI ? 3 : 4;
        set.indices = CollectFaces(*boundary, set.nodesPerFace, nodeNum);
        set.faceNum = boundary->GetElemNum();
        break;
    }
    default: return;
    }
    sets.push_back(std::move(set));
}

// Puts the faces of set with a value at every vertex first, in their order,
// then the rest, into its colouring order.
void OrderValuedFirst(FaceSet& set, const std::vector<std::uint8_t>& hasValue)
{
    const std::uint32_t n = set.nodesPerFace;
    const auto valued = [&](std::size_t f) {
        for (std::uint32_t m = 0; m < n; ++m) {
            if (!hasValue[set.indices[f * n + m]]) return false;
        }
        return true;
    };
    std::uint32_t valuedNum = 0;
    for (std::size_t f = 0; f < set.faceNum; ++f) valuedNum += valued(f) ? 1 : 0;
    set.colourOrder.clear();
    if (valuedNum < set.faceNum) {
        set.colourOrder.resize(set.indices.size());
        std::size_t front = 0;
        std::size_t back = std::size_t{valuedNum} * n;
        for (std::size_t f = 0; f < set.faceNum; ++f) {
            std::size_t& at = valued(f) ? front : back;
            std::copy_n(set.indices.begin() + static_cast<std::ptrdiff_t>(f * n), n,
                        set.colourOrder.begin() + static_cast<std::ptrdiff_t>(at));
            at += n;
        }
    }
    set.valuedFaceNum = valuedNum;
}

const std::vector<std::uint32_t> kNoIndices;

}  // namespace

CDrawerFace::CDrawerFace(std::uint32_t posVarId, std::uint32_t dispVarId,
                         const field::CNodeAry& nodeAry, const field::CElemAry& elemAry)
    : CDrawerFace(CNodeCoords(nodeAry, posVarId, &dispVarId), {&elemAry})
{
}

CDrawerFace::CDrawerFace(const CNodeCoords& coords,
                         const std::vector<const field::CElemAry*>& arrays)
    : vertices(MakeNodeVertices(coords))
{
    const std::uint32_t nodeNum = vertices.vertexCount;
    for (const field::CElemAry* elemAry : arrays) AddFaceSet(*elemAry, nodeNum, sets);
    // a face on a node whose position is not a finite number is left out
    if (vertices.nonFinite > 0) {
        for (FaceSet& set : sets) {
            DropFacesOnNonFinite(vertices, set.nodesPerFace, set.indices, set.faceNum);
        }
    }
}

CDrawerFace::CDrawerFace(CVertexArray verticesIn, std::vector<FaceSet> setsIn)
    : sets(std::move(setsIn)), vertices(std::move(verticesIn))
{
}

std::uint32_t CDrawerFace::FaceNum() const
{
    std::uint32_t total = 0;
    for (const FaceSet& set : sets) total += set.faceNum;
    return total;
}

const std::vector<std::uint32_t>& CDrawerFace::Indices() const
{
    return sets.empty() ? kNoIndices : sets.front().indices;
}

const std::vector<std::uint32_t>& CDrawerFace::ColouredFaces() const
{
    return sets.empty() ? kNoIndices : sets.front().ColouredFaces();
}

std::unique_ptr<CDrawerFace> CDrawerFace::CopyOnto(const std::vector<std::uint32_t>& from,
                                                   std::vector<FaceSet> setsIn) const
{
    const auto used = static_cast<std::uint32_t>(from.size());
    CVertexArray copied(vertices.dim, used);
    copied.origin = vertices.origin;  // the faces' vertices are all finite
    copied.scaleExponent = vertices.scaleExponent;
    const auto dim = static_cast<std::size_t>(vertices.dim);
    for (std::uint32_t k = 0; k < used; ++k) {
        for (std::size_t c = 0; c < dim; ++c) {
            copied.coords[k * dim + c] = vertices.coords[from[k] * dim + c];
        }
    }
    auto copy = std::unique_ptr<CDrawerFace>(new CDrawerFace(std::move(copied), std::move(setsIn)));
    copy->vertexNodes.resize(used);
    for (std::uint32_t k = 0; k < used; ++k) copy->vertexNodes[k] = NodeOf(from[k]);
    // a flat colouring has its own vertices already, face corner by corner
    if (flat) {
        copy->coloured = true;
        copy->flat = true;
        copy->colourMap = colourMap;
        copy->flatSet = flatSet;
        copy->flatVertices = CVertexArray(flatVertices.dim, flatVertices.vertexCount);
        copy->flatVertices.origin = flatVertices.origin;
        copy->flatVertices.scaleExponent = flatVertices.scaleExponent;
        std::copy(flatVertices.coords.begin(), flatVertices.coords.end(),
                  copy->flatVertices.coords.begin());
        copy->flatTexCoords = flatTexCoords;
        copy->flatFaces = flatFaces;
        copy->flatValuedNum = flatValuedNum;
        return copy;
    }
    // the colouring too, through the same vertices
    if (coloured) {
        copy->coloured = true;
        copy->colourMap = colourMap;
        copy->texCoords.resize(used);
        copy->hasValue.resize(used);
        for (std::uint32_t k = 0; k < used; ++k) {
            copy->texCoords[k] = texCoords[from[k]];
            copy->hasValue[k] = hasValue[from[k]];
        }
        for (FaceSet& set : copy->sets) OrderValuedFirst(set, copy->hasValue);
    }
    return copy;
}

std::unique_ptr<CDrawerFace> CDrawerFace::CompactCopy() const
{
    std::vector<FaceSet> own;
    own.reserve(sets.size());
    for (const FaceSet& set : sets) {
        FaceSet& copy = own.emplace_back();
        copy.nodesPerFace = set.nodesPerFace;
        copy.faceNum = set.faceNum;
        copy.indices = set.indices;
    }
    return CompactCopyOf(std::move(own));
}

std::unique_ptr<CDrawerFace> CDrawerFace::CompactCopyOf(std::vector<FaceSet> given) const
{
    constexpr std::uint32_t kUnused = ~std::uint32_t{0};
    std::vector<std::uint32_t> renumbered(vertices.vertexCount, kUnused);
    std::vector<std::uint32_t> from;
    std::vector<FaceSet> compactSets;
    compactSets.reserve(given.size());
    for (FaceSet& set : given) {
        // faces on a vertex beyond this drawer's or not finite are left out
        std::uint32_t kept = 0;
        for (std::uint32_t f = 0; f < set.faceNum; ++f) {
            const std::uint32_t* face = set.indices.data() + std::size_t{f} * set.nodesPerFace;
            bool drawn = true;
            for (std::uint32_t m = 0; m < set.nodesPerFace; ++m) {
                drawn = drawn && face[m] < vertices.vertexCount && vertices.IsFinite(face[m]);
            }
            if (!drawn) continue;
            std::copy_n(face, set.nodesPerFace,
                        set.indices.data() + std::size_t{kept} * set.nodesPerFace);
            ++kept;
        }
        set.faceNum = kept;
        set.indices.resize(std::size_t{kept} * set.nodesPerFace);
        FaceSet& compact = compactSets.emplace_back();
        compact.nodesPerFace = set.nodesPerFace;
        compact.faceNum = set.faceNum;
        compact.indices.resize(set.indices.size());
        for (std::size_t k = 0; k < set.indices.size(); ++k) {
            std::uint32_t& number = renumbered[set.indices[k]];
            if (number == kUnused) {
                number = static_cast<std::uint32_t>(from.size());
                from.push_back(set.indices[k]);
            }
            compact.indices[k] = number;
        }
    }
    std::unique_ptr<CDrawerFace> copy = CopyOnto(from, std::move(compactSets));
    if (IsLit()) {
        copy->normals.resize(3 * from.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
            std::copy_n(normals.begin() + static_cast<std::ptrdiff_t>(3 * from[k]), 3,
                        copy->normals.begin() + static_cast<std::ptrdiff_t>(3 * k));
        }
        copy->flatNormals = flatNormals;
    }
    return copy;
}

std::unique_ptr<CDrawerFace> CDrawerFace::FromFaces(CVertexArray vertices,
                                                    std::vector<FaceSet> sets)
{
    for (FaceSet& set : sets) {
        set.faceNum = static_cast<std::uint32_t>(
            set.nodesPerFace > 0 ? set.indices.size() / set.nodesPerFace : 0);
        set.indices.resize(std::size_t{set.faceNum} * set.nodesPerFace);
        if (vertices.nonFinite > 0 && set.nodesPerFace > 0) {
            DropFacesOnNonFinite(vertices, set.nodesPerFace, set.indices, set.faceNum);
        }
    }
    return std::unique_ptr<CDrawerFace>(new CDrawerFace(std::move(vertices), std::move(sets)));
}

std::size_t CDrawerFace::CullClosedSets(const std::vector<bool>& volume)
{
    std::size_t marked = 0;
    for (std::size_t k = 0; k < sets.size() && k < volume.size(); ++k) {
        FaceSet& set = sets[k];
        set.cullBack = volume[k] && set.faceNum > 0 && EnclosesPositiveVolume(set, vertices);
        marked += set.cullBack ? 1 : 0;
    }
    return marked;
}

void CDrawerFace::MarkClosedSets(const std::vector<bool>& closed)
{
    for (std::size_t k = 0; k < sets.size() && k < closed.size(); ++k) {
        sets[k].cullBack = closed[k] && sets[k].faceNum > 0;
    }
}

std::unique_ptr<CDrawerFace> CDrawerFace::LitCopy(double featureDegrees) const
{
    SplitSurface split = SplitNormals(sets, vertices, featureDegrees);
    std::unique_ptr<CDrawerFace> copy = CopyOnto(split.from, std::move(split.sets));
    copy->normals = std::move(split.normals);
    // a flat colouring's corners take the normals of the lit vertices there
    if (copy->flat) copy->SetFlatNormals();
    return copy;
}

void CDrawerFace::SetFlatNormals()
{
    flatNormals.clear();
    if (!flat || !IsLit() || flatSet >= sets.size()) return;
    const FaceSet& set = sets[flatSet];
    const std::uint32_t n = set.nodesPerFace;
    flatNormals.reserve(3 * flatFaces.size() * n);
    for (const std::uint32_t f : flatFaces) {
        for (std::uint32_t m = 0; m < n; ++m) {
            const std::uint32_t v = set.indices[std::size_t{f} * n + m];
            flatNormals.insert(flatNormals.end(), normals.begin() + 3 * std::ptrdiff_t{v},
                               normals.begin() + 3 * std::ptrdiff_t{v} + 3);
        }
    }
}

void CDrawerFace::MoveOrigin(const std::array<double, 3>& origin)
{
    vertices.MoveOrigin(origin);
    if (flat) flatVertices.MoveOrigin(origin);
}

void CDrawerFace::Scale(int exponent)
{
    vertices.Scale(exponent);
    if (flat) flatVertices.Scale(exponent);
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
    ClearColouring();
    const CTexCoordOf texCoordOf(low, high);
    const std::size_t vertexNum = vertices.vertexCount;
    texCoords.assign(vertexNum, 0.0f);
    hasValue.assign(vertexNum, 0);
    for (std::size_t i = 0; i < vertexNum; ++i) {
        const std::uint32_t node = NodeOf(static_cast<std::uint32_t>(i));
        if (node >= nodeValues.size()) continue;
        const double value = nodeValues[node];
        if (!std::isfinite(value)) continue;
        hasValue[i] = 1;
        texCoords[i] = texCoordOf(value);
    }
    for (FaceSet& set : sets) OrderValuedFirst(set, hasValue);
    colourMap = map;
    coloured = true;
}

void CDrawerFace::SetFlatColouring(const std::vector<double>& faceValues, double low, double high,
                                   ColourMap map, std::size_t setIndex)
{
    ClearColouring();
    if (setIndex >= sets.size()) return;
    const FaceSet& set = sets[setIndex];
    const std::uint32_t n = set.nodesPerFace;
    const CTexCoordOf texCoordOf(low, high);
    const auto dim = static_cast<std::size_t>(vertices.dim);
    const auto valued = [&](std::size_t f) {
        return f < faceValues.size() && std::isfinite(faceValues[f]);
    };
    std::uint32_t valuedNum = 0;
    for (std::size_t f = 0; f < set.faceNum; ++f) valuedNum += valued(f) ? 1 : 0;
    flatVertices = CVertexArray(vertices.dim, set.faceNum * n);
    flatVertices.origin = vertices.origin;
    flatVertices.scaleExponent = vertices.scaleExponent;
    flatTexCoords.assign(std::size_t{set.faceNum} * n, 0.0f);
    flatFaces.assign(set.faceNum, 0);
    std::size_t front = 0;
    std::size_t back = valuedNum;
    for (std::uint32_t f = 0; f < set.faceNum; ++f) {
        const bool has = valued(f);
        const std::size_t slot = has ? front++ : back++;
        flatFaces[slot] = f;
        const float t = has ? texCoordOf(faceValues[f]) : 0.0f;
        for (std::uint32_t m = 0; m < n; ++m) {
            const std::uint32_t v = set.indices[std::size_t{f} * n + m];
            std::copy_n(vertices.coords.data() + v * dim, dim,
                        flatVertices.coords.data() + (slot * n + m) * dim);
            flatTexCoords[slot * n + m] = t;
        }
    }
    flatSet = setIndex;
    flatValuedNum = valuedNum;
    colourMap = map;
    coloured = true;
    flat = true;
    SetFlatNormals();
}

void CDrawerFace::ClearColouring()
{
    coloured = false;
    texCoords = {};
    hasValue = {};
    for (FaceSet& set : sets) {
        set.colourOrder = {};
        set.valuedFaceNum = 0;
    }
    flat = false;
    flatSet = 0;
    flatVertices = CVertexArray(vertices.dim, 0);
    flatTexCoords = {};
    flatNormals = {};
    flatFaces = {};
    flatValuedNum = 0;
}
