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
    // a fan of four triangles around node 0 and a quadrilateral beside it;
    // the second and third triangles turned the other way
    std::vector<std::uint32_t> tris{0, 1, 2, 0, 3, 2, 0, 4, 3, 0, 4, 5};
    std::vector<std::uint32_t> quads{1, 6, 7, 2};
    const SurfaceOrientation report = OrientSurfaces(tris, quads);
    EXPECT_EQ(5u, report.elements);
    EXPECT_EQ(2u, report.flipped);
    EXPECT_EQ(0u, report.nonOrientablePatches);
    EXPECT_EQ(0u, report.nonManifoldSides);
    auto all = Rows(tris, 3);
    for (auto& q : Rows(quads, 4)) all.push_back(q);
    EXPECT_TRUE(Agree(all));
    // the first node of each element stays first, the majority as it was
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}), tris);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 6, 7, 2}), quads);
}

TEST(SurfaceOrientation, LeavesNonOrientableAndNonManifoldParts)
{
    // three triangles on the side 0-1, and apart from them a band of three
    // quadrilaterals closed with a twist
    std::vector<std::uint32_t> tris{0, 1, 2, 0, 1, 3, 1, 0, 4};
    std::vector<std::uint32_t> quads{10, 11, 14, 13, 11, 12, 15, 14, 12, 13, 10, 15};
    const auto trisBefore = tris;
    const auto quadsBefore = quads;
    const SurfaceOrientation report = OrientSurfaces(tris, quads);
    EXPECT_EQ(1u, report.nonManifoldSides);
    EXPECT_EQ(1u, report.nonOrientablePatches);
    EXPECT_EQ(3u, report.nonOrientableElements);
    EXPECT_EQ(quadsBefore, quads);
    EXPECT_EQ(0u, report.flipped);
    EXPECT_EQ(trisBefore, tris);
}

}  // namespace
