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
using Nodes = std::vector<std::uint32_t>;

struct GraphCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    Nodes connectivity;
    std::uint32_t nodeNum;
    Nodes start;
    Nodes nodes;
};

void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

// Every node of one HEX on nodes 0-7 next to the seven others.
GraphCase SingleHexCase()
{
    GraphCase c{"SingleHex", "HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7}, 8, {0}, {}};
    for (std::uint32_t v = 0; v < 8; ++v) {
        for (std::uint32_t u = 0; u < 8; ++u) {
            if (u != v) c.nodes.push_back(u);
        }
        c.start.push_back(7 * (v + 1));
    }
    return c;
}

const GraphCase kGraphCases[] = {
    {"SingleTri", "TRI", 3, {0, 1, 2}, 3, {0, 2, 4, 6}, {1, 2, 0, 2, 0, 1}},
    {"TwoTris", "TRI", 3, {0, 1, 2, 2, 1, 3}, 4, {0, 2, 5, 8, 10}, {1, 2, 0, 2, 3, 0, 1, 3, 1, 2}},
    SingleHexCase(),
    // nodes 3 and 4 lie beyond the array's own node count: empty rows
    {"CountAboveNodeNum", "TRI", 3, {0, 1, 2}, 5, {0, 2, 4, 6, 6, 6}, {1, 2, 0, 2, 0, 1}},
    // node 0 listed twice is not its own neighbour; node 1 is listed once
    {"NodeListedTwice", "TRI", 3, {0, 0, 1}, 2, {0, 1, 2}, {1, 0}},
    {"PointArray", "POINT", 1, {0, 1, 2}, 3, {0, 0, 0, 0}, {}},
    {"NoElementsNoNodes", "TRI", 3, {}, 0, {0}, {}},
    // rows ascend whatever the order of the elements and of their nodes
    {"RowsAscend",
     "QUAD",
     4,
     {5, 3, 1, 4, 4, 0, 2, 1},
     6,
     {0, 3, 8, 11, 14, 19, 22},
     {1, 2, 4, 0, 2, 3, 4, 5, 0, 1, 4, 1, 4, 5, 0, 1, 2, 3, 5, 1, 3, 4}},
};

class ElemAryUnsNodeGraph : public testing::TestWithParam<GraphCase> {};

TEST_P(ElemAryUnsNodeGraph, ListsTheOtherNodesOfEveryNodesElements)
{
    const GraphCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    const testsupport::AryState before(ary);
    Nodes start(c.nodeNum + 1, 77);
    std::uint32_t graphSize = 12345;
    Nodes nodes(3, 9);
    EXPECT_TRUE(ary.MakeNodeGraph(c.nodeNum, start, graphSize, nodes));
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.nodes.size(), graphSize);
    EXPECT_EQ(c.nodes, nodes);
    EXPECT_EQ(nodes.size(), nodes.capacity());
    testsupport::ExpectUnchanged(before, ary);
}

// The build from the caller's index gives the same graph and leaves the
// index as it was.
TEST_P(ElemAryUnsNodeGraph, BuildFromCallersIndexAgrees)
{
    const GraphCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    Nodes elemStart(c.nodeNum + 1);
    std::uint32_t total = 0;
    Nodes elems;
    ASSERT_TRUE(ary.MakeNodeElemIndex(c.nodeNum, elemStart, total, elems));
    const Nodes elemStartBefore = elemStart;
    const Nodes elemsBefore = elems;
    Nodes start(c.nodeNum + 1, 77);
    std::uint32_t graphSize = 12345;
    Nodes nodes;
    EXPECT_TRUE(ary.BuildNodeGraph(c.nodeNum, elemStart, total, elems, start, graphSize, nodes));
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.nodes, nodes);
    EXPECT_EQ(elemStartBefore, elemStart);
    EXPECT_EQ(elemsBefore, elems);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsNodeGraph, testing::ValuesIn(kGraphCases),
                         testsupport::CaseName{});

// A count that is not above every node number, or an offset table too short
// for the count, is refused with one line; nothing is written.
TEST(ElemAryUnsNodeGraphRefusal, LeavesOutputsAlone)
{
    const field::CElemAry_UNS ary = MakeAry("TRI", 3, {0, 1, 5, 5, 1, 2});
    const testsupport::CountRefusal rows[] = {
        {5, 6,
         "Error!-->Node count 5 is not above the largest node number 5 of the element array\n"},
        {3, 4,
         "Error!-->Node count 3 is not above the largest node number 5 of the element array\n"},
        {0, 1,
         "Error!-->Node count 0 is not above the largest node number 5 of the element array\n"},
        {6, 6, "Error!-->Node graph offset table has room for 6 entries, 7 needed\n"},
    };
    for (const testsupport::CountRefusal& row : rows) {
        SCOPED_TRACE(row.line);
        const testsupport::AryState before(ary);
        Nodes start(row.startSize, 77);
        std::uint32_t graphSize = 12345;
        Nodes nodes(2, 9);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ary.MakeNodeGraph(row.nodeNum, start, graphSize, nodes));
        EXPECT_EQ(row.line, testing::internal::GetCapturedStdout());
        EXPECT_EQ(Nodes(row.startSize, 77), start);
        EXPECT_EQ(12345u, graphSize);
        EXPECT_EQ(Nodes(2, 9), nodes);
        testsupport::ExpectUnchanged(before, ary);
    }
}

// The build from a caller's index refuses a count that is not above every
// node number, an index too short for the count, and an offset table too
// short for the graph, each with one line; nothing is written.
TEST(ElemAryUnsNodeGraphRefusal, BuildChecksTheCallersIndex)
{
    const field::CElemAry_UNS ary = MakeAry("TRI", 3, {0, 1, 5, 5, 1, 2});
    const testsupport::IndexRefusal rows[] = {
        {5, 7, 6, 7,
         "Error!-->Node count 5 is not above the largest node number 5 of the element array\n"},
        {6, 6, 6, 7, "Error!-->Node-to-element offset table has room for 6 entries, 7 needed\n"},
        {6, 7, 5, 7, "Error!-->Node-to-element table has room for 5 entries, 6 needed\n"},
        {6, 7, 6, 6, "Error!-->Node graph offset table has room for 6 entries, 7 needed\n"},
    };
    for (const testsupport::IndexRefusal& row : rows) {
        SCOPED_TRACE(row.line);
        const testsupport::CutIndex index(ary, row);
        Nodes start(row.outSize, 77);
        std::uint32_t graphSize = 12345;
        Nodes nodes(2, 9);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ary.BuildNodeGraph(row.nodeNum, index.start, index.total, index.elems, start,
                                        graphSize, nodes));
        EXPECT_EQ(row.line, testing::internal::GetCapturedStdout());
        EXPECT_EQ(Nodes(row.outSize, 77), start);
        EXPECT_EQ(12345u, graphSize);
        EXPECT_EQ(Nodes(2, 9), nodes);
    }
}

}  // namespace
