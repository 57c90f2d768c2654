// The lit copy of a surface: its vertices split where faces meet at a
// crease, its normals the mean of the faces joined at a vertex, each turned
// to its own face's side.
#include "draw/surface_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "draw/drawer_face.h"
#include "draw/node_coords.h"
#include "model_builders.h"

namespace {

using testsupport::MakeElems;
using testsupport::MakePosDisp;

// The normal of lit vertex k.
std::array<double, 3> NormalOf(const CDrawerFace& lit, std::uint32_t k)
{
    const std::vector<float>& n = lit.Normals();
    return {n[3 * k], n[3 * k + 1], n[3 * k + 2]};
}

void ExpectNormal(const std::array<double, 3>& expected, const std::array<double, 3>& found,
                  const std::string& where)
{
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(expected[a], found[a], 1e-6) << where << " axis " << a;
}

// A cube's corners each meet three faces at right angles: three vertices
// each, every one with its face's outward normal.
TEST(LitCopy, CubeSplitsEveryCornerThreeWays)
{
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                      0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    auto nodes = MakePosDisp(3, cube, 3, std::vector<double>(24, 0.0));
    auto hex = MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    const CDrawerFace flat(1, 2, *nodes, *hex);
    const std::unique_ptr<CDrawerFace> lit = flat.LitCopy(30.0);
    ASSERT_TRUE(lit->IsLit());
    ASSERT_EQ(24u, lit->Vertices().vertexCount);
    ASSERT_EQ(6u, lit->FaceNum());
    const std::vector<std::uint32_t>& faces = lit->Indices();
    for (std::uint32_t f = 0; f < 6; ++f) {
        // the face's outward normal from its corners' coordinates
        const std::array<double, 3> n = FaceNormal(lit->Vertices(), faces.data() + 4 * f, 4);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t v = faces[4 * f + k];
            ExpectNormal(n, NormalOf(*lit, v), "face " + std::to_string(f));
            // the vertex stands where its node is
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(cube[3 * lit->NodeOf(v) + a], lit->Vertices().coords[3 * v + a]);
            }
        }
        // outward: away from the cube's centre
        const std::uint32_t v = faces[4 * f];
        double outward = 0.0;
        for (int a = 0; a < 3; ++a) outward += n[a] * (lit->Vertices().coords[3 * v + a] - 0.5);
        EXPECT_GT(outward, 0.0) << f;
    }
}

// A flat patch shares every vertex; a fold of less than the feature angle
// keeps them shared with the mean normal, one of more splits them.
TEST(LitCopy, SplitOnlyWhereFacesMeetAtMoreThanTheFeatureAngle)
{
    // two quads along the y axis, the second turned up about it by angle
    for (const double degrees : {0.0, 29.0, 31.0, 90.0}) {
        SCOPED_TRACE(degrees);
        const double t = degrees * std::numbers::pi / 180.0;
        const std::vector<double> pos = {0,
                                         0,
                                         0,
                                         1,
                                         0,
                                         0,
                                         1,
                                         1,
                                         0,
                                         0,
                                         1,
                                         0,
                                         1 + std::cos(t),
                                         0,
                                         std::sin(t),
                                         1 + std::cos(t),
                                         1,
                                         std::sin(t)};
        auto nodes = MakePosDisp(3, pos, 3, std::vector<double>(18, 0.0));
        auto quads = MakeElems("QUAD", 4, {0, 1, 2, 3, 1, 4, 5, 2});
        const CDrawerFace flat(1, 2, *nodes, *quads);
        const std::unique_ptr<CDrawerFace> lit = flat.LitCopy(30.0);
        const bool split = degrees > 30.0;
        ASSERT_EQ(split ? 8u : 6u, lit->Vertices().vertexCount);
        const std::array<double, 3> first{0, 0, 1};
        const std::array<double, 3> second{-std::sin(t), 0, std::cos(t)};
        const std::array<double, 3> mean{-std::sin(t / 2), 0, std::cos(t / 2)};
        const std::vector<std::uint32_t>& faces = lit->Indices();
        // nodes 1 and 2 lie on the fold
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t v = faces[k];
            const std::uint32_t node = lit->NodeOf(v);
            const bool onFold = node == 1 || node == 2;
            const std::array<double, 3>& own = k < 4 ? first : second;
            ExpectNormal(onFold && !split ? mean : own, NormalOf(*lit, v),
                         "corner " + std::to_string(k));
        }
    }
}

// Two triangles of one plane walked the same way round their common side
// disagree: each keeps the normal of its own walk, so that both sides are
// lit alike, and the shared nodes get a vertex for each.
TEST(LitCopy, FacesThatDisagreeKeepTheirOwnSide)
{
    auto nodes = MakePosDisp(2, {0, 0, 1, 0, 0, 1, 1, 1}, 2, std::vector<double>(8, 0.0));
    // element 0 walks 1 -> 2, element 1 walks 1 -> 2 too
    auto tris = MakeElems("TRI", 3, {0, 1, 2, 1, 2, 3});
    const CDrawerFace flat(1, 2, *nodes, *tris);
    const std::unique_ptr<CDrawerFace> lit = flat.LitCopy(30.0);
    ASSERT_EQ(6u, lit->Vertices().vertexCount);
    const std::vector<std::uint32_t>& faces = lit->Indices();
    for (std::uint32_t k = 0; k < 6; ++k) {
        ExpectNormal(k < 3 ? std::array<double, 3>{0, 0, 1} : std::array<double, 3>{0, 0, -1},
                     NormalOf(*lit, faces[k]), "corner " + std::to_string(k));
    }
}

// A ring of faces round an axis at 20 degrees from each other, as a
// cylinder is meshed: no vertex splits, and each normal points away from
// the axis through its node, as the smooth surface's does.
TEST(LitCopy, CurvedSurfaceIsSmooth)
{
    constexpr int kSides = 18;
    std::vector<double> pos;
    for (int k = 0; k < kSides; ++k) {
        const double a = 2 * std::numbers::pi * k / kSides;
        for (const double z : {0.0, 1.0}) pos.insert(pos.end(), {std::cos(a), std::sin(a), z});
    }
    std::vector<std::uint32_t> conn;
    for (std::uint32_t k = 0; k < kSides; ++k) {
        const std::uint32_t j = (k + 1) % kSides;
        conn.insert(conn.end(), {2 * k, 2 * j, 2 * j + 1, 2 * k + 1});
    }
    auto nodes = MakePosDisp(3, pos, 3, std::vector<double>(pos.size(), 0.0));
    auto quads = MakeElems("QUAD", 4, conn);
    const std::unique_ptr<CDrawerFace> lit = CDrawerFace(1, 2, *nodes, *quads).LitCopy(30.0);
    ASSERT_EQ(2u * kSides, lit->Vertices().vertexCount);
    for (std::uint32_t v = 0; v < lit->Vertices().vertexCount; ++v) {
        const std::uint32_t node = lit->NodeOf(v);
        const std::array<double, 3> radial{pos[3 * node], pos[3 * node + 1], 0.0};
        ExpectNormal(radial, NormalOf(*lit, v), "vertex " + std::to_string(v));
    }
}

// Colouring comes along to the split vertices: each takes its node's
// texture coordinate, and a face without values still goes last.
TEST(LitCopy, ColouringFollowsTheNodes)
{
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                      0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    auto nodes = MakePosDisp(3, cube, 3, std::vector<double>(24, 0.0));
    auto hex = MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    CDrawerFace flat(1, 2, *nodes, *hex);
    const double kNaN = std::nan("");
    flat.SetColouring({0, 1, 2, 3, 4, 5, 6, kNaN}, 0.0, 7.0, ColourMap::Viridis);
    const std::unique_ptr<CDrawerFace> lit = flat.LitCopy(30.0);
    ASSERT_TRUE(lit->IsColoured());
    for (std::uint32_t v = 0; v < lit->Vertices().vertexCount; ++v) {
        EXPECT_EQ(flat.TexCoords()[lit->NodeOf(v)], lit->TexCoords()[v]) << v;
    }
    // node 7 lies on three faces
    EXPECT_EQ(3u, lit->ValuedFaceNum());
    const std::vector<std::uint32_t>& order = lit->ColouredFaces();
    for (std::uint32_t k = 0; k < 12; ++k) EXPECT_NE(7u, lit->NodeOf(order[k])) << k;
}

// Faces of several arrays in one drawer: a set each, in the arrays' order,
// on one vertex per node; the lit copy smooths across the arrays' common
// sides as across any other.
TEST(FaceSets, OneSetPerArrayOnTheSameVertices)
{
    // a flat strip: a QUAD on 0, 1, 4, 3 and two TRIs on 1, 2, 5 and 1, 5, 4
    const std::vector<double> pos = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
    auto nodes = MakePosDisp(2, pos, 2, std::vector<double>(12, 0.0));
    auto quad = MakeElems("QUAD", 4, {0, 1, 4, 3});
    auto tris = MakeElems("TRI", 3, {1, 2, 5, 1, 5, 4});
    auto lines = MakeElems("LINE", 2, {0, 1});
    const CNodeCoords coords(*nodes, 1, nullptr);
    const CDrawerFace drawer(coords, {quad.get(), lines.get(), tris.get()});
    ASSERT_EQ(2u, drawer.Sets().size());
    EXPECT_EQ(4u, drawer.Sets()[0].nodesPerFace);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 4, 3}), drawer.Sets()[0].indices);
    EXPECT_EQ(3u, drawer.Sets()[1].nodesPerFace);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 5, 1, 5, 4}), drawer.Sets()[1].indices);
    EXPECT_EQ(3u, drawer.FaceNum());
    EXPECT_EQ(6u, drawer.Vertices().vertexCount);
    const std::unique_ptr<CDrawerFace> lit = drawer.LitCopy(30.0);
    EXPECT_EQ(6u, lit->Vertices().vertexCount);
    const std::unique_ptr<CDrawerFace> compact = drawer.CompactCopy();
    EXPECT_EQ(2u, compact->Sets().size());
    EXPECT_EQ(6u, compact->Vertices().vertexCount);
}

}  // namespace

namespace {

// Only the closed surface of a volume that faces outwards is drawn without
// its back faces: not one turned inside out, nor an open one, nor a
// surface array's.
TEST(CullClosedSets, OnlyClosedOutwardVolumes)
{
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                      0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    auto nodes = MakePosDisp(3, cube, 3, std::vector<double>(24, 0.0));
    struct Row {
        const char* name;
        const char* type;
        std::vector<std::uint32_t> conn;
        bool volume;
        bool culled;
    };
    const Row rows[] = {
        {"Hex", "HEX", {0, 1, 2, 3, 4, 5, 6, 7}, true, true},
        // the bottom and top swapped: every face walked inwards
        {"InsideOut", "HEX", {4, 5, 6, 7, 0, 1, 2, 3}, true, false},
        // five sides of the box as QUADs: open
        {"OpenBox",
         "QUAD",
         {0, 3, 2, 1, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7},
         true,
         false},
        // a closed box of QUADs that is a surface array's
        {"SurfaceArray",
         "QUAD",
         {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7},
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto elems = MakeElems(row.type, std::string(row.type) == "HEX" ? 8 : 4, row.conn);
        CDrawerFace drawer(1, 2, *nodes, *elems);
        EXPECT_EQ(row.culled ? 1u : 0u, drawer.CullClosedSets({row.volume}));
        EXPECT_EQ(row.culled, drawer.Sets()[0].cullBack);
    }
}

}  // namespace

namespace {

// A flat colouring colours one set's faces, each from vertices of its own;
// the copies, lit and compact, keep it, the lit one with the normal of
// every corner.
TEST(FaceSets, FlatColouringOfOneSetComesAlong)
{
    const std::vector<double> pos = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
    auto nodes = MakePosDisp(2, pos, 2, std::vector<double>(12, 0.0));
    auto quad = MakeElems("QUAD", 4, {0, 1, 4, 3});
    auto tris = MakeElems("TRI", 3, {1, 2, 5, 1, 5, 4});
    const CNodeCoords coords(*nodes, 1, nullptr);
    CDrawerFace drawer(coords, {quad.get(), tris.get()});
    const double kNaN = std::nan("");
    drawer.SetFlatColouring({2.0, kNaN}, 0.0, 4.0, ColourMap::Gray, 1);
    ASSERT_TRUE(drawer.IsFlat());
    EXPECT_EQ(1u, drawer.FlatSet());
    const std::unique_ptr<CDrawerFace> lit = drawer.LitCopy(30.0);
    ASSERT_TRUE(lit->IsFlat());
    EXPECT_EQ(1u, lit->FlatSet());
    EXPECT_TRUE(lit->IsLit());
    const std::unique_ptr<CDrawerFace> compact = lit->CompactCopy();
    EXPECT_TRUE(compact->IsFlat());
    EXPECT_TRUE(compact->IsLit());
    drawer.SetColouring({0, 1, 2, 3, 4, 5}, 0.0, 5.0, ColourMap::Gray);
    EXPECT_FALSE(drawer.IsFlat());
    EXPECT_TRUE(drawer.IsColoured());
}

}  // namespace
