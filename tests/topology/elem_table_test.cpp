// The topology operations as free functions over a caller's element table:
// a part of a larger connectivity, with no element array around it.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.h"
#include "topology/boundary.h"
#include "topology/edge_list.h"
#include "topology/elem_table.h"
#include "topology/neighbors.h"
#include "topology/node_elem_index.h"
#include "topology/node_graph.h"
#include "topology_test_util.h"

namespace {

using field::topology::ElemTableOf;

// Three tetrahedra in a row: A on 0-3, B on 4, 3, 2, 1 (sharing the
// triangle 1, 2, 3 with A) and C on 5, 4, 3, 2 (sharing 2, 3, 4 with B).
const std::vector<std::uint32_t> kThreeTets = {0, 1, 2, 3, 4, 3, 2, 1, 5, 4, 3, 2};

template <typename Entry>
std::vector<std::vector<Entry>> RowsOf(const field::CompressedRows<Entry>& rows)
{
    std::vector<std::vector<Entry>> out;
    for (std::uint32_t v = 0; v < rows.KeyNum(); ++v) {
        const auto row = rows.View().Row(v);
        out.emplace_back(row.begin(), row.end());
    }
    return out;
}

TEST(TopologyOverATable, TakesAPartOfACallersConnectivityAsItsElements)
{
    // B and C alone, numbered 0 and 1 in the part; A, outside it, is no
    // neighbour, and node 0, which only A uses, has empty rows.
    const auto part = ElemTableOf(ElemType::TET, 4, 2, kThreeTets.data() + 4);
    EXPECT_EQ(6u, part.nodeNum);

    EXPECT_EQ((std::vector<std::int32_t>{-1, -1, -1, 1, 0, -1, -1, -1}),
              field::topology::FaceNeighbors(part));

    const auto index = field::topology::NodeElemIndex(part);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 1, 3, 5, 7, 8}), index.start);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 1, 0, 1, 0, 1, 1}), index.entries);

    EXPECT_EQ((std::vector<std::vector<std::uint32_t>>{{},
                                                       {2, 3, 4},
                                                       {1, 3, 4, 5},
                                                       {1, 2, 4, 5},
                                                       {1, 2, 3, 5},
                                                       {2, 3, 4}}),
              RowsOf(field::topology::NodeGraph(part)));

    EXPECT_EQ(
        (std::vector<
            NodePair>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 5}}),
        field::topology::EdgeList(part));

    const field::topology::OwnedElemTable boundary = field::topology::Boundary(part);
    EXPECT_EQ(ElemType::TRI, boundary.type);
    EXPECT_EQ(3u, boundary.perElem);
    EXPECT_EQ(6u, boundary.ElemNum());
    EXPECT_EQ((std::vector<std::uint32_t>{3, 2, 1, 4, 1, 2, 4, 3, 1, 5, 2, 3, 5, 4, 2, 5, 3, 4}),
              boundary.conn);

    // The whole table: A and B now share a face as well.
    const auto whole = ElemTableOf(ElemType::TET, 4, 3, kThreeTets.data());
    EXPECT_EQ((std::vector<std::int32_t>{1, -1, -1, -1, 0, -1, -1, 2, 1, -1, -1, -1}),
              field::topology::FaceNeighbors(whole));
    EXPECT_EQ(8u, field::topology::Boundary(whole).ElemNum());
}

TEST(TopologyOverATable, AnEmptyTableHasOneNodeAndNothingElse)
{
    const auto empty = ElemTableOf(ElemType::HEX, 8, 0, nullptr);
    EXPECT_EQ(1u, empty.nodeNum);
    EXPECT_TRUE(field::topology::FaceNeighbors(empty).empty());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), field::topology::NodeGraph(empty).start);
    EXPECT_TRUE(field::topology::EdgeList(empty).empty());
    EXPECT_EQ(0u, field::topology::Boundary(empty).ElemNum());
}

TEST(TopologyOverATable, TypesWithoutBoundaryOrEdgesEndTheRunWithTheirLines)
{
    const std::vector<std::uint32_t> nodes = {0, 1, 1, 2};
    {
        const field::CThreadCapture capture;
        EXPECT_THROW(field::topology::Boundary(ElemTableOf(ElemType::LINE, 2, 2, nodes.data())),
                     field::FatalModelExit);
        EXPECT_EQ("Error!-->Not Implimented (Elem Type:)\n", capture.Text());
    }
    {
        const field::CThreadCapture capture;
        EXPECT_THROW(field::topology::EdgeList(ElemTableOf(ElemType::POINT, 1, 4, nodes.data())),
                     field::FatalModelExit);
        EXPECT_EQ("Error!-->Not Implimented\nElem Type : 0\n", capture.Text());
    }
}

}  // namespace
