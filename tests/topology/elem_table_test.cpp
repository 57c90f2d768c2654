// The topology operations as free functions over a caller's element table:
// a part of a larger connectivity, with no element array around it.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.h"
#include "forced_slices.h"
#include "grid/mesh_grid.h"
#include "standard_output.h"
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

namespace {

// The outer faces of part of a grid, from the whole grid's neighbours, are
// those Boundary finds for a table of the part alone, row for row, on one
// thread and in slices; a part of every other cell, of none and of all.
TEST(BoundaryOfKept, IsTheBoundaryOfTheKeptElementsAlone)
{
    for (const ElemType type : {ElemType::HEX, ElemType::TET}) {
        const grid::StructuredMesh mesh = grid::MakeGrid(type, 5, 4, 3);
        const auto whole =
            ElemTableOf(type, mesh.nodesPerElem, mesh.elemNum, mesh.connectivity.data());
        const std::vector<std::int32_t> neighbors = field::topology::FaceNeighbors(whole);
        const auto part = [&](auto&& keep) {
            std::vector<std::uint8_t> kept(mesh.elemNum);
            std::vector<std::uint32_t> conn;
            for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
                kept[e] = keep(e) ? 1 : 0;
                if (!kept[e]) continue;
                const std::uint32_t* row =
                    mesh.connectivity.data() + std::size_t{e} * mesh.nodesPerElem;
                conn.insert(conn.end(), row, row + mesh.nodesPerElem);
            }
            return std::make_pair(kept, conn);
        };
        const std::function<bool(std::uint32_t)> keeps[] = {
            [](std::uint32_t e) { return (e * 7 / 3) % 2 == 0; },
            [](std::uint32_t) { return false; },
            [](std::uint32_t) { return true; },
            [&](std::uint32_t e) { return e < mesh.elemNum / 2; },
        };
        for (const auto& keep : keeps) {
            const auto [kept, conn] = part(keep);
            const auto alone =
                ElemTableOf(type, mesh.nodesPerElem,
                            static_cast<std::uint32_t>(conn.size() / mesh.nodesPerElem),
                            conn.data());
            const field::topology::OwnedElemTable expected = field::topology::Boundary(alone);
            for (const int slices : {0, 7}) {
                SCOPED_TRACE(slices);
                const testsupport::CForcedSlices forced(slices);
                const field::topology::OwnedElemTable found =
                    field::topology::BoundaryOfKept(whole, neighbors, kept);
                EXPECT_EQ(expected.type, found.type);
                EXPECT_EQ(expected.perElem, found.perElem);
                EXPECT_EQ(expected.conn, found.conn);
            }
        }
    }
}

// Marks or neighbours too few for the elements: one line, no faces.
TEST(BoundaryOfKept, RefusesTablesTooShort)
{
    const auto table = ElemTableOf(ElemType::TET, 4, 2, kThreeTets.data());
    const std::vector<std::int32_t> neighbors = field::topology::FaceNeighbors(table);
    for (const auto& [marks, across] :
         {std::make_pair(std::vector<std::uint8_t>{1}, neighbors),
          std::make_pair(std::vector<std::uint8_t>{1, 1},
                         std::vector<std::int32_t>(neighbors.begin(), neighbors.end() - 1))}) {
        testsupport::CCapturedStdout out;
        const field::topology::OwnedElemTable found =
            field::topology::BoundaryOfKept(table, across, marks);
        EXPECT_TRUE(found.conn.empty());
        EXPECT_EQ(
            "Error!-->The kept marks or the neighbour table hold fewer entries than the 2 "
            "elements need\n",
            out.Text());
    }
}

}  // namespace
