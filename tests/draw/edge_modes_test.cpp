// The edges of each mode: every edge, the outer faces' edges, the feature
// edges of the shape as given, none.
#include "draw/edge_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "grid/mesh_grid.h"
#include "model_builders.h"

namespace {

using testsupport::MakeElems;
using testsupport::MakePosDisp;

using EdgeSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

EdgeSet AsSet(const DrawnEdges& edges)
{
    EXPECT_EQ(edges.edgeNum, edges.pairs.size());
    EdgeSet set;
    for (const NodePair& e : edges.pairs) {
        const auto edge = std::minmax(e.first, e.second);
        EXPECT_TRUE(set.insert(edge).second) << "twice: " << e.first << ", " << e.second;
    }
    return set;
}

TEST(EdgeModes, NamesReadBack)
{
    for (const EdgeMode mode :
         {EdgeMode::Mesh, EdgeMode::Surface, EdgeMode::Feature, EdgeMode::None}) {
        EdgeMode read = EdgeMode::None;
        ASSERT_TRUE(ParseEdgeMode(EdgeModeName(mode), read));
        EXPECT_EQ(mode, read);
    }
    EdgeMode read = EdgeMode::Mesh;
    EXPECT_FALSE(ParseEdgeMode("thin", read));
    EXPECT_FALSE(ParseEdgeMode("Mesh", read));
    EXPECT_FALSE(ParseEdgeMode("", read));
    EXPECT_EQ(EdgeMode::Surface, NextEdgeMode(EdgeMode::Mesh));
    EXPECT_EQ(EdgeMode::Mesh, NextEdgeMode(EdgeMode::None));
}

// A grid of n^3 cubes: its edges, those on its six sides, and those along
// the twelve edges of the block, each counted here from the grid's nodes.
TEST(EdgeModes, HexGridByMode)
{
    constexpr std::uint32_t n = 3;
    const grid::StructuredMesh mesh = grid::MakeHexGrid(n, n, n);
    const std::unique_ptr<field::CElemAry_UNS> hex = grid::MakeElemAry(mesh);
    auto nodes = MakePosDisp(3, mesh.positions, 3, std::vector<double>(mesh.positions.size(), 0.0));
    const CNodeCoords coords(*nodes, 1, nullptr);
    // a node's place in the block, 0 to n along each axis
    const auto place = [&](std::uint32_t node) {
        std::array<int, 3> p{};
        for (int a = 0; a < 3; ++a)
            p[a] = static_cast<int>(std::lround(mesh.positions[3 * node + a]));
        return p;
    };
    const auto onBoundary = [&](int v) { return v == 0 || v == static_cast<int>(n); };
    EdgeSet all;
    EdgeSet surface;
    EdgeSet feature;
    for (const NodePair& e : MakeDrawnEdges(*hex).pairs) {
        const auto edge = std::minmax(e.first, e.second);
        all.insert(edge);
        const std::array<int, 3> p = place(e.first);
        const std::array<int, 3> q = place(e.second);
        // the axis the edge runs along, and how many of the other two lie
        // on the block's sides
        int sides = 0;
        for (int a = 0; a < 3; ++a) {
            if (p[a] == q[a] && onBoundary(p[a])) ++sides;
        }
        if (sides >= 1) surface.insert(edge);
        if (sides == 2) feature.insert(edge);
    }
    EXPECT_EQ(3u * n * (n + 1) * (n + 1), all.size());
    EXPECT_EQ(12u * n, feature.size());
    EXPECT_EQ(all, AsSet(MakeModeEdges(*hex, EdgeMode::Mesh, coords)));
    EXPECT_EQ(surface, AsSet(MakeModeEdges(*hex, EdgeMode::Surface, coords)));
    EXPECT_EQ(feature, AsSet(MakeModeEdges(*hex, EdgeMode::Feature, coords)));
    EXPECT_EQ(0u, MakeModeEdges(*hex, EdgeMode::None, coords).edgeNum);
}

// Two quadrilaterals hinged along the y axis, the second turned up by an
// angle: the hinge is a feature edge above 30 degrees, and the six sides
// of one face alone always are.
TEST(EdgeModes, FeatureEdgesAtTheAngleOfTheShapeGiven)
{
    for (const double degrees : {0.0, 29.0, 31.0, 120.0}) {
        SCOPED_TRACE(degrees);
        const double t = degrees * std::numbers::pi / 180.0;
        // at rest flat; the displacement turns the second face up
        const std::vector<double> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
        std::vector<double> disp(18, 0.0);
        for (const int node : {4, 5}) {
            disp[3 * node] = std::cos(t) - 1.0;
            disp[3 * node + 2] = std::sin(t);
        }
        auto nodes = MakePosDisp(3, pos, 3, disp);
        auto quads = MakeElems("QUAD", 4, {0, 1, 2, 3, 1, 4, 5, 2});
        const std::uint32_t dispId = 2;
        const CNodeCoords displaced(*nodes, 1, &dispId);
        const CNodeCoords rest(*nodes, 1, nullptr);
        EdgeSet outline{{0, 1}, {1, 4}, {4, 5}, {2, 5}, {2, 3}, {0, 3}};
        EXPECT_EQ(outline, AsSet(MakeModeEdges(*quads, EdgeMode::Feature, rest)));
        if (degrees > 30.0) outline.insert({1, 2});
        EXPECT_EQ(outline, AsSet(MakeModeEdges(*quads, EdgeMode::Feature, displaced)));
        // a surface mesh's surface edges are all its edges
        EXPECT_EQ(7u, AsSet(MakeModeEdges(*quads, EdgeMode::Surface, displaced)).size());
    }
}

// Faces walked the same way round their common side still meet flat, and
// a side of three faces is a feature edge, as ParaView's non-manifold edges.
TEST(EdgeModes, FeatureEdgesOfMisturnedAndBranchingFaces)
{
    auto flat = MakePosDisp(2, {0, 0, 1, 0, 0, 1, 1, 1}, 2, std::vector<double>(8, 0.0));
    auto tris = MakeElems("TRI", 3, {0, 1, 2, 1, 2, 3});
    const CNodeCoords flatCoords(*flat, 1, nullptr);
    EXPECT_EQ((EdgeSet{{0, 1}, {0, 2}, {1, 3}, {2, 3}}),
              AsSet(MakeModeEdges(*tris, EdgeMode::Feature, flatCoords)));

    // three triangles on the side 0-1, fanned about it
    auto fan = MakePosDisp(3, {0, 0, 0, 1, 0, 0, 0.5, 1, 0, 0.5, -1, 0.1, 0.5, 0, 1}, 3,
                           std::vector<double>(15, 0.0));
    auto three = MakeElems("TRI", 3, {0, 1, 2, 1, 0, 3, 0, 1, 4});
    const CNodeCoords fanCoords(*fan, 1, nullptr);
    const EdgeSet features = AsSet(MakeModeEdges(*three, EdgeMode::Feature, fanCoords));
    EXPECT_EQ(1u, features.count({0, 1}));
    EXPECT_EQ(7u, features.size());
}

}  // namespace
