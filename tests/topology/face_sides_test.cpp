// The sides of surface faces, each once with the faces on it and their
// directions.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "grid/mesh_grid.h"
#include "model/elem_ary_uns.h"
#include "topology/face_sides.h"

namespace {

using field::topology::FaceSides;
using field::topology::MakeFaceSides;
using field::topology::SideFace;

// A side with its faces, as the cases write them.
struct Side {
    NodePair ends;
    std::vector<SideFace> faces;

    friend bool operator==(const Side&, const Side&) = default;
};

void PrintTo(const Side& side, std::ostream* os)
{
    *os << "(" << side.ends.first << ", " << side.ends.second << "):";
    for (const SideFace& f : side.faces) *os << " " << f.face << (f.forward ? "+" : "-");
}

std::vector<Side> Sides(const FaceSides& found)
{
    EXPECT_EQ(found.sides.size() + 1, found.faceStart.size());
    EXPECT_EQ(found.faces.size(), found.faceStart.back());
    std::vector<Side> sides;
    for (std::size_t s = 0; s < found.sides.size(); ++s) {
        Side side{found.sides[s], {}};
        for (std::uint32_t k = found.faceStart[s]; k < found.faceStart[s + 1]; ++k) {
            side.faces.push_back(found.faces[k]);
        }
        sides.push_back(side);
    }
    return sides;
}

struct SidesCase {
    std::string name;
    std::uint32_t perFace;
    std::vector<std::uint32_t> conn;
    std::vector<Side> sides;
};

void PrintTo(const SidesCase& row, std::ostream* os) { *os << row.name; }

const SidesCase kSidesCases[] = {
    // 2
    // |  .
    // 0--1
    {"OneTriangle",
     3,
     {0, 1, 2},
     {{{0, 1}, {{0, true}}}, {{0, 2}, {{0, false}}}, {{1, 2}, {{0, true}}}}},
    // 2--3     element 1 walks 2, 1, 3: the shared side 1-2 backwards
    // | .|
    // 0--1
    {"TwoTrianglesOneSide",
     3,
     {0, 1, 2, 2, 1, 3},
     {{{0, 1}, {{0, true}}},
      {{0, 2}, {{0, false}}},
      {{1, 2}, {{0, true}, {1, false}}},
      {{1, 3}, {{1, true}}},
      {{2, 3}, {{1, false}}}}},
    // a repeated node leaves a triangle of sides
    {"QuadWithRepeatedNode",
     4,
     {0, 1, 1, 2},
     {{{0, 1}, {{0, true}}}, {{0, 2}, {{0, false}}}, {{1, 2}, {{0, true}}}}},
    // three triangles on the side 0-1
    {"ThreeFacesOnOneSide",
     3,
     {0, 1, 2, 1, 0, 3, 0, 1, 4},
     {{{0, 1}, {{0, true}, {1, false}, {2, true}}},
      {{0, 2}, {{0, false}}},
      {{0, 3}, {{1, true}}},
      {{0, 4}, {{2, false}}},
      {{1, 2}, {{0, true}}},
      {{1, 3}, {{1, false}}},
      {{1, 4}, {{2, true}}}}},
    {"NoFaces", 3, {}, {}},
    // node numbers far apart: the same sides, found without a row per node
    {"SparseNodeNumbers",
     3,
     {0, 5000000, 9000000, 9000000, 5000000, 7000000},
     {{{0, 5000000}, {{0, true}}},
      {{0, 9000000}, {{0, false}}},
      {{5000000, 7000000}, {{1, true}}},
      {{5000000, 9000000}, {{0, true}, {1, false}}},
      {{7000000, 9000000}, {{1, true}}}}},
};

class FaceSidesCase : public testing::TestWithParam<SidesCase> {};

TEST_P(FaceSidesCase, EachSideOnceWithItsFaces)
{
    const SidesCase& row = GetParam();
    const auto faceNum = static_cast<std::uint32_t>(row.conn.size() / row.perFace);
    const ElemType type = row.perFace == 3 ? ElemType::TRI : ElemType::QUAD;
    EXPECT_EQ(row.sides,
              Sides(MakeFaceSides(
                  field::topology::ElemTableOf(type, row.perFace, faceNum, row.conn.data()))));
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceSidesCase, testing::ValuesIn(kSidesCases),
                         testsupport::CaseName{});

// The outer faces of a grid of hexahedra: every side on exactly two faces
// that walk it in opposite directions, and as many sides as the surface's
// Euler characteristic allows (V - E + F = 2).
TEST(FaceSides, ClosedSurfaceOfAGrid)
{
    const std::unique_ptr<field::CElemAry_UNS> hex = grid::MakeElemAry(grid::MakeHexGrid(3, 2, 4));
    const std::unique_ptr<field::CElemAry> boundary = hex->MakeBoundary();
    const auto& faces = dynamic_cast<const field::CElemAry_UNS&>(*boundary);
    const FaceSides found =
        MakeFaceSides(field::topology::ElemTableOf(ElemType::QUAD, 4, faces.GetElemNum(),
                                                   faces.GetConnectivity().data()));
    std::vector<std::uint8_t> used(faces.GetNodeNum(), 0);
    for (const std::uint32_t n : faces.GetConnectivity()) used[n] = 1;
    std::size_t vertexNum = 0;
    for (const std::uint8_t u : used) vertexNum += u;
    EXPECT_EQ(2u, vertexNum - found.sides.size() + faces.GetElemNum());
    for (std::size_t s = 0; s < found.sides.size(); ++s) {
        ASSERT_EQ(2u, found.FaceNumAt(s)) << s;
        const SideFace& a = found.faces[found.faceStart[s]];
        const SideFace& b = found.faces[found.faceStart[s] + 1];
        EXPECT_NE(a.forward, b.forward) << s;
        EXPECT_LT(a.face, b.face);
        EXPECT_LT(found.sides[s].first, found.sides[s].second);
        if (s > 0) {
            const NodePair& before = found.sides[s - 1];
            const NodePair& now = found.sides[s];
            EXPECT_TRUE(before.first < now.first ||
                        (before.first == now.first && before.second < now.second));
        }
    }
}

}  // namespace
