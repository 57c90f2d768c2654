#include "draw/surface_normals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "topology/face_sides.h"

namespace {

// A corner's neighbour along one of its two sides: the vertex at the other
// end, the corner, and whether the side leaves the corner (the face walks
// from the corner to it) or arrives.
struct SideEnd {
    std::uint32_t other;
    std::uint32_t corner;
    bool leaves;
};

// Groups of corners, each corner with its sign against its group's root
// (+1: its face turns the same way, -1: the other way).
class CSignedGroups {
public:
    explicit CSignedGroups(std::size_t count) : parent(count), flipped(count, 0)
    {
        for (std::size_t c = 0; c < count; ++c) parent[c] = static_cast<std::uint32_t>(c);
    }

    // The root of c, and in flip whether c turns against it.
    std::uint32_t Find(std::uint32_t c, bool& flip)
    {
        // up to the root, then every corner on the way hung onto it
        bool total = false;
        std::uint32_t root = c;
        while (parent[root] != root) {
            total = total != (flipped[root] != 0);
            root = parent[root];
        }
        bool rest = total;
        while (parent[c] != root && parent[c] != c) {
            const std::uint32_t up = parent[c];
            const bool own = flipped[c] != 0;
            parent[c] = root;
            flipped[c] = rest ? 1 : 0;
            rest = rest != own;
            c = up;
        }
        flip = total;
        return root;
    }

    // Joins the groups of a and b, b turned against a when against.
    void Join(std::uint32_t a, std::uint32_t b, bool against)
    {
        bool flipA = false;
        bool flipB = false;
        const std::uint32_t rootA = Find(a, flipA);
        const std::uint32_t rootB = Find(b, flipB);
        if (rootA == rootB) return;  // a ring that disagrees with itself stays as it is
        parent[rootB] = rootA;
        flipped[rootB] = (flipA != flipB) != against ? 1 : 0;
    }

private:
    std::vector<std::uint32_t> parent;
    std::vector<std::uint8_t> flipped;
};

}  // namespace

std::array<double, 3> PolygonNormal(const std::array<double, 3>* corners, std::uint32_t count)
{
    std::array<double, 3> n{0.0, 0.0, 0.0};
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::array<double, 3>& p = corners[k];
        const std::array<double, 3>& q = corners[(k + 1) % count];
        n[0] += (p[1] - q[1]) * (p[2] + q[2]);
        n[1] += (p[2] - q[2]) * (p[0] + q[0]);
        n[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0};
    return {n[0] / length, n[1] / length, n[2] / length};
}

std::array<double, 3> FaceNormal(const CVertexArray& vertices, const std::uint32_t* face,
                                 std::uint32_t count)
{
    const auto dim = static_cast<std::size_t>(vertices.dim);
    std::array<std::array<double, 3>, 4> corners{};
    for (std::uint32_t k = 0; k < count && k < corners.size(); ++k) {
        for (std::size_t c = 0; c < dim; ++c) {
            corners[k][c] = vertices.coords[std::size_t{face[k]} * dim + c];
        }
    }
    return PolygonNormal(corners.data(), std::min<std::uint32_t>(count, 4));
}

bool EnclosesPositiveVolume(const FaceSet& set, const CVertexArray& vertices)
{
    const std::uint32_t n = set.nodesPerFace;
    const ElemType type = n == 3 ? ElemType::TRI : ElemType::QUAD;
    const field::topology::FaceSides sides = field::topology::MakeFaceSides(
        {type, n, set.faceNum, set.indices.data(), vertices.vertexCount});
    for (std::size_t s = 0; s < sides.sides.size(); ++s) {
        if (sides.FaceNumAt(s) != 2) return false;
        if (sides.faces[sides.faceStart[s]].forward ==
            sides.faces[sides.faceStart[s] + 1].forward) {
            return false;
        }
    }
    // the divergence theorem: the faces' fans from their first corner, each
    // triangle's corners' triple product, sum to six times the volume
    const auto dim = static_cast<std::size_t>(vertices.dim);
    const auto point = [&](std::uint32_t v) {
        std::array<double, 3> p{0.0, 0.0, 0.0};
        for (std::size_t c = 0; c < dim; ++c) p[c] = vertices.coords[std::size_t{v} * dim + c];
        return p;
    };
    double volume = 0.0;
    for (std::uint32_t f = 0; f < set.faceNum; ++f) {
        const std::uint32_t* face = set.indices.data() + std::size_t{f} * n;
        const std::array<double, 3> a = point(face[0]);
        for (std::uint32_t k = 1; k + 1 < n; ++k) {
            const std::array<double, 3> b = point(face[k]);
            const std::array<double, 3> c = point(face[k + 1]);
            volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
        }
    }
    return volume > 0.0 && std::isfinite(volume);
}

SplitSurface SplitNormals(const std::vector<FaceSet>& sets, const CVertexArray& vertices,
                          double featureDegrees)
{
    const double cosFeature = std::cos(featureDegrees * std::numbers::pi / 180.0);

    // the corners: every vertex number of every face, set after set
    std::vector<std::uint32_t> cornerVertex;
    std::vector<std::uint32_t> cornerFace;  // a face number over all sets
    std::vector<std::uint32_t> cornerPrev;
    std::vector<std::uint32_t> cornerNext;
    std::vector<std::array<double, 3>> faceNormals;
    for (const FaceSet& set : sets) {
        const std::uint32_t n = set.nodesPerFace;
        for (std::uint32_t f = 0; f < set.faceNum; ++f) {
            const std::uint32_t* face = set.indices.data() + std::size_t{f} * n;
            const auto faceNumber = static_cast<std::uint32_t>(faceNormals.size());
            faceNormals.push_back(FaceNormal(vertices, face, n));
            for (std::uint32_t k = 0; k < n; ++k) {
                cornerVertex.push_back(face[k]);
                cornerFace.push_back(faceNumber);
                cornerPrev.push_back(face[(k + n - 1) % n]);
                cornerNext.push_back(face[(k + 1) % n]);
            }
        }
    }
    const std::size_t cornerNum = cornerVertex.size();

    // the corners at each vertex
    const std::uint32_t vertexNum = vertices.vertexCount;
    std::vector<std::uint32_t> start(std::size_t{vertexNum} + 1, 0);
    for (const std::uint32_t v : cornerVertex) ++start[v + 1];
    for (std::uint32_t v = 0; v < vertexNum; ++v) start[v + 1] += start[v];
    std::vector<std::uint32_t> at(cornerNum);
    {
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < cornerNum; ++c) {
            at[cursor[cornerVertex[c]]++] = static_cast<std::uint32_t>(c);
        }
    }

    // join, at each vertex, the corners whose faces share a side with no
    // third face on it and meet at a small angle
    CSignedGroups groups(cornerNum);
    std::vector<SideEnd> ends;
    for (std::uint32_t v = 0; v < vertexNum; ++v) {
        ends.clear();
        for (std::uint32_t p = start[v]; p < start[v + 1]; ++p) {
            const std::uint32_t c = at[p];
            if (cornerNext[c] != v) ends.push_back({cornerNext[c], c, true});
            if (cornerPrev[c] != v) ends.push_back({cornerPrev[c], c, false});
        }
        std::sort(ends.begin(), ends.end(), [](const SideEnd& a, const SideEnd& b) {
            return a.other != b.other ? a.other < b.other : a.corner < b.corner;
        });
        for (std::size_t i = 0; i < ends.size();) {
            std::size_t j = i + 1;
            while (j < ends.size() && ends[j].other == ends[i].other) ++j;
            if (j - i == 2 && ends[i].corner != ends[i + 1].corner) {
                const SideEnd& a = ends[i];
                const SideEnd& b = ends[i + 1];
                // two faces that agree walk their common side in opposite
                // directions
                const bool against = a.leaves == b.leaves;
                const std::array<double, 3>& na = faceNormals[cornerFace[a.corner]];
                const std::array<double, 3>& nb = faceNormals[cornerFace[b.corner]];
                double dot = na[0] * nb[0] + na[1] * nb[1] + na[2] * nb[2];
                if (against) dot = -dot;
                if (dot >= cosFeature) groups.Join(a.corner, b.corner, against);
            }
            i = j;
        }
    }

    // the groups' normals: their faces' unit normals, each turned to the root's side
    std::vector<std::array<double, 3>> sums(cornerNum, {0.0, 0.0, 0.0});
    std::vector<std::uint32_t> rootOf(cornerNum);
    std::vector<std::uint8_t> flipOf(cornerNum);
    for (std::size_t c = 0; c < cornerNum; ++c) {
        bool flip = false;
        const std::uint32_t root = groups.Find(static_cast<std::uint32_t>(c), flip);
        rootOf[c] = root;
        flipOf[c] = flip ? 1 : 0;
        const std::array<double, 3>& n = faceNormals[cornerFace[c]];
        const double sign = flip ? -1.0 : 1.0;
        for (int a = 0; a < 3; ++a) sums[root][a] += sign * n[a];
    }

    // one lit vertex per group and side, in the order of first use
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::vector<std::uint32_t> litOf(2 * cornerNum, kNone);
    SplitSurface split;
    split.sets.reserve(sets.size());
    std::size_t c = 0;
    for (const FaceSet& set : sets) {
        FaceSet& lit = split.sets.emplace_back();
        lit.nodesPerFace = set.nodesPerFace;
        lit.faceNum = set.faceNum;
        lit.indices.resize(set.indices.size());
        for (std::size_t k = 0; k < set.indices.size(); ++k, ++c) {
            std::uint32_t& number = litOf[2 * std::size_t{rootOf[c]} + flipOf[c]];
            if (number == kNone) {
                number = static_cast<std::uint32_t>(split.from.size());
                split.from.push_back(cornerVertex[c]);
                std::array<double, 3> n = sums[rootOf[c]];
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (length > 0.0 && std::isfinite(length)) {
                    for (double& x : n) x /= length;
                } else {
                    n = faceNormals[cornerFace[c]];
                    if (flipOf[c]) n = {-n[0], -n[1], -n[2]};
                }
                // turned to the side of this corner's own face
                const double sign = flipOf[c] ? -1.0 : 1.0;
                for (int a = 0; a < 3; ++a)
                    split.normals.push_back(static_cast<float>(sign * n[a]));
            }
            lit.indices[k] = number;
        }
    }
    return split;
}
