#include "draw/edge_modes.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "draw/surface_normals.h"
#include "topology/face_sides.h"

namespace {

constexpr std::array<const char*, kEdgeModeCount> kModeNames = {"mesh", "surface", "feature",
                                                                "none"};

// The unit normal of each face at the coordinates of coords, (0, 0, 0) for
// a face without area.
std::vector<std::array<double, 3>> FaceNormals(const field::topology::OwnedElemTable& faces,
                                               const CNodeCoords& coords)
{
    std::vector<std::array<double, 3>> normals(faces.ElemNum());
    std::array<std::array<double, 3>, 4> corners{};
    for (std::uint32_t f = 0; f < faces.ElemNum(); ++f) {
        for (std::uint32_t k = 0; k < faces.perElem; ++k) {
            corners[k] = {0.0, 0.0, 0.0};
            coords.Write(faces.conn[std::size_t{f} * faces.perElem + k], corners[k].data());
        }
        normals[f] = PolygonNormal(corners.data(), faces.perElem);
    }
    return normals;
}

}  // namespace

bool ParseEdgeMode(std::string_view text, EdgeMode& mode)
{
    for (int k = 0; k < kEdgeModeCount; ++k) {
        if (text == kModeNames[static_cast<std::size_t>(k)]) {
            mode = static_cast<EdgeMode>(k);
            return true;
        }
    }
    return false;
}

const char* EdgeModeName(EdgeMode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }

EdgeMode NextEdgeMode(EdgeMode mode)
{
    return static_cast<EdgeMode>((static_cast<int>(mode) + 1) % kEdgeModeCount);
}

field::topology::OwnedElemTable MakeOuterFaces(const field::CElemAry& elemAry,
                                               std::uint32_t nodeNum)
{
    field::topology::OwnedElemTable faces;
    const ElemType type = elemAry.GetElemType();
    std::unique_ptr<field::CElemAry> boundary;
    const field::CElemAry* from = &elemAry;
    if (type == ElemType::TET || type == ElemType::HEX) {
        boundary = elemAry.MakeBoundary();
        from = boundary.get();
    } else if (type != ElemType::TRI && type != ElemType::QUAD) {
        return faces;
    }
    faces.type = from->GetElemType() == ElemType::TRI ? ElemType::TRI : ElemType::QUAD;
    faces.perElem = faces.type == ElemType::TRI ? 3 : 4;
    const std::uint32_t faceNum = from->GetElemNum();
    const std::uint32_t perElem = from->GetNodesPerElem();
    if (faceNum == 0 || perElem < faces.perElem) return faces;
    faces.conn.resize(std::size_t{faceNum} * faces.perElem);
    std::vector<std::uint32_t> buffer(perElem);
    for (std::uint32_t f = 0; f < faceNum; ++f) {
        std::uint32_t count = 0;
        from->GetElemNodes(f, count, buffer.data());
        for (std::uint32_t m = 0; m < faces.perElem; ++m) {
            CheckNodeNumber(buffer[m], nodeNum, "Face", std::uint64_t{f} + 1);
            faces.conn[std::size_t{f} * faces.perElem + m] = buffer[m];
        }
    }
    return faces;
}

DrawnEdges MakeModeEdges(const field::CElemAry& elemAry, EdgeMode mode, const CNodeCoords& coords,
                         const field::topology::OwnedElemTable* outerFaces)
{
    const ElemType type = elemAry.GetElemType();
    const bool surfaceArray = type == ElemType::TRI || type == ElemType::QUAD;
    if (mode == EdgeMode::Mesh || (mode == EdgeMode::Surface && surfaceArray)) {
        return MakeDrawnEdges(elemAry);
    }
    DrawnEdges edges;
    if (mode == EdgeMode::None) return edges;
    field::topology::OwnedElemTable made;
    if (outerFaces == nullptr) made = MakeOuterFaces(elemAry, coords.NodeNum());
    const field::topology::OwnedElemTable& faces = outerFaces != nullptr ? *outerFaces : made;
    const field::topology::FaceSides sides = field::topology::MakeFaceSides(
        {faces.type, faces.perElem, faces.ElemNum(), faces.conn.data(), coords.NodeNum()});
    if (mode == EdgeMode::Surface) {
        edges.pairs = sides.sides;
    } else {
        const std::vector<std::array<double, 3>> normals = FaceNormals(faces, coords);
        const double cosFeature = std::cos(kFeatureDegrees * std::numbers::pi / 180.0);
        for (std::size_t s = 0; s < sides.sides.size(); ++s) {
            bool feature = sides.FaceNumAt(s) != 2;
            if (!feature) {
                // two faces that agree walk their common side in opposite directions
                const field::topology::SideFace& a = sides.faces[sides.faceStart[s]];
                const field::topology::SideFace& b = sides.faces[sides.faceStart[s] + 1];
                const std::array<double, 3>& na = normals[a.face];
                const std::array<double, 3>& nb = normals[b.face];
                double dot = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
                if (a.forward == b.forward) dot = -dot;
                // faces without area make no feature of their own
                const bool flat = (na[0] == 0.0 && na[1] == 0.0 && na[2] == 0.0) ||
                                  (nb[0] == 0.0 && nb[1] == 0.0 && nb[2] == 0.0);
                feature = !flat && dot < cosFeature;
            }
            if (feature) edges.pairs.push_back(sides.sides[s]);
        }
    }
    edges.edgeNum = static_cast<std::uint32_t>(edges.pairs.size());
    return edges;
}
