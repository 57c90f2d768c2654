#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/elem_type.h"
#include "tests/topology/topology_test_util.h"

namespace {

using topotest::MakeAry;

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
    {"ThreeTrisOneSide", "TRI", 3, {0, 1, 2, 1, 0, 3, 0, 1, 4},
     {-1, -1, 1, -1, -1, 0, -1, -1, 0}},
    {"PointArrayHasNoFaces", "POINT", 1, {0, 1, 2}, {}},
    // 0---1---2, 3---1: the lines meeting at node 1 see the lowest other one
    {"LineEnds", "LINE", 2, {0, 1, 1, 2, 3, 1}, {-1, 1, 0, -1, -1, 0}},
    // the shared triangle 1, 2, 3 listed in the opposite order by element 1
    {"TetsShareFaceReversed", "TET", 4, {0, 1, 2, 3, 4, 3, 2, 1}, {1, -1, -1, -1, 0, -1, -1, -1}},
    // two hexahedra on nodes 0-7 and 8-15 side by side, sharing face 2 of the
    // first (1, 2, 6, 5), which is face 4 of the second
    {"TwoHexShareFace", "HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7, 1, 8, 9, 2, 5, 10, 11, 6},
     {-1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 0, -1}},
    // element 1 uses nodes 0-3, the bottom face of element 0, but not as one
    // of its own faces: no neighbours
    {"HexSharesFourNodesNotAFace", "HEX", 8,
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
    const topotest::AryState before(ary);
    std::vector<std::int32_t> neighbors(c.neighbors.size(), 555);
    EXPECT_TRUE(ary.MakeNeighbors(neighbors));
    EXPECT_EQ(c.neighbors, neighbors);
    topotest::ExpectUnchanged(before, ary);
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
                         topotest::CaseName{});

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
    {"HexOfFour", "HEX", 4, "Error!-->Element array of type HEX has 4 nodes per element; the type needs 8"},
    {"TriOfTwo", "TRI", 2, "Error!-->Element array of type TRI has 2 nodes per element; the type needs 3"},
    {"TetOfFive", "TET", 5, "Error!-->Element array of type TET has 5 nodes per element; the type needs 4"},
    {"QuadOfThree", "QUAD", 3, "Error!-->Element array of type QUAD has 3 nodes per element; the type needs 4"},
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
    // error lines go to standard output; the child sends it to standard
    // error, where the death test looks
    static void ToStderr() { std::fflush(stdout), dup2(2, 1); }
};

TEST_P(TopologyShapeDeathTest, EveryFaceOrEdgeOperationRefuses)
{
    const field::CElemAry_UNS ary = Ary();
    const std::string pattern = std::string("^") + GetParam().line + "\n$";
    EXPECT_EXIT(
        {
            ToStderr();
            std::vector<std::int32_t> neighbors(1000);
            ary.MakeNeighbors(neighbors);
        },
        testing::ExitedWithCode(EXIT_FAILURE), pattern);
    EXPECT_EXIT(
        {
            ToStderr();
            ary.MakeBoundary();
        },
        testing::ExitedWithCode(EXIT_FAILURE), pattern);
    EXPECT_EXIT(
        {
            ToStderr();
            std::uint32_t edgeNum = 0;
            std::vector<NodePair> edges;
            ary.MakeEdgeList(edgeNum, edges);
        },
        testing::ExitedWithCode(EXIT_FAILURE), pattern);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopologyShapeDeathTest, testing::ValuesIn(kShapeCases),
                         topotest::CaseName{});

}  // namespace

namespace {

// Arrays whose elements never repeat a node are searched face group by face
// group; any element that repeats a node sends the whole array through the
// face-by-face search. The two must agree: on random meshes over few nodes,
// where faces are shared by two, three or more elements, the neighbours of
// an array equal those of the same array with one element appended that
// repeats a node and shares none with the others.
struct RandomMeshCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::uint32_t nodePool;  // node numbers drawn from 0 to nodePool - 1
    std::uint32_t elemNum;
};

void PrintTo(const RandomMeshCase& c, std::ostream* os) { *os << c.name; }

const RandomMeshCase kRandomMeshCases[] = {
    {"Lines", "LINE", 2, 6, 30},  {"Tris", "TRI", 3, 6, 60},     {"Quads", "QUAD", 4, 6, 60},
    {"Tets", "TET", 4, 7, 80},    {"Hexes", "HEX", 8, 10, 120},
};

class ElemAryUnsNeighborsPaths : public testing::TestWithParam<RandomMeshCase> {};

TEST_P(ElemAryUnsNeighborsPaths, GroupSearchAgreesWithFaceByFace)
{
    const RandomMeshCase& c = GetParam();
    const ElemType type = MakeAry(c.type, c.nodesPerElem, {}).GetElemType();
    const auto faceCount = static_cast<std::uint32_t>(TopologyOf(type).faceCount);
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // each element a random choice of distinct nodes in random order
        std::vector<std::uint32_t> nodes;
        std::vector<std::uint32_t> pool(c.nodePool);
        for (std::uint32_t e = 0; e < c.elemNum; ++e) {
            for (std::uint32_t v = 0; v < c.nodePool; ++v) pool[v] = v;
            std::shuffle(pool.begin(), pool.end(), random);
            nodes.insert(nodes.end(), pool.begin(), pool.begin() + c.nodesPerElem);
        }
        const field::CElemAry_UNS distinct = MakeAry(c.type, c.nodesPerElem, nodes);
        std::vector<std::uint32_t> withRepeat = nodes;
        for (std::uint32_t k = 0; k < c.nodesPerElem; ++k) {
            withRepeat.push_back(c.nodePool + (k == 0 ? 1 : k));
        }
        const field::CElemAry_UNS repeating = MakeAry(c.type, c.nodesPerElem, withRepeat);

        std::vector<std::int32_t> grouped(std::size_t{c.elemNum} * faceCount);
        std::vector<std::int32_t> faceByFace(grouped.size() + faceCount);
        ASSERT_TRUE(distinct.MakeNeighbors(grouped));
        ASSERT_TRUE(repeating.MakeNeighbors(faceByFace));
        faceByFace.resize(grouped.size());
        ASSERT_EQ(faceByFace, grouped);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsNeighborsPaths, testing::ValuesIn(kRandomMeshCases),
                         topotest::CaseName{});

}  // namespace
