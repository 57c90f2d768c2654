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

struct BoundaryCase {
    const char* name;
    const char* type;
    std::uint32_t nodesPerElem;
    std::vector<std::uint32_t> connectivity;
    ElemType boundaryType;
    std::uint32_t boundaryPerElem;
    std::vector<std::uint32_t> rows;
    std::uint32_t boundaryNodeNum;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

const BoundaryCase kBoundaryCases[] = {
    {"SingleTet",
     "TET",
     4,
     {0, 1, 2, 3},
     ElemType::TRI,
     3,
     {1, 2, 3, 0, 3, 2, 0, 1, 3, 0, 2, 1},
     4},
    {"SingleHex",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7},
     ElemType::QUAD,
     4,
     {0, 3, 2, 1, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7, 4, 5, 6, 7},
     8},
    // the shared triangle 1, 2, 3 is face 0 of both
    {"TwoTetsShareFace",
     "TET",
     4,
     {0, 1, 2, 3, 4, 3, 2, 1},
     ElemType::TRI,
     3,
     {0, 3, 2, 0, 1, 3, 0, 2, 1, 4, 1, 2, 4, 3, 1, 4, 2, 3},
     5},
    // face 2 of the first and face 4 of the second are shared
    {"TwoHexShareFace",
     "HEX",
     8,
     {0, 1, 2, 3, 4, 5, 6, 7, 1, 8, 9, 2, 5, 10, 11, 6},
     ElemType::QUAD,
     4,
     {0, 3, 2, 1, 0, 1, 5,  4, 2, 3, 7,  6,  3, 0, 4, 7,  4, 5,  6,  7,  //
      1, 2, 9, 8, 1, 8, 10, 5, 8, 9, 11, 10, 9, 2, 6, 11, 5, 10, 11, 6},
     12},
    {"SingleTri", "TRI", 3, {0, 1, 2}, ElemType::LINE, 2, {1, 2, 2, 0, 0, 1}, 3},
    {"SingleQuad", "QUAD", 4, {0, 1, 2, 3}, ElemType::LINE, 2, {0, 1, 1, 2, 2, 3, 3, 0}, 4},
    // the surface of a tetrahedron as four triangles: every side is shared
    {"EverySideShared", "TRI", 3, {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2}, ElemType::LINE, 2, {}, 1},
    // a fan around node 4: the outline keeps the source's node numbers and
    // so does not reach the inner node
    {"FanKeepsNodeNumbers",
     "TRI",
     3,
     {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4},
     ElemType::LINE,
     2,
     {0, 1, 1, 2, 2, 3, 3, 0},
     4},
    {"NoElements", "HEX", 8, {}, ElemType::QUAD, 4, {}, 1},
};

class ElemAryUnsBoundary : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ElemAryUnsBoundary, ListsUnsharedFacesInElementThenFaceOrder)
{
    const BoundaryCase& c = GetParam();
    const field::CElemAry_UNS ary = MakeAry(c.type, c.nodesPerElem, c.connectivity);
    const testsupport::AryState before(ary);
    const std::unique_ptr<field::CElemAry> result = ary.MakeBoundary();
    ASSERT_NE(nullptr, result);
    const auto* boundary = dynamic_cast<const field::CElemAry_UNS*>(result.get());
    ASSERT_NE(nullptr, boundary);
    EXPECT_EQ(c.boundaryType, boundary->GetElemType());
    EXPECT_EQ(c.boundaryPerElem, boundary->GetNodesPerElem());
    EXPECT_EQ(c.rows.size() / c.boundaryPerElem, boundary->GetElemNum());
    EXPECT_EQ(c.rows, boundary->GetConnectivity());
    EXPECT_EQ(c.boundaryNodeNum, boundary->GetNodeNum());
    testsupport::ExpectUnchanged(before, ary);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElemAryUnsBoundary, testing::ValuesIn(kBoundaryCases),
                         testsupport::CaseName{});

// POINT and LINE arrays have no boundary type: the empty name goes to
// SetElems, which reports it and ends the run.
TEST(ElemAryUnsBoundaryDeathTest, PointAndLineEndTheRun)
{
    const field::CElemAry_UNS points = MakeAry("POINT", 1, {0, 1});
    const field::CElemAry_UNS lines = MakeAry("LINE", 2, {0, 1, 1, 2});
    for (const field::CElemAry_UNS* ary : {&points, &lines}) {
        EXPECT_EXIT(testsupport::WithStdoutOnStderr([ary] { ary->MakeBoundary(); }),
                    testing::ExitedWithCode(EXIT_FAILURE),
                    "^Error!-->Not Implimented \\(Elem Type:\\)\n$");
    }
}

}  // namespace
