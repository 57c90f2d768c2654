#include "draw/drawer_face.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using testsupport::MakeElems;
using testsupport::MakePosDisp;

// The unit cube's corners, bottom (z = 0) counter-clockwise, then top.
const std::vector<double> kCube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                   0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
// Three zeros for each of the cube's eight nodes: with this displacement the drawer's coordinates
// must equal kCube exactly.
const std::vector<double> kZero(24, 0.0);

// A row holds a function that builds the array, not the array itself, because GoogleTest copies
// the rows and a unique_ptr cannot be copied. indices is the expected flat list, nodesPerFace
// numbers for each of the faceNum faces.
struct FaceCase {
    std::string name;
    std::function<std::unique_ptr<field::CElemAry>()> make;
    std::uint32_t faceNum;
    std::uint32_t nodesPerFace;
    std::vector<std::uint32_t> indices;
};

void PrintTo(const FaceCase& row, std::ostream* os) { *os << row.name; }

// Builds a volume array of one element whose boundary is given instead of extracted, so a test
// decides which faces the drawer receives, even ones that do not fit the element. faces holds
// perFace node numbers for each face. TET is the one type told apart; with another type the
// element gets the eight nodes of a HEX.
std::unique_ptr<field::CElemAry> FakeVolume(ElemType type, const std::string& boundaryType,
                                            std::uint32_t perFace, std::vector<std::uint32_t> faces)
{
    auto fake = std::make_unique<CFakeElemAry>();
    fake->type = type;
    fake->nodesPerElem = type == ElemType::TET ? 4 : 8;
    fake->connectivity = type == ElemType::TET ? std::vector<std::uint32_t>{0, 1, 2, 4}
                                               : std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7};
    fake->boundaryType = boundaryType;
    fake->boundaryNodesPerElem = perFace;
    fake->boundary = std::move(faces);
    return fake;
}

// Each face of the tet (0, 1, 2, 4) leaves out one corner: 0, 1, 2 and then 4. On the corners of
// kCube the faces of both lists run counter-clockwise seen from outside, so an order changed by
// the drawer would turn a face over.
const std::vector<std::uint32_t> kTetFaces = {1, 2, 4, 0, 4, 2, 0, 1, 4, 0, 2, 1};
const std::vector<std::uint32_t> kHexFaces = {0, 3, 2, 1, 0, 1, 5, 4, 1, 2, 6, 5,
                                              2, 3, 7, 6, 3, 0, 4, 7, 4, 5, 6, 7};

// An empty surface or volume array still has its 3 or 4 nodes per face, while points and lines
// report 0 for both counts. In TrisOfFourNodes the elements (0, 1, 2, 7) and (4, 5, 6, 7) lose
// their fourth node, which leaves 0, 1, 2, 4, 5, 6.
const FaceCase kFaceCases[] = {
    {"TwoTris",
     [] {
         return MakeElems("TRI", 3, {0, 1, 2, 1, 3, 2});
     },
     2,
     3,
     {0, 1, 2, 1, 3, 2}},
    {"ThreeQuads",
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 5, 4});
     },
     3,
     4,
     {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 5, 4}},
    // elements that carry more nodes than a face: the first ones make it
    {"TrisOfFourNodes",
     [] {
         return MakeElems("TRI", 4, {0, 1, 2, 7, 4, 5, 6, 7});
     },
     2,
     3,
     {0, 1, 2, 4, 5, 6}},
    {"EmptyTri", [] { return MakeElems("TRI", 3, {}); }, 0, 3, {}},
    {"EmptyQuad", [] { return MakeElems("QUAD", 4, {}); }, 0, 4, {}},
    {"PointsHaveNoFaces",
     [] {
         return MakeElems("POINT", 1, {0, 1, 2});
     },
     0,
     0,
     {}},
    {"LinesHaveNoFaces",
     [] {
         return MakeElems("LINE", 2, {0, 1, 1, 2});
     },
     0,
     0,
     {}},
    // volume arrays: the boundary's faces in the boundary's order
    {"TetThroughBoundary", [] { return FakeVolume(ElemType::TET, "TRI", 3, kTetFaces); }, 4, 3,
     kTetFaces},
    {"HexThroughBoundary", [] { return FakeVolume(ElemType::HEX, "QUAD", 4, kHexFaces); }, 6, 4,
     kHexFaces},
    // the same through the array's own boundary extraction
    {"SingleTet",
     [] {
         return MakeElems("TET", 4, {0, 1, 2, 3});
     },
     4,
     3,
     {1, 2, 3, 0, 3, 2, 0, 1, 3, 0, 2, 1}},
    {"SingleHex",
     [] {
         return MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
     },
     6,
     4,
     {0, 3, 2, 1, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7, 4, 5, 6, 7}},
    {"EmptyHex", [] { return MakeElems("HEX", 8, {}); }, 0, 4, {}},
    {"HexWithEmptyBoundary", [] { return FakeVolume(ElemType::HEX, "QUAD", 4, {}); }, 0, 4, {}},
    // an array of more nodes per element than a buffer sized by the type
    // would hold: GetElemNodes writes all twelve
    {"FakeQuadsOfTwelveNodes",
     [] {
         auto fake = std::make_unique<CFakeElemAry>();
         fake->nodesPerElem = 12;
         // The first four nodes of each twelve make the face, and the rest are valid numbers that
         // must not show up. Stepping through this list by four instead of twelve would make the
         // second face 7, 7, 7, 7 rather than 4, 5, 6, 7.
         fake->connectivity = {0, 1, 2, 3, 7, 7, 7, 7, 7, 7, 7, 7,
                               4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
         return fake;
     },
     2,
     4,
     {0, 1, 2, 3, 4, 5, 6, 7}},
};

class FaceDrawerLayout : public testing::TestWithParam<FaceCase> {};

TEST_P(FaceDrawerLayout, FacesAndOneVertexPerNode)
{
    const FaceCase& row = GetParam();
    auto nodes = MakePosDisp(3, kCube, 3, kZero);
    auto elems = row.make();
    CDrawerFace drawer(1, 2, *nodes, *elems);
    EXPECT_EQ(row.faceNum, drawer.FaceNum());
    EXPECT_EQ(row.nodesPerFace, drawer.NodesPerFace());
    EXPECT_EQ(row.indices, drawer.Indices());
    // every node has its vertex, used by a face or not
    EXPECT_EQ(8u, drawer.Vertices().vertexCount);
    EXPECT_EQ(3, drawer.Vertices().dim);
    EXPECT_EQ(kCube, drawer.Vertices().coords);
    EXPECT_EQ(8u, drawer.GetVertexCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceDrawerLayout, testing::ValuesIn(kFaceCases),
                         testsupport::CaseName{});

TEST(FaceDrawer, SharedFaceOfTwoTetsIsNotDrawn)
{
    // two tets on the triangle (1, 2, 3), apexes 0 and 4 on either side
    auto nodes = MakePosDisp(3, {0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0.2, 0.2, 1}, 3,
                             std::vector<double>(15, 0.0));
    // The second tet names the common triangle as 1, 3, 2, in the opposite sense to the first, so
    // the two must be matched whatever their node order. Two tets have eight faces, and dropping
    // both copies of the shared one leaves six.
    auto tets = MakeElems("TET", 4, {0, 1, 2, 3, 4, 1, 3, 2});
    CDrawerFace drawer(1, 2, *nodes, *tets);
    ASSERT_EQ(6u, drawer.FaceNum());
    ASSERT_EQ(3u, drawer.NodesPerFace());
    std::vector<std::vector<std::uint32_t>> faces;
    for (std::uint32_t f = 0; f < 6; ++f) {
        std::vector<std::uint32_t> face(drawer.Indices().begin() + 3 * f,
                                        drawer.Indices().begin() + 3 * f + 3);
        // Sorted corners make the search below independent of where a face starts and which way
        // round it runs.
        std::sort(face.begin(), face.end());
        faces.push_back(face);
    }
    EXPECT_EQ(faces.end(),
              std::find(faces.begin(), faces.end(), std::vector<std::uint32_t>{1, 2, 3}));
}

// The compact copy keeps the faces and their corners' coordinates but only
// the vertices they use, numbered as they are first met.
TEST(FaceDrawer, CompactCopyKeepsOnlyTheUsedNodes)
{
    // a QUAD over nodes 4, 1, 3, 6 of seven; the others unused
    std::vector<double> pos;
    // Node n lies at (n, 10 + n, n / 2) and moves by 1 in each component, so its vertex is (n + 1,
    // 11 + n, n / 2 + 1). Each node thus has coordinates of its own, and halves are exact in
    // binary, so the vectors can be compared for equality.
    for (int n = 0; n < 7; ++n) pos.insert(pos.end(), {double(n), 10.0 + n, 0.5 * n});
    auto nodes = MakePosDisp(3, pos, 3, std::vector<double>(21, 1.0));
    auto quad = MakeElems("QUAD", 4, {4, 1, 3, 6});
    const CDrawerFace full(1, 2, *nodes, *quad);
    const std::unique_ptr<CDrawerFace> compact = full.CompactCopy();
    ASSERT_NE(nullptr, compact);
    EXPECT_EQ(1u, compact->FaceNum());
    EXPECT_EQ(4u, compact->NodesPerFace());
    // Nodes 4, 1, 3 and 6 become vertices 0, 1, 2 and 3 in the order the face meets them; nodes 0,
    // 2 and 5 are dropped.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}), compact->Indices());
    EXPECT_EQ(4u, compact->GetVertexCount());
    std::vector<double> expected;
    for (int n : {4, 1, 3, 6}) expected.insert(expected.end(), {n + 1.0, 11.0 + n, 0.5 * n + 1});
    EXPECT_EQ(expected, compact->Vertices().coords);

    // a volume: the cube's eight corners all lie on its faces
    auto hex = MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    auto cubeNodes = MakePosDisp(3, kCube, 3, kZero);
    const CDrawerFace cube(1, 2, *cubeNodes, *hex);
    const std::unique_ptr<CDrawerFace> cubeCopy = cube.CompactCopy();
    EXPECT_EQ(cube.FaceNum(), cubeCopy->FaceNum());
    EXPECT_EQ(8u, cubeCopy->GetVertexCount());
    // The copy may number the corners differently even when it keeps all of them: the first face
    // is 0, 3, 2, 1, so node 3 becomes vertex 1. Each corner is therefore looked up through the
    // indices of its own drawer.
    for (std::size_t k = 0; k < cube.Indices().size(); ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(cube.Vertices().coords[3 * cube.Indices()[k] + c],
                      cubeCopy->Vertices().coords[3 * cubeCopy->Indices()[k] + c]);
        }
    }
}

// A face on a node whose position or displacement is not finite is left
// out; the vertex stays (one per node), but not in the extents or the count
// of vertices they are taken over.
TEST(FaceDrawer, FacesOnAVertexThatIsNotFiniteAreLeftOut)
{
    const double nan = std::nan("");
    // two triangles on (0, 1, 2) and (1, 3, 2); node 3's displacement is NaN
    auto nodes = MakePosDisp(2, {0, 0, 1, 0, 0, 1, 1, 1}, 2, {0, 0, 0, 0, 0, 0, nan, 0});
    auto tris = MakeElems("TRI", 3, {0, 1, 2, 1, 3, 2});
    const CDrawerFace drawer(1, 2, *nodes, *tris);
    // The triangle (1, 3, 2) goes because of node 3. Node 3 still has its vertex, so the indices
    // of the face that stays need no renumbering; it is only taken off the count, 4 - 1 = 3.
    EXPECT_EQ(1u, drawer.FaceNum());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), drawer.Indices());
    EXPECT_EQ(4u, drawer.Vertices().vertexCount);
    EXPECT_EQ(1u, drawer.Vertices().nonFinite);
    EXPECT_EQ(3u, drawer.GetVertexCount());
    std::array<double, 3> size{};
    std::array<double, 3> center{};
    drawer.GetExtents({1, 0, 0, 0, 1, 0, 0, 0, 1}, size[0], size[1], size[2], center[0], center[1],
                      center[2]);
    EXPECT_EQ((std::array<double, 3>{1, 1, 0}), size);
    EXPECT_EQ((std::array<double, 3>{0.5, 0.5, 0}), center);

    // the compact copy has the finite vertices only
    const std::unique_ptr<CDrawerFace> compact = drawer.CompactCopy();
    // The copy takes its vertices from the faces that were kept, and none of them uses node 3, so
    // nothing non-finite is carried over.
    EXPECT_EQ(3u, compact->GetVertexCount());
    EXPECT_EQ(0u, compact->Vertices().nonFinite);
}

// The fake's counters show a single request for the boundary and none for the edge list. The casts
// hold because FakeVolume always makes a CFakeElemAry behind the base pointer.
TEST(FaceDrawer, VolumeAsksForItsBoundaryOnce)
{
    auto nodes = MakePosDisp(3, kCube, 3, kZero);
    auto hex = FakeVolume(ElemType::HEX, "QUAD", 4, kHexFaces);
    CDrawerFace drawer(1, 2, *nodes, *hex);
    EXPECT_EQ(1, static_cast<const CFakeElemAry&>(*hex).boundaryCalls);
    EXPECT_EQ(0, static_cast<const CFakeElemAry&>(*hex).edgeListCalls);
}

// The expected vertices have posComps numbers per node whatever dispComps is: the position alone
// sets the dimension of the drawing.
struct VertexCase {
    std::string name;
    std::uint32_t posComps;
    std::vector<double> pos;
    std::uint32_t dispComps;
    std::vector<double> disp;
    std::vector<double> vertices;
};

void PrintTo(const VertexCase& row, std::ostream* os) { *os << row.name; }

// Each row has two nodes. With the shorter displacement node 0 goes from (0, 0, 7) by (1, 1) to
// (1, 1, 7). With the longer one node 1 goes from (1, 1) by (0, 1, 100) to (1, 2), and the 100 is
// dropped.
const VertexCase kVertexCases[] = {
    {"Displaced3D", 3, {0, 0, 0, 1, 2, 3}, 3, {0.5, 0, -1, 1, 1, 1}, {0.5, 0, -1, 2, 3, 4}},
    {"Displaced2D", 2, {0, 0, 1, 2}, 2, {3, 0, 3, 0.25}, {3, 0, 4, 2.25}},
    {"ZeroDisplacement", 3, {1, 2, 3, 4, 5, 6}, 3, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}},
    // a displacement without z leaves z where it is
    {"DisplacementShorterThanPosition", 3, {0, 0, 7, 1, 1, 8}, 2, {1, 1, 2, 2}, {1, 1, 7, 3, 3, 8}},
    // components beyond the position's count are not used
    {"DisplacementLongerThanPosition", 2, {0, 0, 1, 1}, 3, {1, 0, 100, 0, 1, 100}, {1, 0, 1, 2}},
};

class FaceDrawerVertices : public testing::TestWithParam<VertexCase> {};

TEST_P(FaceDrawerVertices, PositionPlusDisplacementPerComponent)
{
    const VertexCase& row = GetParam();
    auto nodes = MakePosDisp(row.posComps, row.pos, row.dispComps, row.disp);
    // There are only two nodes, so the triangle names node 1 twice; the checks look at the
    // vertices, not at the face.
    auto tri = MakeElems("TRI", 3, {0, 1, 1});
    CDrawerFace drawer(1, 2, *nodes, *tri);
    EXPECT_EQ(static_cast<std::int32_t>(row.posComps), drawer.Vertices().dim);
    EXPECT_EQ(row.vertices, drawer.Vertices().coords);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceDrawerVertices, testing::ValuesIn(kVertexCases),
                         testsupport::CaseName{});

// The ids 2, 5, 1 are not in order either, so the variables have to be found by id. Node 0 gives
// (1, 2) + (10, 20) = (11, 22); a wrong column would bring in the negative temperatures or the
// other variable's numbers.
TEST(FaceDrawer, ReadsVariablesByTheirColumns)
{
    // the position is neither the first variable nor next to the displacement
    auto nodes = testsupport::MakeNodeAry(2, {{2, 2, "disp", {10, 20, 30, 40}},
                                              {5, 1, "temperature", {-1, -2}},
                                              {1, 2, "pos", {1, 2, 3, 4}}});
    auto tri = MakeElems("TRI", 3, {0, 1, 0});
    CDrawerFace drawer(1, 2, *nodes, *tri);
    EXPECT_EQ((std::vector<double>{11, 22, 33, 44}), drawer.Vertices().coords);
}

TEST(FaceDrawer, ExtentsAreThoseOfItsVertices)
{
    auto nodes = MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, {3, 0, 3, 0, 3, 0, 3, 0});
    auto quad = MakeElems("QUAD", 4, {0, 1, 2, 3});
    CDrawerFace drawer(1, 2, *nodes, *quad);
    // Starting from -1, which none of the results equals, shows an output that was never written.
    // The unit square is shifted by 3 in x, so its centre is at 3.5 and not at 0.5; z comes out as
    // 0 since the vertices have two components.
    double sx = -1, sy = -1, sz = -1, cx = -1, cy = -1, cz = -1;
    drawer.GetExtents({1, 0, 0, 0, 1, 0, 0, 0, 1}, sx, sy, sz, cx, cy, cz);
    EXPECT_EQ((std::vector<double>{1, 1, 0, 3.5, 0.5, 0}),
              (std::vector<double>{sx, sy, sz, cx, cy, cz}));
}

// The drawer looks up both variables before it asks for the boundary, so a missing one leaves the
// counter at 0. The edge drawer has the opposite order for its edge list.
TEST(FaceDrawer, MissingVariableFailsBeforeTheBoundaryIsAsked)
{
    auto nodes = MakePosDisp(3, kCube, 3, kZero);
    for (auto [pos, disp] : {std::pair{7u, 2u}, std::pair{1u, 7u}}) {
        SCOPED_TRACE(std::to_string(pos) + " " + std::to_string(disp));
        // Each pass builds its own array, so the count read at the end belongs to this constructor
        // call alone.
        auto hex = FakeVolume(ElemType::HEX, "QUAD", 4, kHexFaces);
        testsupport::CThrowOnFatal throwOnFatal;
        testing::internal::CaptureStdout();
        EXPECT_THROW(CDrawerFace(pos, disp, *nodes, *hex), field::FatalModelExit);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());  // no message of its own
        EXPECT_EQ(0, static_cast<const CFakeElemAry&>(*hex).boundaryCalls);
    }
}

// Fatal paths end the process; what they write to standard output is
// matched through standard error.
struct FatalCase {
    std::string name;
    std::uint32_t posVarId;
    std::uint32_t dispVarId;
    std::uint32_t posComps;
    std::function<std::unique_ptr<field::CElemAry>()> make;
    std::string message;  // regular expression for the whole output
};

void PrintTo(const FatalCase& row, std::ostream* os) { *os << row.name; }

// Face and node numbers in the messages count from 1: index 9 in the second QUAD is reported as
// face 2, node 10, and index 4 in the given boundary as face 2, node 5. A TRI array may carry more
// than three nodes per element, as in kFaceCases, but not fewer.
const FatalCase kFatalCases[] = {
    {"MissingPosition", 9, 2, 3,
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3});
     },
     "^$"},
    {"MissingDisplacement", 1, 9, 3,
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3});
     },
     "^$"},
    {"PositionOfFourComponents", 1, 2, 4,
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3});
     },
     "^Error!-->The position variable 1 \\(pos\\) has 4 components; a position needs 2 or 3\n$"},
    {"PositionOfOneComponent", 1, 2, 1,
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3});
     },
     "^Error!-->The position variable 1 \\(pos\\) has 1 components; a position needs 2 or 3\n$"},
    {"FaceNodeBeyondNodes", 1, 2, 2,
     [] {
         return MakeElems("QUAD", 4, {0, 1, 2, 3, 0, 1, 9, 3});
     },
     "^Error!-->Face 2 refers to node 10, beyond the 4 nodes of the node block\n$"},
    {"BoundaryNodeBeyondNodes", 1, 2, 2,
     [] {
         return FakeVolume(ElemType::TET, "TRI", 3, {0, 1, 2, 0, 1, 4});
     },
     "^Error!-->Face 2 refers to node 5, beyond the 4 nodes of the node block\n$"},
    {"TriOfTwoNodes", 1, 2, 2,
     [] {
         return MakeElems("TRI", 2, {0, 1});
     },
     "^Error!-->A TRI face needs 3 nodes, but the elements have 2\n$"},
};

class FaceDrawerDeathTest : public testing::TestWithParam<FatalCase> {};

TEST_P(FaceDrawerDeathTest, EndsRunWithItsLine)
{
    const FatalCase& row = GetParam();
    // four nodes, posComps position components, a 2-component displacement
    auto nodes = MakePosDisp(row.posComps, std::vector<double>(4 * row.posComps, 0.5), 2,
                             std::vector<double>(8, 0.0));
    auto elems = row.make();
    // The nodes and elements are built before this statement, so the exit and the output matched
    // here come from the drawer's constructor.
    EXPECT_EXIT(testsupport::WithStdoutOnStderr(
                    [&] { CDrawerFace drawer(row.posVarId, row.dispVarId, *nodes, *elems); }),
                testing::ExitedWithCode(EXIT_FAILURE), row.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaceDrawerDeathTest, testing::ValuesIn(kFatalCases),
                         testsupport::CaseName{});

}  // namespace
