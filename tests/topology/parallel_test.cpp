// The topology operations cut into slices against the serial algorithms, the
// reference: on grids renumbered at random, on random arrays with shared,
// repeated and unshared faces, and on fans, every type gives the same index,
// neighbours, boundary and edge list, in the same order, however it is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "forced_slices.h"
#include "grid/mesh_grid.h"
#include "model/elem_ary_uns.h"
#include "model_builders.h"
#include "topology_test_util.h"

namespace {

// What the topology of an array gives, all of it.
struct Topology {
    std::vector<std::uint32_t> indexStart;
    std::uint32_t indexTotal = 0;
    std::vector<std::uint32_t> indexElems;
    std::vector<std::int32_t> neighbors;
    std::int32_t boundaryType = 0;
    std::uint32_t boundaryNum = 0;
    std::vector<std::uint32_t> boundary;
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    std::vector<std::uint32_t> graphStart;
    std::vector<std::uint32_t> graphNodes;

    bool operator==(const Topology&) const = default;
};

Topology AllOf(const field::CElemAry_UNS& ary)
{
    Topology t;
    const std::uint32_t nodeNum = ary.GetNodeNum();
    t.indexStart.resize(std::size_t{nodeNum} + 1);
    EXPECT_TRUE(ary.MakeNodeElemIndex(nodeNum, t.indexStart, t.indexTotal, t.indexElems));
    t.neighbors.resize(std::size_t{ary.GetElemNum()} *
                       static_cast<std::size_t>(TopologyOf(ary.GetElemType()).faceCount));
    EXPECT_TRUE(ary.MakeNeighbors(t.neighbors));
    const std::unique_ptr<field::CElemAry> boundary = ary.MakeBoundary();
    t.boundaryType = static_cast<std::int32_t>(boundary->GetElemType());
    t.boundaryNum = boundary->GetElemNum();
    t.boundary = dynamic_cast<const field::CElemAry_UNS&>(*boundary).GetConnectivity();
    EXPECT_TRUE(ary.MakeEdgeList(t.edgeNum, t.edges));
    std::uint32_t graphSize = 0;
    t.graphStart.resize(std::size_t{nodeNum} + 1);
    EXPECT_TRUE(ary.MakeNodeGraph(nodeNum, t.graphStart, graphSize, t.graphNodes));
    return t;
}

// The serial algorithms, then every cut into slices, on one array.
void ExpectSameInSlices(const field::CElemAry_UNS& ary)
{
    Topology serial;
    {
        const testsupport::CForcedSlices one(1);
        serial = AllOf(ary);
    }
    for (int slices : {2, 3, 7, 16, 64}) {
        SCOPED_TRACE("slices " + std::to_string(slices));
        const testsupport::CForcedSlices forced(slices);
        const Topology parallel = AllOf(ary);
        EXPECT_EQ(serial.indexStart, parallel.indexStart);
        EXPECT_EQ(serial.indexElems, parallel.indexElems);
        EXPECT_EQ(serial.neighbors, parallel.neighbors);
        EXPECT_EQ(serial.boundary, parallel.boundary);
        EXPECT_EQ(serial.edges, parallel.edges);
        EXPECT_EQ(serial, parallel);
    }
}

struct TypeCase {
    std::string name;
    ElemType type;
};

void PrintTo(const TypeCase& row, std::ostream* os) { *os << row.name; }

const TypeCase kTypes[] = {
    {"Tri", ElemType::TRI},
    {"Quad", ElemType::QUAD},
    {"Tet", ElemType::TET},
    {"Hex", ElemType::HEX},
};

std::uint32_t NodesOf(ElemType type)
{
    return static_cast<std::uint32_t>(TopologyOf(type).nodeCount);
}

field::CElemAry_UNS MakeArray(ElemType type, const std::vector<std::uint32_t>& conn)
{
    return testsupport::MakeAry(ElemTypeName(type), NodesOf(type), conn);
}

class TopologyInSlices : public testing::TestWithParam<TypeCase> {};

// A grid with its nodes renumbered and its elements shuffled: every face
// shared by two elements, the orders of the lists far from the grid's.
TEST_P(TopologyInSlices, RenumberedGrid)
{
    const TypeCase& row = GetParam();
    const grid::StructuredMesh mesh = grid::MakeGrid(row.type, 5, 4, 3);
    std::mt19937 random(7);
    std::vector<std::uint32_t> number(mesh.nodeNum);
    std::iota(number.begin(), number.end(), 0u);
    std::shuffle(number.begin(), number.end(), random);
    std::vector<std::uint32_t> order(mesh.elemNum);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::uint32_t> conn;
    for (const std::uint32_t e : order) {
        for (std::uint32_t k = 0; k < mesh.nodesPerElem; ++k) {
            conn.push_back(number[mesh.connectivity[std::size_t{e} * mesh.nodesPerElem + k]]);
        }
    }
    ExpectSameInSlices(MakeArray(row.type, conn));
}

// Elements on few nodes at random: faces shared by two, three or more
// elements, elements that list a node twice (the search over sorted faces),
// nodes that no element uses.
TEST_P(TopologyInSlices, RandomArrays)
{
    const TypeCase& row = GetParam();
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::uint32_t nodeNum = NodesOf(row.type) + 2 + seed * 5;
        const std::uint32_t elemNum = seed == 0 ? 3 : 40 * seed;
        const bool repeats = seed % 2 == 1;
        std::vector<std::uint32_t> conn;
        for (std::uint32_t e = 0; e < elemNum; ++e) {
            std::vector<std::uint32_t> nodes(nodeNum);
            std::iota(nodes.begin(), nodes.end(), 0u);
            std::shuffle(nodes.begin(), nodes.end(), random);
            for (std::uint32_t k = 0; k < NodesOf(row.type); ++k) {
                conn.push_back(repeats && random() % 5 == 0 ? nodes[0] : nodes[k]);
            }
        }
        ExpectSameInSlices(MakeArray(row.type, conn));
    }
}

// Many elements around one hub node, so that a turn meets more nodes than
// it compares one by one.
TEST_P(TopologyInSlices, FanAroundOneNode)
{
    const TypeCase& row = GetParam();
    const std::uint32_t perElem = NodesOf(row.type);
    std::vector<std::uint32_t> conn;
    for (std::uint32_t e = 0; e < 300; ++e) {
        conn.push_back(0);  // the hub, and for the others the fan's rim
        for (std::uint32_t k = 1; k < perElem; ++k)
            conn.push_back(1 + (e * (perElem - 1) + k) % 500);
    }
    ExpectSameInSlices(MakeArray(row.type, conn));
}

INSTANTIATE_TEST_SUITE_P(Types, TopologyInSlices, testing::ValuesIn(kTypes),
                         testsupport::CaseName{});

}  // namespace
