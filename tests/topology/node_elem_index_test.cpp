#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "model_builders.h"
#include "topology_test_util.h"

namespace {

using testsupport::MakeAry;

struct IndexCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::vector<std::uint32_t> connectivity;
    std::uint32_t nodeNum;
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> elems;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

const IndexCase kIndexCases[] = {
    {"NoElements", "TRI", 3, {}, 1, {0, 0}, {}},
    // 0---1      element 0: 0, 1, 2
    //  \ / \     element 1: 2, 1, 3
    //   2---3
    {"TwoTris", "TRI", 3, {0, 1, 2, 2, 1, 3}, 4, {0, 1, 3, 5, 6}, {0, 0, 1, 0, 1, 1}},
    // nodes 2 and 4 are used by no element: their ranges are empty
    {"UnusedNodes", "TRI", 3, {0, 1, 3}, 5, {0, 1, 2, 2, 3, 3}, {0, 0, 0}},
    // element 0 lists node 0 twice: two adjacent entries in its range
    {"NodeListedTwice", "TRI", 3, {0, 0, 1, 1, 2, 0}, 3, {0, 3, 5, 6}, {0, 0, 1, 0, 1, 1}},
    // elements come out ascending whatever the order they list the node in
    {"Ascending",
     "QUAD",
     4,
     {3, 2, 1, 0, 0, 1, 2, 3, 1, 3, 0, 2},
     4,
     {0, 3, 6, 9, 12},
     {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
};

class NodeElemIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(NodeElemIndex, ListsTheElementsOfEveryNode)
{
    const IndexCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    const testsupport::AryState before(ary);
    std::vector<std::uint32_t> start(c.nodeNum + 1, 77);
    std::uint32_t total = 12345;
    std::vector<std::uint32_t> elems(3, 9);
    EXPECT_TRUE(ary.MakeNodeElemIndex(c.nodeNum, start, total, elems));
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.connectivity.size(), total);
    EXPECT_EQ(c.elems, elems);
    testsupport::ExpectUnchanged(before, ary);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeElemIndex, testing::ValuesIn(kIndexCases),
                         testsupport::CaseName{});

// A count that leaves node numbers at or above it, or an offset table that is
// too short, is refused before anything is written.
TEST(NodeElemIndexRefusal, LeavesOutputsAlone)
{
    const field::CElemAry_UNS ary = MakeAry("TRI", 3, {0, 1, 5});
    const testsupport::CountRefusal rows[] = {
        {5, 6,
         "Error!-->Node count 5 is not above the largest node number 5 of the element array\n"},
        {0, 1,
         "Error!-->Node count 0 is not above the largest node number 5 of the element array\n"},
        {6, 6, "Error!-->Node-to-element offset table has room for 6 entries, 7 needed\n"},
    };
    for (const testsupport::CountRefusal& row : rows) {
        SCOPED_TRACE(row.line);
        std::vector<std::uint32_t> start(row.startSize, 77);
        std::uint32_t total = 12345;
        std::vector<std::uint32_t> elems(2, 9);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ary.MakeNodeElemIndex(row.nodeNum, start, total, elems));
        EXPECT_EQ(row.line, testing::internal::GetCapturedStdout());
        EXPECT_EQ(std::vector<std::uint32_t>(row.startSize, 77), start);
        EXPECT_EQ(12345u, total);
        EXPECT_EQ(std::vector<std::uint32_t>(2, 9), elems);
    }
}

}  // namespace
