#include "draw/vertex_array.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

using Rotation = std::array<double, 9>;

const Rotation kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// 90 degrees about z: u = -y, v = x
const Rotation kQuarterZ = {0, -1, 0, 1, 0, 0, 0, 0, 1};
// 90 degrees about x: u = x, v = -z, w = y; uses the z column of every row
const Rotation kQuarterX = {1, 0, 0, 0, 0, -1, 0, 1, 0};

struct ExtentCase {
    std::string name;
    std::int32_t dim;
    std::vector<double> coords;
    Rotation rotation;
    std::array<double, 3> size;
    std::array<double, 3> center;
};

void PrintTo(const ExtentCase& row, std::ostream* os) { *os << row.name; }

const ExtentCase kExtentCases[] = {
    {"SingleVertex2D", 2, {3, 4}, kIdentity, {0, 0, 0}, {3, 4, 0}},
    {"SingleVertex3D", 3, {3, 4, 5}, kQuarterZ, {0, 0, 0}, {3, 4, 5}},
    {"TwoVertices2D", 2, {0, 0, 2, 1}, kIdentity, {2, 1, 0}, {1, 0.5, 0}},
    // the sizes follow the frame, the centre comes back in model coordinates
    {"TwoVerticesQuarterTurn", 2, {0, 0, 2, 1}, kQuarterZ, {1, 2, 0}, {1, 0.5, 0}},
    {"FirstVertexHoldsLargestZ", 3, {0, 0, 5, 1, 1, 1}, kIdentity, {1, 1, 4}, {0.5, 0.5, 3}},
    {"FirstVertexHoldsSmallestZ", 3, {0, 0, 1, 1, 1, 5}, kIdentity, {1, 1, 4}, {0.5, 0.5, 3}},
    {"ZTurnedIntoV", 3, {0, 0, 5, 1, 1, 1}, kQuarterX, {1, 4, 1}, {0.5, 0.5, 3}},
    // extremes in the middle of the list, negative values
    {"ExtremesInside", 2, {0, 0, -3, 2, 4, -1, 1, 1}, kIdentity, {7, 3, 0}, {0.5, 0.5, 0}},
    {"NoVertices", 3, {}, kIdentity, {0, 0, 0}, {0, 0, 0}},
};

class VertexArrayExtents : public testing::TestWithParam<ExtentCase> {};

TEST_P(VertexArrayExtents, SizesInFrameCentreInModel)
{
    const ExtentCase& row = GetParam();
    const auto count =
        static_cast<std::uint32_t>(row.coords.size() / static_cast<std::size_t>(row.dim));
    CVertexArray vertices(row.dim, count);
    ASSERT_EQ(row.coords.size(), vertices.coords.size());
    vertices.coords = row.coords;

    // stale values in the outputs must not leak into the results
    std::array<double, 3> size{-9, -9, -9};
    std::array<double, 3> center{-9, -9, -9};
    vertices.GetExtents(row.rotation, size[0], size[1], size[2], center[0], center[1], center[2]);
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        EXPECT_DOUBLE_EQ(row.size[a], size[a]);
        EXPECT_DOUBLE_EQ(row.center[a], center[a]);
    }
    EXPECT_EQ(row.coords, vertices.coords);  // measuring changes nothing
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexArrayExtents, testing::ValuesIn(kExtentCases),
                         testsupport::CaseName{});

TEST(VertexArray, PacksDimValuesPerVertex)
{
    CVertexArray flat(2, 5);
    EXPECT_EQ(10u, flat.coords.size());
    EXPECT_EQ(2, flat.dim);
    EXPECT_EQ(5u, flat.vertexCount);
    CVertexArray solid(3, 4);
    EXPECT_EQ(12u, solid.coords.size());
}

}  // namespace
