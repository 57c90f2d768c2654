#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "model_builders.h"
#include "standard_output.h"
#include "topology/elem_type.h"
#include "topology_test_util.h"

namespace {

using testsupport::MakeAry;

struct NeighborCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::vector<std::uint32_t> connectivity;
    std::vector<std::int32_t> neighbors;
};

void PrintTo(const NeighborCase& c, std::ostream* os) { *os << c.name; }

const NeighborCase kNeighborCases[] = {
    {"NoElements", "HEX", 8, {}, {}},
    // 0---1      element 0: 0, 1, 2 (face 0 is the side 1-2)
    //  \ / \     element 1: 2, 1, 3 (face 2 is the side 2-1)
    //   2---3
    {"TwoTrisShareSide", "TRI", 3, {0, 1, 2, 2, 1, 3}, {1, -1, -1, -1, -1, 0}},
    {"SingleTet", "TET", 4, {0, 1, 2, 3}, {-1, -1, -1, -1}},
    // three triangles on the side 0-1: each gets the lowest-numbered other one
    {"ThreeTrisOneSide", "TRI", 3, {0, 1, 2, 1, 0, 3, 0, 1, 4}, {-1, -1, 1, -1, -1, 0, -1, -1, 0}},
    {"PointArrayHasNoFaces", "POINT", 1, {0, 1, 2}, {}},
    // 0---1---2, 3---1: the lines meeting at node 1 see the lowest other one
    {"LineEnds", "LINE", 2, {0, 1, 1, 2, 3, 1}, {-1, 1, 0, -1, -1, 0}},
    // the shared triangle 1, 2, 3 listed in the opposite order by element 1
    {"TetsShareFaceReversed", "TET", 4, {0, 1, 2, 3, 4, 3, 2, 1}, {1, -1, -1, -1, 0, -1, -1, -1}},
    // two hexahedra on nodes 0-7 and 8-15 side by side, sharing face 2 of the
    // first (1, 2, 6, 5), which is face 4 of the second
    {"TwoHexShareFace",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7, 1, 8, 9, 2, 5, 10, 11, 6},
     {-1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 0, -1}},
    // element 1 uses nodes 0-3, the bottom face of element 0, but not as one
    // of its own faces: no neighbours
    {"HexSharesFourNodesNotAFace",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 2, 9, 10, 1, 11, 3},
     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    // element 1 lists node 1 twice; its faces (1, 2) and (2, 1) both match
    // the side 1-2 of element 0, its face (1, 1) matches nothing
    {"NodeListedTwice", "TRI", 3, {0, 1, 2, 1, 1, 2}, {1, -1, -1, 0, 0, -1}},
    // the face (0, 0) of element 1 lies inside the side 0-1 of element 0, so
    // element 1 is across that side although it does not use node 1
    {"DegenerateFaceInsideSide", "TRI", 3, {0, 1, 2, 0, 0, 3}, {-1, -1, 1, -1, -1, -1}},
};

class ElemAryUnsNeighbors : public testing::TestWithParam<NeighborCase> {};

TEST_P(ElemAryUnsNeighbors, FindsTheElementAcrossEveryFace)
{
    const NeighborCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    const testsupport::AryState before(ary);
    std::vector<std::int32_t> neighbors(c.neighbors.size(), 555);
    EXPECT_TRUE(ary.MakeNeighbors(neighbors));
    EXPECT_EQ(c.neighbors, neighbors);
    testsupport::ExpectUnchanged(before, ary);
}

// The search over an index the caller built gives the same table.
TEST_P(ElemAryUnsNeighbors, SearchOverCallersIndexAgrees)
{
    const NeighborCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    // an index for more nodes than the array uses serves as well
    const std::uint32_t nodeNum = ary.GetNodeNum() + 2;
    std::vector<std::uint32_t> start(nodeNum + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> elems;
    ASSERT_TRUE(ary.MakeNodeElemIndex(nodeNum, start, total, elems));
    std::vector<std::int32_t> neighbors(c.neighbors.size(), 555);
    EXPECT_TRUE(ary.FindFaceNeighbors(nodeNum, start, elems, neighbors));
    EXPECT_EQ(c.neighbors, neighbors);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsNeighbors, testing::ValuesIn(kNeighborCases),
                         testsupport::CaseName{});

TEST(ElemAryUnsNeighborsRefusal, ShortTableIsLeftAlone)
{
    const field::CElemAry_UNS ary = MakeAry("TRI", 3, {0, 1, 2, 2, 1, 3});
    std::vector<std::int32_t> neighbors(5, 555);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ary.MakeNeighbors(neighbors));
    EXPECT_EQ("Error!-->Neighbour table has room for 5 entries, 6 needed\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::int32_t>(5, 555), neighbors);
}

// The search over a caller's index refuses a count that is not above every
// node number, an index too short for the count, and a neighbour table too
// short for the faces, each with one line; nothing is written.
TEST(ElemAryUnsNeighborsRefusal, SearchChecksTheCallersIndex)
{
    const field::CElemAry_UNS ary = MakeAry("TRI", 3, {0, 1, 5, 5, 1, 2});
    const testsupport::IndexRefusal rows[] = {
        {5, 7, 6, 6,
         "Error!-->Node count 5 is not above the largest node number 5 of the element array\n"},
        {6, 6, 6, 6, "Error!-->Node-to-element offset table has room for 6 entries, 7 needed\n"},
        {6, 7, 5, 6, "Error!-->Node-to-element table has room for 5 entries, 6 needed\n"},
        {6, 7, 6, 5, "Error!-->Neighbour table has room for 5 entries, 6 needed\n"},
    };
    for (const testsupport::IndexRefusal& row : rows) {
        SCOPED_TRACE(row.line);
        const testsupport::CutIndex index(ary, row);
        std::vector<std::int32_t> neighbors(row.outSize, 555);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ary.FindFaceNeighbors(row.nodeNum, index.start, index.elems, neighbors));
        EXPECT_EQ(row.line, testing::internal::GetCapturedStdout());
        EXPECT_EQ(std::vector<std::int32_t>(row.outSize, 555), neighbors);
    }
}

// Arrays whose nodes per element differ from their type's count (SetElems
// stores any count) are refused before a face table reads past an element.
struct ShapeCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    const char* line;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

const ShapeCase kShapeCases[] = {
    {"HexOfFour", "HEX", 4,
     "Error!-->Element array of type HEX has 4 nodes per element; the type needs 8"},
    {"TriOfTwo", "TRI", 2,
     "Error!-->Element array of type TRI has 2 nodes per element; the type needs 3"},
    {"TetOfFive", "TET", 5,
     "Error!-->Element array of type TET has 5 nodes per element; the type needs 4"},
    {"QuadOfThree", "QUAD", 3,
     "Error!-->Element array of type QUAD has 3 nodes per element; the type needs 4"},
};

class TopologyShapeDeathTest : public testing::TestWithParam<ShapeCase> {
protected:
    field::CElemAry_UNS Ary() const
    {
        const ShapeCase& c = GetParam();
        std::vector<std::uint32_t> nodes(2 * c.nodesPerElem);
        for (std::uint32_t k = 0; k < nodes.size(); ++k) nodes[k] = k;
        return MakeAry(c.type, c.nodesPerElem, nodes);
    }
};

TEST_P(TopologyShapeDeathTest, EveryFaceOrEdgeOperationRefuses)
{
    const field::CElemAry_UNS ary = Ary();
    const std::string pattern = std::string("^") + GetParam().line + "\n$";
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([&ary] {
                    std::vector<std::int32_t> neighbors(1000);
                    ary.MakeNeighbors(neighbors);
                }),
                testing::ExitedWithCode(EXIT_FAILURE), pattern);
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([&ary] { ary.MakeBoundary(); }),
                testing::ExitedWithCode(EXIT_FAILURE), pattern);
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([&ary] {
                    std::uint32_t edgeNum = 0;
                    std::vector<NodePair> edges;
                    ary.MakeEdgeList(edgeNum, edges);
                }),
                testing::ExitedWithCode(EXIT_FAILURE), pattern);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopologyShapeDeathTest, testing::ValuesIn(kShapeCases),
                         testsupport::CaseName{});

// The search written as plainly as possible: for every face, the elements
// around its first node in ascending order, each tested face by face against
// a mark array; the first other element with a face all of whose nodes are
// marked.
std::vector<std::int32_t> ReferenceNeighbors(const field::CElemAry_UNS& ary)
{
    const ElemTopology& topo = TopologyOf(ary.GetElemType());
    const std::uint32_t p = ary.GetNodesPerElem();
    const std::vector<std::uint32_t>& conn = ary.GetConnectivity();
    std::vector<std::vector<std::uint32_t>> around(ary.GetNodeNum());
    for (std::uint32_t e = 0; e < ary.GetElemNum(); ++e) {
        for (std::uint32_t k = 0; k < p; ++k) around[conn[e * p + k]].push_back(e);
    }
    auto node = [&](std::uint32_t e, std::int32_t face, std::int32_t m) {
        return conn[e * p + topo.faceNodes[face * topo.faceStride + m]];
    };
    std::vector<char> mark(ary.GetNodeNum(), 0);
    std::vector<std::int32_t> table;
    for (std::uint32_t i = 0; i < ary.GetElemNum(); ++i) {
        for (std::int32_t j = 0; j < topo.faceCount; ++j) {
            for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) mark[node(i, j, m)] = 1;
            std::int32_t found = -1;
            for (std::uint32_t a : around[node(i, j, 0)]) {
                if (a == i) continue;
                for (std::int32_t l = 0; l < topo.faceCount && found < 0; ++l) {
                    bool all = true;
                    for (std::int32_t m = 0; m < topo.faceSize[l]; ++m)
                        all &= mark[node(a, l, m)] != 0;
                    if (all) found = static_cast<std::int32_t>(a);
                }
                if (found >= 0) break;
            }
            table.push_back(found);
            for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) mark[node(i, j, m)] = 0;
        }
    }
    return table;
}

// Random meshes over few nodes, where faces are shared by two, three or more
// elements, some also with elements that list a node twice (which the search
// treats apart): MakeNeighbors gives what the plain search gives.
struct RandomMeshCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::uint32_t nodePool;  // node numbers drawn from 0 to nodePool - 1
    std::uint32_t elemNum;
    double repeatShare;  // share of the elements that list a node twice
};

void PrintTo(const RandomMeshCase& c, std::ostream* os) { *os << c.name; }

const RandomMeshCase kRandomMeshCases[] = {
    {"Lines", "LINE", 2, 6, 30, 0.0},        {"Tris", "TRI", 3, 6, 60, 0.0},
    {"Quads", "QUAD", 4, 6, 60, 0.0},        {"Tets", "TET", 4, 7, 80, 0.0},
    {"Hexes", "HEX", 8, 10, 120, 0.0},       {"LinesRepeating", "LINE", 2, 6, 30, 0.2},
    {"TrisRepeating", "TRI", 3, 6, 60, 0.2}, {"QuadsRepeating", "QUAD", 4, 6, 60, 0.2},
    {"TetsRepeating", "TET", 4, 7, 80, 0.2}, {"HexesRepeating", "HEX", 8, 10, 120, 0.2},
};

class ElemAryUnsNeighborsReference : public testing::TestWithParam<RandomMeshCase> {};

TEST_P(ElemAryUnsNeighborsReference, AgreesWithThePlainSearch)
{
    const RandomMeshCase& c = GetParam();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::vector<std::uint32_t> pool(c.nodePool);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // each element a random choice of distinct nodes in random order,
        // some then with one node listed in place of another
        std::vector<std::uint32_t> nodes;
        for (std::uint32_t e = 0; e < c.elemNum; ++e) {
            for (std::uint32_t v = 0; v < c.nodePool; ++v) pool[v] = v;
            std::shuffle(pool.begin(), pool.end(), random);
            if (share(random) < c.repeatShare) pool[random() % c.nodesPerElem] = pool[0];
            nodes.insert(nodes.end(), pool.begin(), pool.begin() + c.nodesPerElem);
        }
        const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, nodes);
        const std::vector<std::int32_t> expected = ReferenceNeighbors(ary);
        std::vector<std::int32_t> neighbors(expected.size(), 555);
        ASSERT_TRUE(ary.MakeNeighbors(neighbors));
        ASSERT_EQ(expected, neighbors);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsNeighborsReference, testing::ValuesIn(kRandomMeshCases),
                         testsupport::CaseName{});

// A fan of many elements around one edge, once with an element elsewhere that
// lists a node twice: both searches stay fast where the face's first node is
// the hub (a quadratic search would take seconds here).
TEST(ElemAryUnsNeighborsFan, HubDoesNotSlowTheSearch)
{
    const std::uint32_t fan = 40000;
    for (const bool withRepeat : {false, true}) {
        SCOPED_TRACE(withRepeat);
        std::vector<std::uint32_t> nodes;
        for (std::uint32_t t = 0; t < fan; ++t) {
            nodes.insert(nodes.end(), {0u, 1u, 2 + t, 2 + (t + 1) % fan});
        }
        if (withRepeat) nodes.insert(nodes.end(), {fan + 2, fan + 2, fan + 3, fan + 4});
        const field::CElemAry_UNS ary = MakeAry("TET", 4, nodes);
        std::vector<std::int32_t> neighbors(nodes.size());
        ASSERT_TRUE(ary.MakeNeighbors(neighbors));
        // tet t shares the face (0, 1, 2 + t + 1) with tet t + 1 and the face
        // (0, 1, 2 + t) with tet t - 1, around the ring
        for (std::uint32_t t = 0; t < fan; ++t) {
            const auto* row = neighbors.data() + std::size_t{t} * 4;
            const std::int32_t next = static_cast<std::int32_t>((t + 1) % fan);
            const std::int32_t previous = static_cast<std::int32_t>((t + fan - 1) % fan);
            ASSERT_EQ(1, std::count(row, row + 4, next)) << "tet " << t;
            ASSERT_EQ(1, std::count(row, row + 4, previous)) << "tet " << t;
        }
    }
}

// A fan of tetrahedra that each list the hub twice, (0, 0, 2 + t, 3 + t)
// around a ring: every element repeats a node, so no group shortcut applies.
// Tet t shares the side {0, 2 + t} (its face 3) with tet t - 1 and the side
// {0, 3 + t} (its face 2) with tet t + 1, and both sides lie in its faces 0
// and 1, (0, a, b), which so get the lower of the two. A search that scans
// the hub's elements per face takes minutes here.
TEST(ElemAryUnsNeighborsFan, HubListedTwiceInEveryElement)
{
    const std::uint32_t fan = 40000;
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t t = 0; t < fan; ++t)
        nodes.insert(nodes.end(), {0u, 0u, 2 + t, 2 + (t + 1) % fan});
    const field::CElemAry_UNS ary = MakeAry("TET", 4, nodes);
    std::vector<std::int32_t> neighbors(nodes.size());
    ASSERT_TRUE(ary.MakeNeighbors(neighbors));
    for (std::uint32_t t = 0; t < fan; ++t) {
        const std::int32_t next = static_cast<std::int32_t>((t + 1) % fan);
        const std::int32_t previous = static_cast<std::int32_t>((t + fan - 1) % fan);
        const std::int32_t lower = std::min(next, previous);
        const std::vector<std::int32_t> expected{lower, lower, next, previous};
        ASSERT_EQ(expected, std::vector<std::int32_t>(neighbors.begin() + t * 4,
                                                      neighbors.begin() + t * 4 + 4))
            << "tet " << t;
    }
    // the same rule on a ring small enough for the plain search
    std::vector<std::uint32_t> small(nodes.begin(), nodes.begin() + 4 * 50);
    small[4 * 49 + 3] = 2;
    const field::CElemAry_UNS smallAry = MakeAry("TET", 4, small);
    std::vector<std::int32_t> smallNeighbors(small.size());
    ASSERT_TRUE(smallAry.MakeNeighbors(smallNeighbors));
    EXPECT_EQ(ReferenceNeighbors(smallAry), smallNeighbors);
}

}  // namespace
