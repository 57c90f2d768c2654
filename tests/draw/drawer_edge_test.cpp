#include "draw/drawer_edge.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "case_name.h"
#include "fatal.h"
#include "model_builders.h"
#include "standard_output.h"

namespace {

using testsupport::CFakeElemAry;
using testsupport::MakePosDisp;

// One TRI on (0, 0), (1, 0), (0, 1) whose edges are (0, 1), (1, 2), (2, 0).
CFakeElemAry TriEdges()
{
    CFakeElemAry tri;
    tri.type = ElemType::TRI;
    tri.nodesPerElem = 3;
    tri.connectivity = {0, 1, 2};
    // The edges are set apart from the connectivity, so a test can replace this list alone and
    // leave the element as it is.
    tri.edges = {{0, 1}, {1, 2}, {2, 0}};
    return tri;
}

// pos and disp are flat arrays of posComps and dispComps numbers per node; vertices is the
// expected flat result, 2 * posComps numbers per edge. The displacement goes into the node block
// even when displaced is false, so a row at rest would show a drawer that added it anyway.
struct EdgeCase {
    std::string name;
    bool displaced;
    std::uint32_t posComps;
    std::vector<double> pos;
    std::uint32_t dispComps;
    std::vector<double> disp;
    std::vector<NodePair> edges;
    std::vector<double> vertices;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const EdgeCase& row, std::ostream* os) { *os << row.name; }

const std::vector<double> kTri = {0, 0, 1, 0, 0, 1};
const std::vector<double> kShiftX = {1, 0, 1, 0, 1, 0};

// In TriDisplaced the shift moves the corners to (1, 0), (2, 0) and (1, 1), so edge (0, 1) gives
// 1, 0, 2, 0. In ThreeComponents the edge (1, 0) starts with node 1: (1, 2, 3) + (0, 0, -1) = (1,
// 2, 2), then node 0 at (0, 0, 1).
const EdgeCase kEdgeCases[] = {
    {"TriAtRest",
     false,
     2,
     kTri,
     2,
     kShiftX,
     {{0, 1}, {1, 2}, {2, 0}},
     {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}},
    {"TriDisplaced",
     true,
     2,
     kTri,
     2,
     kShiftX,
     {{0, 1}, {1, 2}, {2, 0}},
     {1, 0, 2, 0, 2, 0, 1, 1, 1, 1, 1, 0}},
    // the vertices follow the list, first node then second, as given
    {"ReversedPair", false, 2, kTri, 2, kShiftX, {{2, 1}}, {0, 1, 1, 0}},
    {"ThreeComponents",
     true,
     3,
     {0, 0, 0, 1, 2, 3},
     3,
     {0, 0, 1, 0, 0, -1},
     {{1, 0}},
     {1, 2, 2, 0, 0, 1}},
    {"DisplacementWithoutZ",
     true,
     3,
     {0, 0, 4, 1, 2, 3},
     2,
     {1, 1, 1, 1},
     {{0, 1}},
     {1, 1, 4, 2, 3, 3}},
    {"DisplacementWithExtraComponent",
     true,
     2,
     {0, 0, 1, 2},
     3,
     {1, 1, 50, 1, 1, 50},
     {{0, 1}},
     {1, 1, 2, 3}},
    {"NoEdges", true, 2, kTri, 2, kShiftX, {}, {}},
};

class EdgeDrawerLayout : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeDrawerLayout, TwoVerticesPerEdge)
{
    const EdgeCase& row = GetParam();
    auto nodes = MakePosDisp(row.posComps, row.pos, row.dispComps, row.disp);
    CFakeElemAry elems = TriEdges();
    elems.edges = row.edges;
    // The constructor without a displacement id is the form at rest; in the node block used here
    // variable 1 is the position and 2 the displacement.
    std::unique_ptr<CDrawerEdge> drawer = row.displaced
                                              ? std::make_unique<CDrawerEdge>(1, 2, *nodes, elems)
                                              : std::make_unique<CDrawerEdge>(1, *nodes, elems);
    EXPECT_EQ(row.edges.size(), drawer->EdgeNum());
    EXPECT_EQ(2 * row.edges.size(), drawer->Vertices().vertexCount);
    EXPECT_EQ(2 * row.edges.size(), drawer->GetVertexCount());
    EXPECT_EQ(static_cast<std::int32_t>(row.posComps), drawer->Vertices().dim);
    EXPECT_EQ(row.vertices, drawer->Vertices().coords);
    // One request per drawer, and none for the boundary: the lines come from the array's own
    // edges, not from those of its boundary.
    EXPECT_EQ(1, elems.edgeListCalls);
    EXPECT_EQ(0, elems.boundaryCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeDrawerLayout, testing::ValuesIn(kEdgeCases),
                         testsupport::CaseName{});

TEST(EdgeDrawer, ArraysGiveTheirOwnEdges)
{
    // a single TRI: edges (0, 1), (1, 2), (2, 0)
    auto nodes = MakePosDisp(2, kTri, 2, kShiftX);
    auto tri = testsupport::MakeElems("TRI", 3, {0, 1, 2});
    CDrawerEdge rest(1, *nodes, *tri);
    EXPECT_EQ(3u, rest.EdgeNum());
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}), rest.Vertices().coords);

    // a single HEX has twelve edges, 24 vertices of 3 coordinates
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                      0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    auto cubeNodes = MakePosDisp(3, cube, 3, std::vector<double>(24, 0.0));
    auto hex = testsupport::MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    CDrawerEdge edges(1, 2, *cubeNodes, *hex);
    EXPECT_EQ(12u, edges.EdgeNum());
    EXPECT_EQ(24u, edges.Vertices().vertexCount);
    EXPECT_EQ(3, edges.Vertices().dim);
    // every edge joins two corners one unit apart
    const CVertexCoords& v = edges.Vertices().coords;
    // Each edge takes six numbers, its ends starting at 6k and 6k + 3. Summing the absolute
    // differences tells a side of the cube (1) from a diagonal of a face (2) or of the cube (3).
    for (std::size_t k = 0; k < 12; ++k) {
        double length = 0;
        for (std::size_t c = 0; c < 3; ++c) length += std::abs(v[6 * k + c] - v[6 * k + 3 + c]);
        EXPECT_EQ(1.0, length) << "edge " << k;
    }
}

// An edge with an end that is not finite is left out, in each form by its
// own vertices: a NaN displacement leaves out the displaced edges on that
// node but not its edges at rest; a NaN position both.
TEST(EdgeDrawer, EdgesOnAVertexThatIsNotFiniteAreLeftOut)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    CFakeElemAry elems = TriEdges();
    // At rest only (2, 3) touches the infinite position, so three of the four edges stay.
    // Displaced, (1, 2) and (2, 0) go too, because a position plus NaN is NaN, and (0, 1) alone is
    // left.
    elems.edges = {{0, 1}, {1, 2}, {2, 0}, {2, 3}};
    // node 2 has a NaN displacement, node 3 an infinite position
    auto nodes = MakePosDisp(2, {0, 0, 1, 0, 0, 1, inf, 0}, 2, {0, 0, 0, 0, nan, 0, 0, 0});

    const CDrawerEdge rest(1, *nodes, elems);
    EXPECT_EQ(3u, rest.EdgeNum());
    EXPECT_EQ(6u, rest.GetVertexCount());
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}), rest.Vertices().coords);

    const CDrawerEdge displaced(1, 2, *nodes, elems);
    EXPECT_EQ(1u, displaced.EdgeNum());
    EXPECT_EQ(2u, displaced.GetVertexCount());
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0}), displaced.Vertices().coords);
    // An edge that is left out adds no vertices, so none of those kept can be non-finite. The face
    // drawer differs: it keeps a vertex for every node and counts the bad ones.
    EXPECT_EQ(0u, displaced.Vertices().nonFinite);

    // the extents are those of the edges drawn
    std::array<double, 3> size{};
    std::array<double, 3> center{};
    displaced.GetExtents({1, 0, 0, 0, 1, 0, 0, 0, 1}, size[0], size[1], size[2], center[0],
                         center[1], center[2]);
    EXPECT_EQ((std::array<double, 3>{1, 0, 0}), size);
    EXPECT_EQ((std::array<double, 3>{0.5, 0, 0}), center);
}

TEST(EdgeDrawer, RestFormIgnoresTheDisplacementVariable)
{
    // the rest form does not even need a displacement to exist
    auto nodes = testsupport::MakeNodeAry(3, {{1, 2, "pos", kTri}});
    CFakeElemAry elems = TriEdges();
    CDrawerEdge drawer(1, *nodes, elems);
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}), drawer.Vertices().coords);
}

// Either id may be the missing one, 7 being no variable of the block. The counter stands at 1
// after the throw, which shows that the edge list was asked for before the variables were tested;
// the face drawer tests its variables before it asks for a boundary.
TEST(EdgeDrawer, EdgeListComesBeforeTheVariableTest)
{
    auto nodes = MakePosDisp(2, kTri, 2, kShiftX);
    for (auto [pos, disp] : {std::pair{7u, 2u}, std::pair{1u, 7u}}) {
        SCOPED_TRACE(std::to_string(pos) + " " + std::to_string(disp));
        CFakeElemAry elems = TriEdges();
        // With this object in scope the fatal exit arrives as a FatalModelExit exception, so the
        // test lives on to read the output and the counter.
        testsupport::CThrowOnFatal throwOnFatal;
        testing::internal::CaptureStdout();
        EXPECT_THROW(CDrawerEdge(pos, disp, *nodes, elems), field::FatalModelExit);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        EXPECT_EQ(1, elems.edgeListCalls);
    }
}

struct FatalCase {
    std::string name;
    bool displaced;
    std::uint32_t posVarId;
    std::uint32_t dispVarId;
    std::uint32_t posComps;
    std::vector<NodePair> edges;
    std::string message;
};

void PrintTo(const FatalCase& row, std::ostream* os) { *os << row.name; }

// The block has three nodes, and messages count from 1: the pair {3, 1} at index 1 is reported as
// edge 2 and node 4. Node 4000000000 becomes 4000000001, which fits an unsigned 32-bit number but
// not a signed one. The pattern "^$" asks for an exit without output.
const FatalCase kFatalCases[] = {
    {"MissingPosition", true, 9, 2, 2, {{0, 1}}, "^$"},
    {"MissingPositionAtRest", false, 9, 2, 2, {{0, 1}}, "^$"},
    {"MissingDisplacement", true, 1, 9, 2, {{0, 1}}, "^$"},
    {"PositionOfFourComponents",
     false,
     1,
     2,
     4,
     {{0, 1}},
     "^Error!-->The position variable 1 \\(pos\\) has 4 components; a position needs 2 or 3\n$"},
    {"FirstNodeBeyondNodes",
     true,
     1,
     2,
     2,
     {{0, 1}, {3, 1}},
     "^Error!-->Edge 2 refers to node 4, beyond the 3 nodes of the node block\n$"},
    {"SecondNodeBeyondNodes",
     false,
     1,
     2,
     2,
     {{0, 4000000000u}},
     "^Error!-->Edge 1 refers to node 4000000001, beyond the 3 nodes of the node block\n$"},
};

class EdgeDrawerDeathTest : public testing::TestWithParam<FatalCase> {};

TEST_P(EdgeDrawerDeathTest, EndsRunWithItsLine)
{
    const FatalCase& row = GetParam();
    auto nodes = MakePosDisp(row.posComps, std::vector<double>(3 * row.posComps, 0.5), 2,
                             std::vector<double>(6, 0.0));
    CFakeElemAry elems = TriEdges();
    elems.edges = row.edges;
    // EXPECT_EXIT runs the block in a child process and matches that child's standard error, so
    // standard output has to be sent there for the message to be seen.
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([&] {
                    if (row.displaced) {
                        CDrawerEdge drawer(row.posVarId, row.dispVarId, *nodes, elems);
                    } else {
                        CDrawerEdge drawer(row.posVarId, *nodes, elems);
                    }
                }),
                testing::ExitedWithCode(EXIT_FAILURE), row.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeDrawerDeathTest, testing::ValuesIn(kFatalCases),
                         testsupport::CaseName{});

}  // namespace
