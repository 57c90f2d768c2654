// The lighter picture's lines: edges that continue one another joined and
// drawn as the few segments that stay within the tolerance.
#include "draw/edge_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "model_builders.h"

namespace {

using testsupport::MakePosDisp;
using Point = std::array<double, 3>;

DrawnEdges Edges(const std::vector<NodePair>& pairs)
{
    return {static_cast<std::uint32_t>(pairs.size()), pairs};
}

std::vector<Point> PointsOf(const std::vector<double>& xyz)
{
    std::vector<Point> points;
    for (std::size_t k = 0; k + 2 < xyz.size(); k += 3)
        points.push_back({xyz[k], xyz[k + 1], xyz[k + 2]});
    return points;
}

double DistanceToSegment(const Point& p, const Point& a, const Point& b)
{
    double ab2 = 0.0;
    double t = 0.0;
    for (int c = 0; c < 3; ++c) {
        ab2 += (b[c] - a[c]) * (b[c] - a[c]);
        t += (p[c] - a[c]) * (b[c] - a[c]);
    }
    t = ab2 > 0.0 ? std::clamp(t / ab2, 0.0, 1.0) : 0.0;
    double d2 = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double d = p[c] - (a[c] + t * (b[c] - a[c]));
        d2 += d * d;
    }
    return std::sqrt(d2);
}

// Every point along every edge lies within tolerance of the segments.
void ExpectCovered(const DrawnEdges& edges, const DrawnEdges& segments,
                   const std::vector<Point>& points, double tolerance)
{
    for (const NodePair& edge : edges.pairs) {
        for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            Point p{};
            for (int c = 0; c < 3; ++c) {
                p[c] = points[edge.first][c] + t * (points[edge.second][c] - points[edge.first][c]);
            }
            double nearest = std::numeric_limits<double>::infinity();
            for (const NodePair& s : segments.pairs) {
                nearest =
                    std::min(nearest, DistanceToSegment(p, points[s.first], points[s.second]));
            }
            EXPECT_LE(nearest, tolerance * (1.0 + 1e-9) + 1e-12)
                << "edge " << edge.first << "-" << edge.second << " at " << t;
        }
    }
}

// A 10 x 10 grid of squares: its 220 edges lie on 22 straight lines, which
// become a segment each, and the picture they make stays.
TEST(EdgeChains, StraightLinesOfAGridBecomeOneSegmentEach)
{
    std::vector<double> xyz;
    const auto node = [](int i, int j) { return static_cast<std::uint32_t>(j * 11 + i); };
    for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i <= 10; ++i) xyz.insert(xyz.end(), {double(i), double(j), 0.0});
    }
    std::vector<NodePair> pairs;
    for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            pairs.push_back({node(i, j), node(i + 1, j)});
            pairs.push_back({node(j, i), node(j, i + 1)});
        }
    }
    auto nodes = MakePosDisp(3, xyz, 3, std::vector<double>(xyz.size(), 0.0));
    const CNodeCoords coords(*nodes, 1, nullptr);
    const DrawnEdges joined = SimplifyChains(Edges(pairs), coords, 1e-6);
    EXPECT_EQ(22u, joined.edgeNum);
    ExpectCovered(Edges(pairs), joined, PointsOf(xyz), 1e-6);
    for (const NodePair& segment : joined.pairs) EXPECT_LT(segment.first, segment.second);
}

// A ring of 64 edges: within a hair's tolerance every edge stays, within
// a coarser one fewer, all within it of the ring; a corner is never cut.
TEST(EdgeChains, CurvesKeepWhatTheToleranceNeeds)
{
    constexpr int kEdges = 64;
    std::vector<double> xyz;
    std::vector<NodePair> pairs;
    for (int k = 0; k < kEdges; ++k) {
        const double a = 2.0 * std::numbers::pi * k / kEdges;
        xyz.insert(xyz.end(), {std::cos(a), std::sin(a), 0.0});
        pairs.push_back(
            {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>((k + 1) % kEdges)});
    }
    auto nodes = MakePosDisp(3, xyz, 3, std::vector<double>(xyz.size(), 0.0));
    const CNodeCoords coords(*nodes, 1, nullptr);
    EXPECT_EQ(64u, SimplifyChains(Edges(pairs), coords, 1e-6).edgeNum);
    const DrawnEdges coarse = SimplifyChains(Edges(pairs), coords, 0.02);
    EXPECT_LT(coarse.edgeNum, 32u);
    EXPECT_GE(coarse.edgeNum, 8u);
    ExpectCovered(Edges(pairs), coarse, PointsOf(xyz), 0.02);

    // an L: its two legs meet at a right angle and stay apart
    auto l = MakePosDisp(3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 2, 2, 0}, 3,
                         std::vector<double>(15, 0.0));
    const CNodeCoords lCoords(*l, 1, nullptr);
    const DrawnEdges legs = SimplifyChains(Edges({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), lCoords, 0.5);
    EXPECT_EQ((std::vector<NodePair>{{0, 2}, {2, 4}}), legs.pairs);
}

// Edges at a node of more than eight, or with a node that is not finite
// or beyond the nodes, are kept as they are.
TEST(EdgeChains, UnjoinableEdgesStay)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // a star of ten edges about node 0, in pairs of opposite directions
    std::vector<double> xyz = {0, 0, 0};
    std::vector<NodePair> star;
    for (int k = 0; k < 10; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 10;
        xyz.insert(xyz.end(), {std::cos(a), std::sin(a), 0.0});
        star.push_back({0, static_cast<std::uint32_t>(k + 1)});
    }
    // a straight line through a NaN node and one beyond the nodes
    const std::uint32_t base = 11;
    xyz.insert(xyz.end(), {5, 0, 0, 6, 0, 0, kNaN, 0, 0});
    std::vector<NodePair> pairs = star;
    pairs.insert(pairs.end(), {{base, base + 1}, {base + 1, base + 2}, {base + 1, 99}});
    auto nodes = MakePosDisp(3, xyz, 3, std::vector<double>(xyz.size(), 0.0));
    const CNodeCoords coords(*nodes, 1, nullptr);
    const DrawnEdges kept = SimplifyChains(Edges(pairs), coords, 1.0);
    std::vector<NodePair> sorted = kept.pairs;
    const auto order = [](const NodePair& a, const NodePair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    std::sort(sorted.begin(), sorted.end(), order);
    std::sort(pairs.begin(), pairs.end(), order);
    EXPECT_EQ(pairs, sorted);
}

}  // namespace
