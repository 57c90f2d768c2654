#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "model_builders.h"
#include "standard_output.h"
#include "topology_test_util.h"

namespace {

using testsupport::MakeAry;

using Pairs = std::vector<NodePair>;

struct EdgeCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::vector<std::uint32_t> connectivity;
    Pairs edges;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

const EdgeCase kEdgeCases[] = {
    {"NoElements", "QUAD", 4, {}, {}},
    {"SingleTri", "TRI", 3, {0, 1, 2}, {{0, 1}, {1, 2}, {2, 0}}},
    // the shared side 1-2 is reported once, by element 1, where it runs 2 -> 1
    {"TwoTris", "TRI", 3, {0, 1, 2, 2, 1, 3}, {{0, 1}, {2, 0}, {2, 1}, {1, 3}, {3, 2}}},
    // both walk the shared side 1 -> 2, from the smaller number: nobody reports it
    {"TwoTrisSameDirection", "TRI", 3, {0, 1, 2, 1, 2, 3}, {{0, 1}, {2, 0}, {2, 3}, {3, 1}}},
    {"SingleQuad", "QUAD", 4, {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
    // 3---4---5
    // |   |   |   element 0: 0, 1, 4, 3; element 1: 1, 2, 5, 4
    // 0---1---2   the side 1-4 is reported by element 1, where it runs 4 -> 1
    {"TwoQuads",
     "QUAD",
     4,
     {0, 1, 4, 3, 1, 2, 5, 4},
     {{0, 1}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 4}, {4, 1}}},
    {"SingleTet", "TET", 4, {0, 1, 2, 3}, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
    // sorted by first, then second, whatever the local order
    {"TwoTets",
     "TET",
     4,
     {4, 3, 2, 1, 2, 0, 3, 1},
     {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}},
    // node 3 is used by no element and contributes nothing
    {"TetWithUnusedNode", "TET", 4, {0, 1, 2, 4}, {{0, 1}, {0, 2}, {0, 4}, {1, 2}, {1, 4}, {2, 4}}},
    {"SingleHex",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7},
     {{0, 1},
      {0, 3},
      {0, 4},
      {1, 2},
      {1, 5},
      {2, 3},
      {2, 6},
      {3, 7},
      {4, 5},
      {4, 7},
      {5, 6},
      {6, 7}}},
    // by the corners of each first node: for node 1 its corner in element 0
    // (local 1: 0, 2, 5) comes before the one in element 1 (local 0: 8, 2, 5)
    {"TwoHexShareFace",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7, 1, 8, 9, 2, 5, 10, 11, 6},
     {{0, 1}, {0, 3}, {0, 4}, {1, 2},  {1, 5}, {1, 8},  {2, 3}, {2, 6},  {2, 9},  {3, 7},
      {4, 5}, {4, 7}, {5, 6}, {5, 10}, {6, 7}, {6, 11}, {8, 9}, {8, 10}, {9, 11}, {10, 11}}},
    // a HEX listing its top face first: for one first node the pairs follow
    // the adjacency of the node's local position, not the node numbers
    {"HexTopFirst",
     "HEX",
     8,
     {4, 5, 6, 7, 0, 1, 2, 3},
     {{0, 4},
      {0, 1},
      {0, 3},
      {1, 5},
      {1, 2},
      {2, 6},
      {2, 3},
      {3, 7},
      {4, 5},
      {4, 7},
      {5, 6},
      {6, 7}}},
};

class ElemAryUnsEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(ElemAryUnsEdges, ListsEveryEdgeOnceInOrder)
{
    const EdgeCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    const testsupport::AryState before(ary);
    std::uint32_t edgeNum = 999;
    Pairs edges(4, NodePair{7, 7});
    EXPECT_TRUE(ary.MakeEdgeList(edgeNum, edges));
    EXPECT_EQ(c.edges.size(), edgeNum);
    EXPECT_EQ(c.edges, edges);
    EXPECT_EQ(edges.size(), edges.capacity());
    testsupport::ExpectUnchanged(before, ary);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsEdges, testing::ValuesIn(kEdgeCases),
                         testsupport::CaseName{});

// POINT and LINE arrays have no edge list: two lines, then the run ends.
TEST(ElemAryUnsEdgesDeathTest, PointAndLineEndTheRun)
{
    struct Row {
        field::CElemAry_UNS ary;
        const char* pattern;
    };
    const Row rows[] = {
        {MakeAry("POINT", 1, {0, 1}), "^Error!-->Not Implimented\nElem Type : 0\n$"},
        {MakeAry("LINE", 2, {0, 1, 1, 2}), "^Error!-->Not Implimented\nElem Type : 1\n$"},
    };
    for (const Row& row : rows) {
        EXPECT_EXIT(testsupport::WithStdoutOnStderr([&row] {
                        std::uint32_t edgeNum = 0;
                        Pairs edges;
                        row.ary.MakeEdgeList(edgeNum, edges);
                    }),
                    testing::ExitedWithCode(EXIT_FAILURE), row.pattern);
    }
}

}  // namespace
