// The cutting of prisms and pyramids into tetrahedra, and the orientation
// of surface elements, on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "import/surface_orientation.h"
#include "import/volume_split.h"

namespace {

using Point = std::array<double, 3>;

double SignedVolume(const Point& a, const Point& b, const Point& c, const Point& d)
{
    const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0])) /
           6.0;
}

// For every way of numbering a cell's corners (every permutation of the
// numbers 0 ... n-1 over them), the tetrahedra of split: each of positive
// volume, together the cell's volume, and every quadrilateral face cut by
// a diagonal through its smallest number (seen as the face's two triangles
// in the tetrahedra's faces).
template <std::size_t n>
void CheckSplit(const std::array<Point, n>& corners, double volume,
                const std::vector<std::array<int, 4>>& quads, int tetNum,
                void (*split)(const std::uint32_t*, std::uint32_t*))
{
    std::array<std::uint32_t, n> numbers{};
    std::iota(numbers.begin(), numbers.end(), 0u);
    int permutations = 0;
    do {
        ++permutations;
        // the corner of each number
        std::map<std::uint32_t, Point> at;
        for (std::size_t k = 0; k < n; ++k) at[numbers[k]] = corners[k];
        std::vector<std::uint32_t> tets(4 * tetNum);
        split(numbers.data(), tets.data());
        double total = 0.0;
        std::set<std::set<std::uint32_t>> faces;
        for (int t = 0; t < tetNum; ++t) {
            const std::uint32_t* v = tets.data() + 4 * t;
            const double tetVolume = SignedVolume(at[v[0]], at[v[1]], at[v[2]], at[v[3]]);
            EXPECT_GT(tetVolume, 1e-12);
            total += tetVolume;
            for (int skip = 0; skip < 4; ++skip) {
                std::set<std::uint32_t> face;
                for (int k = 0; k < 4; ++k)
                    if (k != skip) face.insert(v[k]);
                faces.insert(face);
            }
        }
        EXPECT_NEAR(volume, total, 1e-12);
        for (const auto& quad : quads) {
            std::array<std::uint32_t, 4> q{};
            for (int k = 0; k < 4; ++k) q[k] = numbers[quad[k]];
            const int smallest = static_cast<int>(std::min_element(q.begin(), q.end()) - q.begin());
            const std::uint32_t a = q[smallest], b = q[(smallest + 1) % 4],
                                c = q[(smallest + 2) % 4], d = q[(smallest + 3) % 4];
            EXPECT_EQ(1u, faces.count({a, b, c})) << "quadrilateral not cut through " << a;
            EXPECT_EQ(1u, faces.count({a, c, d})) << "quadrilateral not cut through " << a;
        }
        if (testing::Test::HasFailure()) return;
    } while (std::next_permutation(numbers.begin(), numbers.end()));
    EXPECT_GT(permutations, 1);
}

TEST(VolumeSplit, PrismUnderEveryNumbering)
{
    const std::array<Point, 6> prism{
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
    CheckSplit(prism, 0.5, {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}, kPrismTets, SplitPrism);
}

TEST(VolumeSplit, PyramidUnderEveryNumbering)
{
    const std::array<Point, 5> pyramid{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}}};
    CheckSplit(pyramid, 1.0 / 3.0, {{0, 1, 2, 3}}, kPyramidTets, SplitPyramid);
}

// Whether two elements that share a side walk it in opposite directions,
// for every shared side.
bool Agree(const std::vector<std::vector<std::uint32_t>>& elems)
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> walked;
    for (const auto& e : elems)
        for (std::size_t k = 0; k < e.size(); ++k) ++walked[{e[k], e[(k + 1) % e.size()]}];
    for (const auto& [side, count] : walked)
        if (count > 1) return false;
    return true;
}

std::vector<std::vector<std::uint32_t>> Rows(const std::vector<std::uint32_t>& flat, int n)
{
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::size_t i = 0; i + n <= flat.size(); i += n) rows.emplace_back(&flat[i], &flat[i + n]);
    return rows;
}

TEST(SurfaceOrientation, TurnsTheFewerToAgree)
{
    // a fan of four triangles around node 0, the second and third turned
    // the other way
    std::vector<std::uint32_t> tris{0, 1, 2, 0, 3, 2, 0, 4, 3, 0, 4, 5};
    const SurfaceOrientation report = OrientSurface(tris, 3);
    EXPECT_EQ(4u, report.elements);
    EXPECT_EQ(2u, report.flipped);
    EXPECT_EQ(0u, report.nonOrientablePatches);
    EXPECT_EQ(0u, report.nonManifoldSides);
    EXPECT_TRUE(Agree(Rows(tris, 3)));
    // the first node of each element stays first, the majority as it was
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}), tris);
}

TEST(SurfaceOrientation, LeavesNonOrientableAndNonManifoldParts)
{
    // three triangles on the side 0-1; a band of three quadrilaterals
    // closed with a twist
    std::vector<std::uint32_t> tris{0, 1, 2, 0, 1, 3, 1, 0, 4};
    std::vector<std::uint32_t> quads{10, 11, 14, 13, 11, 12, 15, 14, 12, 13, 10, 15};
    const auto trisBefore = tris;
    const auto quadsBefore = quads;
    const SurfaceOrientation triReport = OrientSurface(tris, 3);
    EXPECT_EQ(1u, triReport.nonManifoldSides);
    EXPECT_EQ(0u, triReport.flipped);
    EXPECT_EQ(trisBefore, tris);
    const SurfaceOrientation quadReport = OrientSurface(quads, 4);
    EXPECT_EQ(1u, quadReport.nonOrientablePatches);
    EXPECT_EQ(3u, quadReport.nonOrientableElements);
    EXPECT_EQ(0u, quadReport.flipped);
    EXPECT_EQ(quadsBefore, quads);
}

// A plate of triangles with a web of quadrilaterals standing on its middle
// line: every side of that line is the side of two triangles and one
// quadrilateral. Each array is oriented by its own sides, so the two halves
// of the plate are still one patch, and the web one of its own.
TEST(SurfaceOrientation, EachArrayAcrossItsOwnSides)
{
    // nodes 0-8: a 3 x 3 grid in z = 0 (node 3 j + i at (i, j)); 9-11 above
    // the middle row; the lower half's triangles face +z, three of the
    // upper half's -z
    std::vector<std::uint32_t> tris{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4,   // lower half
                                    3, 7, 4, 3, 6, 7, 4, 8, 5, 4, 8, 7};  // upper, 3 turned
    std::vector<std::uint32_t> quads{3, 4, 10, 9, 4, 5, 11, 10};
    const SurfaceOrientation report = OrientSurface(tris, 3);
    EXPECT_EQ(8u, report.elements);
    EXPECT_EQ(3u, report.flipped);
    EXPECT_EQ(0u, report.nonManifoldSides);
    EXPECT_TRUE(Agree(Rows(tris, 3)));
    const SurfaceOrientation web = OrientSurface(quads, 4);
    EXPECT_EQ(0u, web.flipped);
    EXPECT_TRUE(Agree(Rows(quads, 4)));
}

}  // namespace
