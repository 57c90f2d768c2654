// The topology operations on structured grids, where the counts can be worked
// out by hand and the sets can be checked against the elements themselves.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "topology_test_util.h"

namespace {

using Edge = std::pair<std::uint32_t, std::uint32_t>;
using Row = std::vector<std::uint32_t>;

struct GridCase {
    const char* name;
    ElemType type;
    std::uint32_t n;  // n cells (squares, cubes) along every axis
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

grid::StructuredMesh MakeGrid(const GridCase& c) { return grid::MakeGrid(c.type, c.n, c.n, c.n); }

// Boundary faces and edges of an n-grid, counted by hand:
// - HEX: 6n^2 squares; edges along the three axes, n(n + 1)^2 each.
// - TET: every boundary square in two, 12n^2; with V - E + F - T = 1 for the
//   ball, F = (4T + B) / 2 and T = 6n^3, E = 7n^3 + 9n^2 + 3n (axis edges,
//   one diagonal per lattice square, one per cube).
// - QUAD and TRI: the outline has 4n sides; QUAD 2n(n + 1) edges, TRI one
//   diagonal more per square.
std::uint64_t ExpectedBoundary(ElemType type, std::uint64_t n)
{
    switch (type) {
    case ElemType::HEX: return 6 * n * n;
    case ElemType::TET: return 12 * n * n;
    default: return 4 * n;
    }
}

std::uint64_t ExpectedEdges(ElemType type, std::uint64_t n)
{
    switch (type) {
    case ElemType::HEX: return 3 * n * (n + 1) * (n + 1);
    case ElemType::TET: return 7 * n * n * n + 9 * n * n + 3 * n;
    case ElemType::QUAD: return 2 * n * (n + 1);
    default: return 2 * n * (n + 1) + n * n;
    }
}

// The same elements, each with its own node order, in another order:
// element p of the result is element order[p] of the mesh.
field::CElemAry_UNS Reordered(const grid::StructuredMesh& mesh,
                              const std::vector<std::uint32_t>& order)
{
    const std::uint32_t perElem = mesh.nodesPerElem;
    std::vector<std::uint32_t> nodes;
    nodes.reserve(mesh.connectivity.size());
    for (std::uint32_t e : order) {
        const auto first = mesh.connectivity.begin() + std::ptrdiff_t{e} * perElem;
        nodes.insert(nodes.end(), first, first + perElem);
    }
    return testsupport::MakeAry(ElemTypeName(mesh.type), perElem, nodes);
}

std::vector<std::uint32_t> ShuffledOrder(std::uint32_t elemNum, std::uint32_t seed)
{
    std::vector<std::uint32_t> order(elemNum);
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

std::vector<Edge> EdgeSet(const std::vector<NodePair>& edges, bool normalise)
{
    std::vector<Edge> set;
    for (const NodePair& e : edges) {
        set.emplace_back(normalise ? std::min(e.first, e.second) : e.first,
                         normalise ? std::max(e.first, e.second) : e.second);
    }
    std::sort(set.begin(), set.end());
    return set;
}

std::vector<Row> SortedRows(const field::CElemAry_UNS& ary)
{
    std::vector<Row> rows;
    const std::uint32_t p = ary.GetNodesPerElem();
    for (std::uint32_t i = 0; i < ary.GetElemNum(); ++i) {
        const auto first = ary.GetConnectivity().begin() + std::ptrdiff_t{i} * p;
        rows.emplace_back(first, first + p);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Edges read straight off the elements: the sides of TRI and QUAD, every
// pair of a TET, the adjacency pairs of a HEX.
std::vector<Edge> EdgesOfElements(const grid::StructuredMesh& mesh)
{
    const std::uint32_t p = mesh.nodesPerElem;
    const ElemTopology& topo = TopologyOf(mesh.type);
    std::set<Edge> set;
    for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
        const std::uint32_t* row = mesh.connectivity.data() + std::size_t{e} * p;
        auto add = [&set](std::uint32_t a, std::uint32_t b) {
            set.emplace(std::min(a, b), std::max(a, b));
        };
        for (std::uint32_t k = 0; k < p; ++k) {
            if (mesh.type == ElemType::HEX) {
                for (std::int32_t m = 0; m < topo.adjCount[k]; ++m) {
                    add(row[k], row[topo.adjNodes[k * topo.adjStride + m]]);
                }
            } else if (mesh.type == ElemType::TET) {
                for (std::uint32_t l = k + 1; l < p; ++l) add(row[k], row[l]);
            } else {
                add(row[k], row[(k + 1) % p]);
            }
        }
    }
    return {set.begin(), set.end()};
}

// Faces read straight off the elements: those whose node set occurs once.
std::vector<Row> FacesOccurringOnce(const grid::StructuredMesh& mesh)
{
    const ElemTopology& topo = TopologyOf(mesh.type);
    std::map<Row, std::vector<Row>> byNodeSet;  // sorted nodes -> faces as listed
    for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
        const std::uint32_t* row = mesh.connectivity.data() + std::size_t{e} * mesh.nodesPerElem;
        for (std::int32_t j = 0; j < topo.faceCount; ++j) {
            Row face;
            for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) {
                face.push_back(row[topo.faceNodes[j * topo.faceStride + m]]);
            }
            Row key = face;
            std::sort(key.begin(), key.end());
            byNodeSet[key].push_back(face);
        }
    }
    std::vector<Row> once;
    for (const auto& [key, faces] : byNodeSet) {
        if (faces.size() == 1) once.push_back(faces.front());
    }
    std::sort(once.begin(), once.end());
    return once;
}

const GridCase kGridCases[] = {
    {"Hex1", ElemType::HEX, 1},   {"Hex2", ElemType::HEX, 2},   {"Hex5", ElemType::HEX, 5},
    {"Tet1", ElemType::TET, 1},   {"Tet2", ElemType::TET, 2},   {"Tet4", ElemType::TET, 4},
    {"Quad1", ElemType::QUAD, 1}, {"Quad3", ElemType::QUAD, 3}, {"Quad8", ElemType::QUAD, 8},
    {"Tri1", ElemType::TRI, 1},   {"Tri3", ElemType::TRI, 3},   {"Tri8", ElemType::TRI, 8},
};

class TopologyGrid : public testing::TestWithParam<GridCase> {
protected:
    void SetUp() override
    {
        mesh = MakeGrid(GetParam());
        ary = grid::MakeElemAry(mesh);
    }
    grid::StructuredMesh mesh;
    std::unique_ptr<field::CElemAry_UNS> ary;
};

TEST_P(TopologyGrid, BoundaryIsTheFacesOccurringOnce)
{
    const testsupport::AryState before(*ary);
    const auto result = ary->MakeBoundary();
    const auto& boundary = dynamic_cast<const field::CElemAry_UNS&>(*result);
    EXPECT_EQ(ExpectedBoundary(mesh.type, GetParam().n), boundary.GetElemNum());
    EXPECT_EQ(FacesOccurringOnce(mesh), SortedRows(boundary));
    testsupport::ExpectUnchanged(before, *ary);
}

TEST_P(TopologyGrid, EdgeListIsEveryEdgeOnce)
{
    const testsupport::AryState before(*ary);
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    ASSERT_TRUE(ary->MakeEdgeList(edgeNum, edges));
    EXPECT_EQ(ExpectedEdges(mesh.type, GetParam().n), edgeNum);
    EXPECT_EQ(edgeNum, edges.size());
    // the grids are consistently oriented, so each edge comes out once
    EXPECT_EQ(EdgesOfElements(mesh), EdgeSet(edges, true));
    testsupport::ExpectUnchanged(before, *ary);
}

TEST_P(TopologyGrid, NeighboursAreMutual)
{
    const testsupport::AryState before(*ary);
    const std::uint32_t faceCount = static_cast<std::uint32_t>(TopologyOf(mesh.type).faceCount);
    std::vector<std::int32_t> neighbors(std::size_t{mesh.elemNum} * faceCount);
    ASSERT_TRUE(ary->MakeNeighbors(neighbors));
    std::size_t boundary = 0;
    for (std::uint32_t i = 0; i < mesh.elemNum; ++i) {
        for (std::uint32_t j = 0; j < faceCount; ++j) {
            const std::int32_t a = neighbors[std::size_t{i} * faceCount + j];
            if (a < 0) {
                ++boundary;
                continue;
            }
            const auto first = neighbors.begin() + std::ptrdiff_t{a} * faceCount;
            EXPECT_EQ(1, std::count(first, first + faceCount, static_cast<std::int32_t>(i)))
                << "element " << i << " face " << j;
        }
    }
    EXPECT_EQ(ExpectedBoundary(mesh.type, GetParam().n), boundary);
    testsupport::ExpectUnchanged(before, *ary);
}

// Shuffling the elements changes the orders, never the sets; the node graph,
// whose rows are sorted, stays the same table.
TEST_P(TopologyGrid, ElementOrderChangesNoSet)
{
    const std::vector<std::uint32_t> order = ShuffledOrder(mesh.elemNum, 7 + GetParam().n);
    const field::CElemAry_UNS shuffled = Reordered(mesh, order);
    const testsupport::AryState before(shuffled);
    const bool directionFree = mesh.type == ElemType::TRI || mesh.type == ElemType::QUAD;

    std::uint32_t edgeNum = 0, shuffledEdgeNum = 0;
    std::vector<NodePair> edges, shuffledEdges;
    ary->MakeEdgeList(edgeNum, edges);
    shuffled.MakeEdgeList(shuffledEdgeNum, shuffledEdges);
    EXPECT_EQ(edgeNum, shuffledEdgeNum);
    EXPECT_EQ(EdgeSet(edges, directionFree), EdgeSet(shuffledEdges, directionFree));

    const auto boundary = ary->MakeBoundary();
    const auto shuffledBoundary = shuffled.MakeBoundary();
    EXPECT_EQ(SortedRows(dynamic_cast<const field::CElemAry_UNS&>(*boundary)),
              SortedRows(dynamic_cast<const field::CElemAry_UNS&>(*shuffledBoundary)));

    // element p of the shuffled array is element order[p]: its neighbours
    // are those of order[p], renumbered
    const std::uint32_t faceCount = static_cast<std::uint32_t>(TopologyOf(mesh.type).faceCount);
    std::vector<std::int32_t> neighbors(std::size_t{mesh.elemNum} * faceCount);
    std::vector<std::int32_t> shuffledNeighbors(neighbors.size());
    ary->MakeNeighbors(neighbors);
    shuffled.MakeNeighbors(shuffledNeighbors);
    std::vector<std::int32_t> position(mesh.elemNum);
    for (std::uint32_t p = 0; p < mesh.elemNum; ++p) {
        position[order[p]] = static_cast<std::int32_t>(p);
    }
    for (std::uint32_t p = 0; p < mesh.elemNum; ++p) {
        for (std::uint32_t j = 0; j < faceCount; ++j) {
            const std::int32_t a = neighbors[std::size_t{order[p]} * faceCount + j];
            ASSERT_EQ(a < 0 ? -1 : position[a], shuffledNeighbors[std::size_t{p} * faceCount + j]);
        }
    }

    const std::uint32_t nodeNum = ary->GetNodeNum();
    std::vector<std::uint32_t> start(nodeNum + 1), shuffledStart(nodeNum + 1);
    std::uint32_t size = 0, shuffledSize = 0;
    std::vector<std::uint32_t> graph, shuffledGraph;
    ary->MakeNodeGraph(nodeNum, start, size, graph);
    shuffled.MakeNodeGraph(nodeNum, shuffledStart, shuffledSize, shuffledGraph);
    EXPECT_EQ(start, shuffledStart);
    EXPECT_EQ(graph, shuffledGraph);
    testsupport::ExpectUnchanged(before, shuffled);
}

INSTANTIATE_TEST_SUITE_P(Grids, TopologyGrid, testing::ValuesIn(kGridCases),
                         testsupport::CaseName{});

// Every boundary quadrilateral of a hex grid keeps the outward orientation of
// its element's face: its normal points away from the grid's centre.
TEST(TopologyGridOrientation, HexBoundaryFacesPointOutwards)
{
    const std::uint32_t n = 3;
    const grid::StructuredMesh mesh = grid::MakeHexGrid(n, n, n);
    const auto result = grid::MakeElemAry(mesh)->MakeBoundary();
    const auto& boundary = dynamic_cast<const field::CElemAry_UNS&>(*result);
    const std::vector<std::uint32_t>& rows = boundary.GetConnectivity();
    auto at = [&mesh](std::uint32_t node, int axis) { return mesh.positions[node * 3 + axis]; };
    for (std::uint32_t f = 0; f < boundary.GetElemNum(); ++f) {
        const std::uint32_t* q = rows.data() + f * 4;
        std::array<double, 3> u{}, v{}, centre{};
        for (int axis = 0; axis < 3; ++axis) {
            u[axis] = at(q[1], axis) - at(q[0], axis);
            v[axis] = at(q[3], axis) - at(q[0], axis);
            for (int m = 0; m < 4; ++m) centre[axis] += at(q[m], axis) / 4;
            centre[axis] -= n / 2.0;
        }
        const std::array<double, 3> normal = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                              u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2], 0.0)
            << "boundary face " << f;
    }
}

}  // namespace
