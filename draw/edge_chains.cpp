#include "draw/edge_chains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using Point = std::array<double, 3>;

// Nodes of more edges than this join none: pairing them would cost the
// square of their edges, and such nodes lie where lines meet, not along one.
constexpr std::uint32_t kMostEdgesToJoin = 8;
// Two edges continue one another through a node when the angle between
// them there exceeds 120 degrees (cosine below -0.5).
constexpr double kContinues = -0.5;

constexpr std::uint32_t kNone = ~std::uint32_t{0};

double Distance2ToSegment(const Point& p, const Point& a, const Point& b)
{
    Point ab{};
    Point ap{};
    double length2 = 0.0;
    double along = 0.0;
    for (int c = 0; c < 3; ++c) {
        ab[c] = b[c] - a[c];
        ap[c] = p[c] - a[c];
        length2 += ab[c] * ab[c];
        along += ap[c] * ab[c];
    }
    const double t = length2 > 0.0 ? std::clamp(along / length2, 0.0, 1.0) : 0.0;
    double d2 = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double d = ap[c] - t * ab[c];
        d2 += d * d;
    }
    return d2;
}

// Appends to out the segments of the chain of nodes (at points) that
// Douglas and Peucker's rule keeps: the farthest node from a segment splits
// it while it lies beyond tolerance.
void SimplifyChain(const std::vector<std::uint32_t>& chain, const std::vector<Point>& points,
                   double tolerance2, std::vector<NodePair>& out)
{
    std::vector<std::uint8_t> kept(chain.size(), 0);
    kept.front() = 1;
    kept.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, chain.size() - 1}};
    while (!spans.empty()) {
        const auto [from, to] = spans.back();
        spans.pop_back();
        double farthest = -1.0;
        std::size_t split = from;
        for (std::size_t k = from + 1; k < to; ++k) {
            const double d2 = Distance2ToSegment(points[k], points[from], points[to]);
            if (d2 > farthest) {
                farthest = d2;
                split = k;
            }
        }
        if (farthest > tolerance2) {
            kept[split] = 1;
            spans.push_back({from, split});
            spans.push_back({split, to});
        }
    }
    std::size_t last = 0;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        if (!kept[k]) continue;
        out.push_back({std::min(chain[last], chain[k]), std::max(chain[last], chain[k])});
        last = k;
    }
}

}  // namespace

DrawnEdges SimplifyChains(const DrawnEdges& edges, const CNodeCoords& coords, double tolerance)
{
    const std::uint32_t nodeNum = coords.NodeNum();
    const std::uint32_t edgeNum = edges.edgeNum;
    const auto dim = static_cast<std::size_t>(coords.Dim());
    const auto pointOf = [&](std::uint32_t node) {
        Point p{0.0, 0.0, 0.0};
        coords.Write(node, p.data());
        return p;
    };
    const auto finite = [&](const Point& p) {
        return IsFiniteVertex(p.data(), static_cast<std::int32_t>(dim));
    };
    DrawnEdges result;
    // the edges that may join; the others stay as they are
    std::vector<std::uint8_t> joinable(edgeNum, 0);
    for (std::uint32_t e = 0; e < edgeNum; ++e) {
        const NodePair& edge = edges.pairs[e];
        joinable[e] = edge.first < nodeNum && edge.second < nodeNum && edge.first != edge.second &&
                              finite(pointOf(edge.first)) && finite(pointOf(edge.second))
                          ? 1
                          : 0;
        if (!joinable[e]) result.pairs.push_back(edge);
    }

    // the nodes of the joinable edges, numbered among themselves so that
    // the tables below hold what the edges reach, not every node
    std::vector<std::uint32_t> local;
    for (std::uint32_t e = 0; e < edgeNum; ++e) {
        if (!joinable[e]) continue;
        local.push_back(edges.pairs[e].first);
        local.push_back(edges.pairs[e].second);
    }
    std::sort(local.begin(), local.end());
    local.erase(std::unique(local.begin(), local.end()), local.end());
    const auto localOf = [&](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::lower_bound(local.begin(), local.end(), v) -
                                          local.begin());
    };
    const auto localNum = static_cast<std::uint32_t>(local.size());

    // the joinable edges at each node
    std::vector<std::uint32_t> start(std::size_t{localNum} + 1, 0);
    for (std::uint32_t e = 0; e < edgeNum; ++e) {
        if (!joinable[e]) continue;
        ++start[localOf(edges.pairs[e].first) + 1];
        ++start[localOf(edges.pairs[e].second) + 1];
    }
    for (std::uint32_t i = 0; i < localNum; ++i) start[i + 1] += start[i];
    std::vector<std::uint32_t> at(start[localNum]);
    {
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (std::uint32_t e = 0; e < edgeNum; ++e) {
            if (!joinable[e]) continue;
            at[cursor[localOf(edges.pairs[e].first)]++] = e;
            at[cursor[localOf(edges.pairs[e].second)]++] = e;
        }
    }
    const auto other = [&](std::uint32_t e, std::uint32_t v) {
        const NodePair& edge = edges.pairs[e];
        return edge.first == v ? edge.second : edge.first;
    };

    // at each node, the straightest pairs of its edges joined, each edge end
    // to one other at most: partner[2e] at the first node, [2e + 1] at the second
    std::vector<std::uint32_t> partner(2 * std::size_t{edgeNum}, kNone);
    const auto end = [&](std::uint32_t e, std::uint32_t v) {
        return 2 * std::size_t{e} + (edges.pairs[e].first == v ? 0 : 1);
    };
    struct Pair {
        double cosine;
        std::uint32_t a;
        std::uint32_t b;
    };
    std::vector<Pair> pairs;
    for (std::uint32_t n = 0; n < localNum; ++n) {
        const std::uint32_t v = local[n];
        const std::uint32_t degree = start[n + 1] - start[n];
        if (degree < 2 || degree > kMostEdgesToJoin) continue;
        const Point centre = pointOf(v);
        pairs.clear();
        for (std::uint32_t i = start[n]; i < start[n + 1]; ++i) {
            for (std::uint32_t j = i + 1; j < start[n + 1]; ++j) {
                const Point p = pointOf(other(at[i], v));
                const Point q = pointOf(other(at[j], v));
                double dot = 0.0;
                double pp = 0.0;
                double qq = 0.0;
                for (int c = 0; c < 3; ++c) {
                    dot += (p[c] - centre[c]) * (q[c] - centre[c]);
                    pp += (p[c] - centre[c]) * (p[c] - centre[c]);
                    qq += (q[c] - centre[c]) * (q[c] - centre[c]);
                }
                const double cosine = pp > 0.0 && qq > 0.0 ? dot / std::sqrt(pp * qq) : 0.0;
                if (cosine < kContinues) pairs.push_back({cosine, at[i], at[j]});
            }
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair& x, const Pair& y) { return x.cosine < y.cosine; });
        for (const Pair& pair : pairs) {
            const std::size_t a = end(pair.a, v);
            const std::size_t b = end(pair.b, v);
            if (partner[a] != kNone || partner[b] != kNone) continue;
            partner[a] = pair.b;
            partner[b] = pair.a;
        }
    }

    // the chains: from an edge end without partner along the partners, then
    // the rings that remain, each cut at its first edge
    const double tolerance2 = tolerance * tolerance;
    std::vector<std::uint8_t> done(edgeNum, 0);
    std::vector<std::uint32_t> chain;
    std::vector<Point> points;
    const auto walk = [&](std::uint32_t first, std::uint32_t from) {
        chain.assign(1, from);
        std::uint32_t e = first;
        std::uint32_t v = from;
        while (e != kNone && !done[e]) {
            done[e] = 1;
            v = other(e, v);
            chain.push_back(v);
            e = partner[end(e, v)];
        }
        points.clear();
        for (const std::uint32_t node : chain) points.push_back(pointOf(node));
        SimplifyChain(chain, points, tolerance2, result.pairs);
    };
    for (std::uint32_t e = 0; e < edgeNum; ++e) {
        if (!joinable[e] || done[e]) continue;
        const NodePair& edge = edges.pairs[e];
        if (partner[end(e, edge.first)] == kNone) {
            walk(e, edge.first);
        } else if (partner[end(e, edge.second)] == kNone) {
            walk(e, edge.second);
        }
    }
    for (std::uint32_t e = 0; e < edgeNum; ++e) {
        if (joinable[e] && !done[e]) walk(e, edges.pairs[e].first);
    }
    result.edgeNum = static_cast<std::uint32_t>(result.pairs.size());
    return result;
}
