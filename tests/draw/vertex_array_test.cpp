#include "draw/vertex_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "forced_slices.h"

namespace {

using Rotation = std::array<double, 9>;

const Rotation kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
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
    // a vertex with a coordinate that is not finite is left out, the first
    // one too; finite values however large are measured as they are
    {"NaNFirstIsLeftOut", 2, {kNaN, 0, 0, 0, 2, 1}, kIdentity, {2, 1, 0}, {1, 0.5, 0}},
    {"InfinitiesAreLeftOut",
     3,
     {0, 0, 0, kInf, 0, 0, 1, -kInf, 0, 2, 1, 1},
     kIdentity,
     {2, 1, 1},
     {1, 0.5, 0.5}},
    {"NothingFinite", 3, {kNaN, 0, 0, 0, kInf, 0}, kIdentity, {0, 0, 0}, {0, 0, 0}},
    {"HugeButFinite", 2, {0, 0, 1e300, 0}, kIdentity, {1e300, 0, 0}, {5e299, 0, 0}},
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
    // measuring changes nothing
    ASSERT_EQ(row.coords.size(), vertices.coords.size());
    for (std::size_t i = 0; i < row.coords.size(); ++i) {
        EXPECT_TRUE(row.coords[i] == vertices.coords[i] ||
                    (std::isnan(row.coords[i]) && std::isnan(vertices.coords[i])));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexArrayExtents, testing::ValuesIn(kExtentCases),
                         testsupport::CaseName{});

// Far from the model's origin: the coordinates measured from a point near
// them are exact differences, and the extents stay in model coordinates.
TEST(VertexArray, MovedOriginKeepsTheExtentsInModelCoordinates)
{
    CVertexArray vertices(3, 3);
    vertices.coords = {1e7, 1e7 + 2, 5, 1e7 + 1, 1e7 + 3, 6, 1e7 + 0.25, 1e7 + 2.5, 7};
    std::array<double, 3> before{};
    std::array<double, 3> size{};
    vertices.GetExtents(kQuarterZ, size[0], size[1], size[2], before[0], before[1], before[2]);

    vertices.MoveOrigin({1e7 + 0.5, 1e7 + 2.5, 0});
    EXPECT_EQ((std::vector<double>{-0.5, -0.5, 5, 0.5, 0.5, 6, -0.25, 0, 7}), vertices.coords);
    EXPECT_EQ((std::array<double, 3>{1e7 + 0.5, 1e7 + 2.5, 0}), vertices.origin);
    std::array<double, 3> after{};
    std::array<double, 3> movedSize{};
    vertices.GetExtents(kQuarterZ, movedSize[0], movedSize[1], movedSize[2], after[0], after[1],
                        after[2]);
    EXPECT_EQ(size, movedSize);
    EXPECT_EQ(before, after);

    // moved again: measured from the new point
    vertices.MoveOrigin({1e7, 1e7, 0});
    EXPECT_EQ((std::vector<double>{0, 2, 5, 1, 3, 6, 0.25, 2.5, 7}), vertices.coords);

    // a 2D array has no z to move
    CVertexArray flat(2, 1);
    flat.coords = std::vector<double>{3, 4};
    flat.MoveOrigin({1, 1, 9});
    EXPECT_EQ((std::vector<double>{2, 3}), flat.coords);
    EXPECT_EQ((std::array<double, 3>{1, 1, 0}), flat.origin);
}

TEST(VertexArray, PacksDimValuesPerVertex)
{
    CVertexArray flat(2, 5);
    EXPECT_EQ(10u, flat.coords.size());
    EXPECT_EQ(2, flat.dim);
    EXPECT_EQ(5u, flat.vertexCount);
    CVertexArray solid(3, 4);
    EXPECT_EQ(12u, solid.coords.size());
}

// Vertex arrays filled through Fill, cut into slices: the extents gathered
// on the way are exactly those of one walk over the filled vertices, and a
// refused item stops the fill where a fill in order would.

struct FillCase {
    std::string name;
    std::int32_t dim;
    // coordinate c of vertex k of count
    std::function<double(std::size_t k, std::size_t count, int c)> value;
};

void PrintTo(const FillCase& row, std::ostream* os) { *os << row.name; }

double Noise(std::size_t k, int c)
{
    std::mt19937_64 random(k * 3 + static_cast<std::size_t>(c));
    return std::uniform_real_distribution<double>(-100, 100)(random);
}

const FillCase kFillCases[] = {
    {"Random3D", 3, [](std::size_t k, std::size_t, int c) { return Noise(k, c); }},
    {"Random2D", 2, [](std::size_t k, std::size_t, int c) { return Noise(k, c); }},
    // a NaN first is left out, as every vertex that is not finite
    {"NaNFirst", 3, [](std::size_t k, std::size_t, int c) { return k == 0 ? kNaN : Noise(k, c); }},
    // NaNs elsewhere, also where slices begin, are left out
    {"NaNEverySeventh", 3,
     [](std::size_t k, std::size_t, int c) { return k % 7 == 1 ? kNaN : Noise(k, c); }},
    // of equal values the first stays: the sign of a zero end tells which
    {"SignedZeros", 2,
     [](std::size_t k, std::size_t, int c) {
         return (k + static_cast<std::size_t>(c)) % 2 ? 0.0 : -0.0;
     }},
    {"Infinities", 3,
     [](std::size_t k, std::size_t, int c) {
         return k % 5 == 2 ? (c == 0 ? kInf : -kInf) : Noise(k, c);
     }},
    // a z that is infinite makes 0 * z a NaN in the other axes
    {"InfiniteZ", 3,
     [](std::size_t k, std::size_t, int c) { return c == 2 && k == 3 ? kInf : Noise(k, c); }},
    {"AllEqual", 3, [](std::size_t, std::size_t, int) { return 2.5; }},
    {"Single", 3, [](std::size_t, std::size_t, int c) { return c - 1.0; }},
};

class VertexArrayFill : public testing::TestWithParam<FillCase> {};

// The six results bit for bit, so that -0.0 and NaN count.
std::array<std::uint64_t, 6> ExtentBits(const CVertexArray& vertices,
                                        const std::array<double, 9>& rotation)
{
    std::array<double, 6> r{};
    vertices.GetExtents(rotation, r[0], r[1], r[2], r[3], r[4], r[5]);
    std::array<std::uint64_t, 6> bits{};
    std::memcpy(bits.data(), r.data(), sizeof(r));
    return bits;
}

TEST_P(VertexArrayFill, ExtentsAreThoseOfTheWalk)
{
    const FillCase& row = GetParam();
    const std::size_t count = row.name == "Single" ? 1 : 1000;
    const auto dim = static_cast<std::size_t>(row.dim);
    std::vector<double> coords(count * dim);
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t c = 0; c < dim; ++c)
            coords[k * dim + c] = row.value(k, count, static_cast<int>(c));
    }
    // the walk: coordinates set directly
    CVertexArray walked(row.dim, static_cast<std::uint32_t>(count));
    walked.coords = coords;
    std::uint32_t notFinite = 0;
    for (std::uint32_t k = 0; k < count; ++k) notFinite += walked.IsFinite(k) ? 0 : 1;
    for (int slices : {1, 2, 3, 7, 64, 1000}) {
        SCOPED_TRACE("slices " + std::to_string(slices));
        const testsupport::CForcedSlices forced(slices);
        CVertexArray filled(row.dim, static_cast<std::uint32_t>(count));
        EXPECT_EQ(count, filled.Fill(count, 1, [&](std::size_t k, double* out) {
            std::copy_n(coords.data() + k * dim, dim, out);
            return true;
        }));
        // read through a const view: writing access would forget the extents
        const CVertexArray& view = filled;
        EXPECT_EQ(notFinite, view.nonFinite);
        EXPECT_EQ(coords.size(), view.coords.size());
        EXPECT_TRUE(
            std::memcmp(coords.data(), view.coords.data(), sizeof(double) * coords.size()) == 0);
        EXPECT_EQ(ExtentBits(walked, CVertexArray::kFillFrame),
                  ExtentBits(view, CVertexArray::kFillFrame));
        // another frame walks the filled vertices
        EXPECT_EQ(ExtentBits(walked, kQuarterX), ExtentBits(view, kQuarterX));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexArrayFill, testing::ValuesIn(kFillCases),
                         testsupport::CaseName{});

TEST(VertexArray, FillStopsAtTheFirstItemRefused)
{
    for (int slices : {1, 3, 7}) {
        SCOPED_TRACE("slices " + std::to_string(slices));
        const testsupport::CForcedSlices forced(slices);
        // two vertices per item
        CVertexArray vertices(2, 2 * 100);
        const auto refuse = [](std::size_t k, double* out) {
            if (k == 17 || k == 60 || k == 99) return false;
            std::fill_n(out, 4, static_cast<double>(k));
            return true;
        };
        EXPECT_EQ(17u, vertices.Fill(100, 2, refuse));
        EXPECT_EQ(100u, vertices.Fill(100, 2, [](std::size_t k, double* out) {
            std::fill_n(out, 4, static_cast<double>(k));
            return true;
        }));
        EXPECT_EQ(99.0, vertices.coords[2 * 2 * 99 + 3]);
    }
}

TEST(VertexArray, WritingAfterTheFillForgetsItsExtents)
{
    CVertexArray vertices(2, 2);
    vertices.Fill(2, 1, [](std::size_t k, double* out) {
        out[0] = static_cast<double>(k);
        out[1] = 0;
        return true;
    });
    vertices.coords[2] = 5;
    double sx, sy, sz, cx, cy, cz;
    vertices.GetExtents(CVertexArray::kFillFrame, sx, sy, sz, cx, cy, cz);
    EXPECT_EQ(5.0, sx);
    EXPECT_EQ(2.5, cx);
}

}  // namespace
