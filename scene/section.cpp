#include "scene/section.h"

#include <array>
#include <cmath>

#include "topology/elem_type.h"
#include "topology/parallel_walks.h"

namespace {

// Below this many elements a slice costs more in hand-over than it saves.
constexpr std::size_t kMinElemsPerSlice = std::size_t{1} << 15;
constexpr int kMaxEdges = 12;

// The edges of a type, numbered, found from its faces: every side of a
// face is an edge, and every edge is a side of two faces, run through in
// opposite directions since the faces all turn outwards.
struct CutShape {
    const ElemTopology* topo = nullptr;
    int edgeNum = 0;
    std::array<std::array<int, 2>, kMaxEdges> ends{};
    std::array<std::array<int, kMaxNodeCount>, kMaxNodeCount> edgeOf{};
};

CutShape MakeCutShape(ElemType type)
{
    CutShape shape;
    shape.topo = &TopologyOf(type);
    for (auto& row : shape.edgeOf) row.fill(-1);
    const ElemTopology& topo = *shape.topo;
    for (int j = 0; j < topo.faceCount; ++j) {
        const std::int32_t* face = topo.faceNodes + j * topo.faceStride;
        for (int m = 0; m < topo.faceSize[j]; ++m) {
            const int a = face[m];
            const int b = face[(m + 1) % topo.faceSize[j]];
            if (shape.edgeOf[a][b] >= 0) continue;
            shape.edgeOf[a][b] = shape.edgeOf[b][a] = shape.edgeNum;
            shape.ends[static_cast<std::size_t>(shape.edgeNum)] = {a, b};
            ++shape.edgeNum;
        }
    }
    return shape;
}

const CutShape& ShapeOf(ElemType type)
{
    static const CutShape tet = MakeCutShape(ElemType::TET);
    static const CutShape hex = MakeCutShape(ElemType::HEX);
    return type == ElemType::TET ? tet : hex;
}

// Whether the nodes' distances lie on both sides of the plane, all of them
// finite and every node below distance's end.
bool Crossed(const std::uint32_t* nodes, std::uint32_t count, const std::vector<double>& distance)
{
    bool below = false;
    bool above = false;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (nodes[k] >= distance.size()) return false;
        const double d = distance[nodes[k]];
        if (!std::isfinite(d)) return false;
        (d < 0.0 ? below : above) = true;
    }
    return below && above;
}

// Walks the sides of one polygon of count nodes (local numbers into nodes
// through local, or the nodes themselves): for every side the plane
// crosses, in order, side(a, b, entering) with the side's two local
// numbers, entering where it runs from below the plane to at or above it.
template <typename Side>
void WalkSides(const std::int32_t* local, int count, const double* d, Side&& side)
{
    for (int m = 0; m < count; ++m) {
        const int a = local[m];
        const int b = local[(m + 1) % count];
        const bool aboveA = d[a] >= 0.0;
        const bool aboveB = d[b] >= 0.0;
        if (aboveA != aboveB) side(a, b, aboveB);
    }
}

// The segments of one polygon: the plane crosses its sides in turn, going
// in and out of the positive side; each side going in is joined to the
// next side going out, so that a polygon crossed four times gives two
// segments that cut off its two corners above the plane.
template <typename Segment>
void PolygonSegments(const std::int32_t* local, int count, const double* d, Segment&& segment)
{
    std::array<std::array<int, 2>, kMaxNodeCount> sides{};
    std::array<bool, kMaxNodeCount> in{};
    int n = 0;
    WalkSides(local, count, d, [&](int a, int b, bool entering) {
        sides[static_cast<std::size_t>(n)] = {a, b};
        in[static_cast<std::size_t>(n)] = entering;
        ++n;
    });
    for (int s = 0; s < n; ++s) {
        if (!in[static_cast<std::size_t>(s)]) continue;
        segment(sides[static_cast<std::size_t>(s)], sides[static_cast<std::size_t>((s + 1) % n)]);
    }
}

}  // namespace

EdgePoint CrossingPoint(std::uint32_t a, std::uint32_t b, double da, double db)
{
    if (b < a) return CrossingPoint(b, a, db, da);
    const double t = da / (da - db);
    if (t == 0.0) return {a, a, 0.0};
    if (t == 1.0) return {b, b, 0.0};
    return {a, b, t};
}

namespace {

// Appends to section the loop that starts at edge first of the element
// (nodes, d) and follows next, marking its edges done. Where the plane
// passes through a node the crossings of the node's edges are that node,
// once; a loop with fewer than three corners left (the plane touches the
// element along an edge or at a node) is no polygon and is taken back.
void AppendLoop(Section& section, std::uint32_t element, const CutShape& shape, std::size_t first,
                const std::array<int, kMaxEdges>& next, std::array<bool, kMaxEdges>& done,
                const std::array<std::uint32_t, kMaxNodeCount>& nodes,
                const std::array<double, kMaxNodeCount>& d)
{
    std::vector<EdgePoint>& points = section.points;
    const std::size_t begin = points.size();
    std::size_t at = first;
    for (int step = 0; step < shape.edgeNum && !done[at]; ++step) {
        done[at] = true;
        const auto a = static_cast<std::size_t>(shape.ends[at][0]);
        const auto b = static_cast<std::size_t>(shape.ends[at][1]);
        const EdgePoint point = CrossingPoint(nodes[a], nodes[b], d[a], d[b]);
        if (points.size() == begin || !(points.back() == point)) points.push_back(point);
        if (next[at] < 0) break;
        at = static_cast<std::size_t>(next[at]);
    }
    while (points.size() > begin + 1 && points.back() == points[begin]) points.pop_back();
    if (points.size() < begin + 3) {
        points.resize(begin);
        return;
    }
    section.start.push_back(static_cast<std::uint32_t>(points.size()));
    section.elements.push_back(element);
}

}  // namespace

Section CutElements(const field::CElemAry& elems, const std::vector<double>& distance)
{
    Section section;
    const ElemType type = elems.GetElemType();
    if (type != ElemType::TET && type != ElemType::HEX) return section;
    const CutShape& shape = ShapeOf(type);
    const ElemTopology& topo = *shape.topo;
    const std::uint32_t perElem = elems.GetNodesPerElem();
    if (perElem != static_cast<std::uint32_t>(topo.nodeCount)) return section;

    // the elements the plane crosses, found on every core
    const std::vector<std::uint32_t> crossed = field::topology::CollectInSlices<std::uint32_t>(
        elems.GetElemNum(), kMinElemsPerSlice,
        [&](std::size_t begin, std::size_t end, auto&& emit) {
            std::array<std::uint32_t, kMaxNodeCount> nodes{};
            for (std::size_t i = begin; i < end; ++i) {
                std::uint32_t count = 0;
                elems.GetElemNodes(static_cast<std::uint32_t>(i), count, nodes.data());
                if (Crossed(nodes.data(), count, distance)) emit(static_cast<std::uint32_t>(i));
            }
        });

    section.elements.reserve(crossed.size());
    section.start.reserve(crossed.size() + 1);
    section.points.reserve(crossed.size() * 4);
    std::array<std::uint32_t, kMaxNodeCount> nodes{};
    std::array<double, kMaxNodeCount> d{};
    for (const std::uint32_t i : crossed) {
        std::uint32_t count = 0;
        elems.GetElemNodes(i, count, nodes.data());
        for (std::uint32_t k = 0; k < count; ++k) d[k] = distance[nodes[k]];

        // in every face, from the side where the loop leaves the positive
        // side to the one where it comes back: around the loop the corners
        // then go counter-clockwise seen from the positive side
        std::array<int, kMaxEdges> next{};
        next.fill(-1);
        for (int j = 0; j < topo.faceCount; ++j) {
            PolygonSegments(topo.faceNodes + j * topo.faceStride, topo.faceSize[j], d.data(),
                            [&](const std::array<int, 2>& in, const std::array<int, 2>& out) {
                                next[static_cast<std::size_t>(shape.edgeOf[out[0]][out[1]])] =
                                    shape.edgeOf[in[0]][in[1]];
                            });
        }
        // each loop once, from its lowest-numbered edge
        std::array<bool, kMaxEdges> done{};
        for (std::size_t e = 0; e < static_cast<std::size_t>(shape.edgeNum); ++e) {
            if (next[e] >= 0 && !done[e]) AppendLoop(section, i, shape, e, next, done, nodes, d);
        }
    }
    return section;
}

std::vector<EdgePoint> CutFaces(const std::vector<std::uint32_t>& faces, std::uint32_t nodesPerFace,
                                const std::vector<double>& distance)
{
    std::vector<EdgePoint> segments;
    if (nodesPerFace < 2 || nodesPerFace > static_cast<std::uint32_t>(kMaxNodeCount)) {
        return segments;
    }
    static constexpr std::int32_t kLocal[kMaxNodeCount] = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::size_t faceNum = faces.size() / nodesPerFace;
    std::array<double, kMaxNodeCount> d{};
    for (std::size_t f = 0; f < faceNum; ++f) {
        const std::uint32_t* face = faces.data() + f * nodesPerFace;
        if (!Crossed(face, nodesPerFace, distance)) continue;
        for (std::uint32_t k = 0; k < nodesPerFace; ++k) d[k] = distance[face[k]];
        const auto at = [&](const std::array<int, 2>& side) {
            const auto a = static_cast<std::size_t>(side[0]);
            const auto b = static_cast<std::size_t>(side[1]);
            return CrossingPoint(face[a], face[b], d[a], d[b]);
        };
        PolygonSegments(kLocal, static_cast<int>(nodesPerFace), d.data(),
                        [&](const std::array<int, 2>& in, const std::array<int, 2>& out) {
                            const EdgePoint from = at(in);
                            const EdgePoint to = at(out);
                            // the plane touching the face at a node alone
                            if (from == to) return;
                            segments.push_back(from);
                            segments.push_back(to);
                        });
    }
    return segments;
}
