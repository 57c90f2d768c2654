#include "scene/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "case_name.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "fatal.h"
#include "model/model_file.h"
#include "model_builders.h"
#include "scene/render.h"
#include "standard_output.h"

namespace {

// A drawer that reports given extents.
class CBoxDrawer : public CDrawer {
public:
    CBoxDrawer(std::array<double, 3> sizeIn, std::array<double, 3> centerIn,
               std::uint32_t count = 4)
        : size(sizeIn), center(centerIn), vertexCount(count)
    {
    }
    bool Draw() const override { return true; }
    void GetExtents(const std::array<double, 9>& rotation, double& sx, double& sy, double& sz,
                    double& cx, double& cy, double& cz) const override
    {
        // the fit measures along the model's own axes
        EXPECT_EQ((std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}), rotation);
        sx = size[0], sy = size[1], sz = size[2];
        cx = center[0], cy = center[1], cz = center[2];
    }
    std::uint32_t GetVertexCount() const override { return vertexCount; }
    void MoveOrigin(const std::array<double, 3>&) override {}
    void Scale(int) override {}

private:
    std::array<double, 3> size;
    std::array<double, 3> center;
    std::uint32_t vertexCount;
};

struct Box {
    std::array<double, 3> size;
    std::array<double, 3> center;
    std::uint32_t vertexCount = 4;
};

struct FitCase {
    std::string name;
    std::vector<Box> boxes;
    std::array<double, 3> center;
    std::array<double, 3> size;
    double halfHeight;
};

void PrintTo(const FitCase& row, std::ostream* os) { *os << row.name; }

const FitCase kFitCases[] = {
    {"UnitQuad",
     {{{1, 1, 0}, {0.5, 0.5, 0}}, {{1, 1, 0}, {0.5, 0.5, 0}}, {{1, 1, 0}, {0.5, 0.5, 0}}},
     {0.5, 0.5, 0},
     {1, 1, 0},
     0.75},
    {"WideRectangle", {{{2, 1, 0}, {1, 0.5, 0}}}, {1, 0.5, 0}, {2, 1, 0}, 1.5},
    {"TallRectangle", {{{1, 2, 0}, {0.5, 1, 0}}}, {0.5, 1, 0}, {1, 2, 0}, 1.5},
    // the displaced layers moved by (3, 0, 0) and the rest shape are united
    {"DisplacedByThree",
     {{{1, 1, 0}, {3.5, 0.5, 0}}, {{1, 1, 0}, {3.5, 0.5, 0}}, {{1, 1, 0}, {0.5, 0.5, 0}}},
     {2, 0.5, 0},
     {4, 1, 0},
     3.0},
    // each axis widens on its own; a later box can lower one end only
    {"EndsTakenPerAxis",
     {{{2, 2, 2}, {0, 0, 0}}, {{1, 1, 6}, {3, 0, 0}}, {{1, 5, 1}, {0, -2, 0}}},
     {1.25, -1.75, 0},
     {4.5, 5.5, 6},
     0.75 * 5.5},
    // sizeY 0: the quotient is +inf, the base sizeX
    {"AllOnALineAlongX", {{{4, 0, 0}, {2, 1, 1}}}, {2, 1, 1}, {4, 0, 0}, 3.0},
    {"AllOnALineAlongY", {{{0, 4, 0}, {1, 2, 0}}}, {1, 2, 0}, {0, 4, 0}, 3.0},
    // no x or y extent: a unit region rather than an empty projection
    {"SinglePoint", {{{0, 0, 0}, {5, 6, 7}}}, {5, 6, 7}, {0, 0, 0}, 1.0},
    {"LineAlongZ", {{{0, 0, 30}, {1, 1, 0}}}, {1, 1, 0}, {0, 0, 30}, 1.0},
    // drawers without vertices have no extents and are left out
    {"EmptyDrawersLeftOut",
     {{{9, 9, 9}, {-50, -50, -50}, 0}, {{1, 1, 0}, {0.5, 0.5, 0}}, {{9, 9, 9}, {50, 50, 50}, 0}},
     {0.5, 0.5, 0},
     {1, 1, 0},
     0.75},
    {"NothingToMeasure", {{{9, 9, 9}, {7, 7, 7}, 0}}, {0, 0, 0}, {0, 0, 0}, 1.0},
    {"InfiniteCoordinate",
     {{{std::numeric_limits<double>::infinity(), 1, 0}, {0, 0, 0}}},
     {std::numeric_limits<double>::quiet_NaN(), 0, 0},
     {std::numeric_limits<double>::infinity(), 1, 0},
     1.0},
};

class SceneFit : public testing::TestWithParam<FitCase> {};

void ExpectSame(double expected, double actual)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_DOUBLE_EQ(expected, actual);
    }
}

TEST_P(SceneFit, CentresOnTheBoxAndFitsTheLargerSide)
{
    const FitCase& row = GetParam();
    std::vector<std::unique_ptr<CDrawer>> drawers;
    for (const Box& box : row.boxes) {
        drawers.push_back(std::make_unique<CBoxDrawer>(box.size, box.center, box.vertexCount));
    }
    CViewState view;
    view.aspect = 2.5;
    FitView(drawers, view);
    EXPECT_EQ(1.0, view.aspect);
    ExpectSame(row.center[0], view.center.x);
    ExpectSame(row.center[1], view.center.y);
    ExpectSame(row.center[2], view.center.z);
    ExpectSame(row.size[0], view.sizeX);
    ExpectSame(row.size[1], view.sizeY);
    ExpectSame(row.size[2], view.sizeZ);
    EXPECT_DOUBLE_EQ(row.halfHeight, view.halfHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneFit, testing::ValuesIn(kFitCases), testsupport::CaseName{});

TEST(ViewState, StartsAtItsDefaults)
{
    CViewState view;
    EXPECT_EQ(1.0, view.aspect);
    EXPECT_EQ(1.0, view.halfHeight);
    EXPECT_EQ(1.0, view.sizeX);
    EXPECT_EQ(1.0, view.sizeY);
    EXPECT_EQ(1.0, view.sizeZ);
    EXPECT_EQ(0.0, view.center.x);
    EXPECT_EQ(0.0, view.center.y);
    EXPECT_EQ(0.0, view.center.z);
    EXPECT_EQ(0.0, view.origin.x);
    EXPECT_EQ(0.0, view.origin.y);
    EXPECT_EQ(0.0, view.origin.z);
}

TEST(PolygonOffset, UnitsScaleWithDepthBeyondTwentyFourBits)
{
    const std::pair<int, float> rows[] = {{0, 4.0f},
                                          {16, 4.0f},
                                          {24, 4.0f},
                                          {25, 8.0f},
                                          {32, 1024.0f}};
    for (auto [bits, units] : rows) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(units, PolygonOffsetUnits(bits));
    }
}

// A single QUAD on (0, 0), (1, 0), (1, 1), (0, 1), through the real drawers
// (its edge list given, so only the assembly is under test here).
class SceneAssembly : public testing::Test {
protected:
    void SetUp() override
    {
        quad.type = ElemType::QUAD;
        quad.nodesPerElem = 4;
        quad.connectivity = {0, 1, 2, 3};
        quad.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    }

    // The scene of the quad over nodes, with the positions (id 1) and the
    // displacement (id 2), fitted into viewState; its one array's layers.
    const ArrayLayers& Assemble(const field::CNodeAry& nodes)
    {
        scene = AssembleScene({&nodes, {&quad}, 1, 2}, viewState);
        return scene.arrays.at(0);
    }

    testsupport::CFakeElemAry quad;
    CViewState viewState;
    Scene scene;
};

TEST_F(SceneAssembly, ThreeLayersInOrderAndTheFit)
{
    auto nodes =
        testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    viewState.aspect = 2.0;
    const ArrayLayers& layers = Assemble(*nodes);
    ASSERT_EQ(1u, scene.arrays.size());
    EXPECT_EQ(&quad, layers.elems);
    EXPECT_EQ(4u, scene.surface->GetVertexCount());
    EXPECT_EQ(8u, layers.Displaced(EdgeMode::Mesh)->GetVertexCount());
    EXPECT_EQ(8u, layers.Rest(EdgeMode::Mesh)->GetVertexCount());
    // a QUAD's surface edges are its mesh layer
    EXPECT_EQ(layers.Displaced(EdgeMode::Mesh), layers.Displaced(EdgeMode::Surface));
    EXPECT_EQ(nullptr, layers.Displaced(EdgeMode::Feature));
    EXPECT_EQ(nullptr, layers.Displaced(EdgeMode::None));
    EXPECT_EQ((std::vector<const CDrawer*>{scene.surface.get(), layers.Displaced(EdgeMode::Mesh),
                                           layers.Rest(EdgeMode::Mesh)}),
              scene.Layers());
    EXPECT_EQ(16u, scene.LineVertexCount(Shown{}));
    EXPECT_FALSE(layers.hasEdgeNodes);
    EXPECT_FALSE(scene.IsColoured());
    EXPECT_FALSE(scene.HasLight());
    EXPECT_EQ(1.0, viewState.aspect);
    EXPECT_EQ(0.5, viewState.center.x);
    EXPECT_EQ(0.5, viewState.center.y);
    EXPECT_EQ(0.0, viewState.center.z);
    EXPECT_EQ(1.0, viewState.sizeX);
    EXPECT_EQ(1.0, viewState.sizeY);
    EXPECT_EQ(0.0, viewState.sizeZ);
    EXPECT_EQ(0.75, viewState.halfHeight);
}

TEST_F(SceneAssembly, DisplacedAndRestEdgesDiffer)
{
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, {3, 0, 3, 0, 3, 0, 3, 0});
    const ArrayLayers& layers = Assemble(*nodes);
    const CDrawerEdge& displaced = *layers.Displaced(EdgeMode::Mesh);
    const CDrawerEdge& rest = *layers.Rest(EdgeMode::Mesh);
    EXPECT_EQ((std::vector<double>{3, 0, 4, 0, 4, 0, 4, 1, 4, 1, 3, 1, 3, 1, 3, 0}),
              displaced.Vertices().coords);
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0}),
              rest.Vertices().coords);
    EXPECT_EQ(2.0, viewState.center.x);
    EXPECT_EQ(4.0, viewState.sizeX);
    EXPECT_EQ(3.0, viewState.halfHeight);
}

TEST_F(SceneAssembly, EdgelessArrayIsFittedToTheFaces)
{
    auto nodes =
        testsupport::MakePosDisp(2, {0, 0, 2, 0, 2, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    quad.edges.clear();
    EXPECT_EQ(0u, Assemble(*nodes).Displaced(EdgeMode::Mesh)->GetVertexCount());
    EXPECT_EQ(1.0, viewState.center.x);
    EXPECT_EQ(0.5, viewState.center.y);
    EXPECT_EQ(1.5, viewState.halfHeight);
}

// Several arrays in one scene: a face set each in the one surface, edge
// layers of its own, in the source's order, and one fit over them all.
TEST(SceneOfArrays, EachArrayHasItsLayersAndTheFitTakesThemAll)
{
    // the unit QUAD on nodes 0..3 and a TRI on nodes 1, 4, 2 right of it,
    // whose displacement moves it up by 1
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1, 3, 0}, 2,
                                          {0, 0, 0, 1, 0, 1, 0, 0, 0, 1});
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    auto tri = testsupport::MakeElems("TRI", 3, {1, 4, 2});
    CViewState view;
    const Scene scene = AssembleScene({nodes.get(), {quad.get(), tri.get()}, 1, 2}, view);
    ASSERT_EQ(2u, scene.arrays.size());
    EXPECT_EQ(quad.get(), scene.arrays[0].elems);
    EXPECT_EQ(tri.get(), scene.arrays[1].elems);
    ASSERT_EQ(2u, scene.surface->Sets().size());
    EXPECT_EQ(1u, scene.surface->Sets()[0].faceNum);
    EXPECT_EQ(4u, scene.surface->Sets()[0].nodesPerFace);
    EXPECT_EQ(1u, scene.surface->Sets()[1].faceNum);
    EXPECT_EQ(3u, scene.surface->Sets()[1].nodesPerFace);
    EXPECT_EQ(4u, scene.arrays[0].Displaced(EdgeMode::Mesh)->EdgeNum());
    EXPECT_EQ(3u, scene.arrays[1].Rest(EdgeMode::Mesh)->EdgeNum());
    const std::vector<const CDrawer*> layers = scene.Layers();
    ASSERT_EQ(5u, layers.size());
    EXPECT_EQ(scene.surface.get(), layers[0]);
    EXPECT_EQ(scene.arrays[1].Rest(EdgeMode::Mesh), layers[4]);
    EXPECT_EQ(2u * (4u + 4u + 3u + 3u), scene.LineVertexCount(Shown{}));
    // x from 0 to 3, y from 0 to 2 (the TRI's displaced top node)
    EXPECT_EQ(1.5, view.center.x);
    EXPECT_EQ(1.0, view.center.y);
    EXPECT_EQ(3.0, view.sizeX);
    EXPECT_EQ(2.0, view.sizeY);
    EXPECT_EQ(2.25, view.halfHeight);
}

// A scene far from the model's origin is measured from its centre along
// the far axes: the drawers then hold small differences, the fit is the one
// the model's own coordinates give, and the picture's modelview comes back
// to the same place (the translate is by the centre less the origin).
TEST_F(SceneAssembly, FarSceneIsMeasuredFromItsCentre)
{
    const double x = 1e7;
    const double z = -1e12;
    auto nodes = testsupport::MakePosDisp(3, {x, 0, z, x + 1, 0, z, x + 1, 1, z, x, 1, z}, 3,
                                          std::vector<double>(12, 0.0));
    const ArrayLayers& layers = Assemble(*nodes);
    EXPECT_EQ(x + 0.5, viewState.center.x);
    EXPECT_EQ(0.5, viewState.center.y);
    EXPECT_EQ(z, viewState.center.z);
    EXPECT_EQ(0.75, viewState.halfHeight);
    // y lies within its size of the origin and stays
    EXPECT_EQ(x + 0.5, viewState.origin.x);
    EXPECT_EQ(0.0, viewState.origin.y);
    EXPECT_EQ(z, viewState.origin.z);
    EXPECT_EQ((std::array<double, 3>{x + 0.5, 0.0, z}), scene.origin);
    EXPECT_EQ((std::vector<double>{-0.5, 0, 0, 0.5, 0, 0, 0.5, 1, 0, -0.5, 1, 0}),
              scene.surface->Vertices().coords);
    EXPECT_EQ(-0.5, layers.Rest(EdgeMode::Mesh)->Vertices().coords[0]);

    // measured again (as quenmark-view does), in a view of its own, the fit
    // and the origin stay
    CViewState again;
    FitView(scene, again);
    EXPECT_EQ(viewState.center.x, again.center.x);
    EXPECT_EQ(viewState.center.z, again.center.z);
    EXPECT_EQ(viewState.halfHeight, again.halfHeight);
    EXPECT_EQ(viewState.origin.x, again.origin.x);
    EXPECT_EQ(viewState.origin.z, again.origin.z);

    // a QUAD's lighter picture is its surface: no stand-in
    PrepareLayers(scene, Shown{}, SceneDetail::Light);
    EXPECT_TRUE(scene.HasLight());
    EXPECT_EQ(nullptr, scene.compactSurface);
}

// Near the model's origin (within 1024 times the scene's size) nothing is
// moved, so the coordinates and the translate stay exactly as they were.
TEST(ArrayOrigin, MovesOnlyTheAxesFarFromTheOrigin)
{
    struct Row {
        const char* name;
        std::array<double, 3> center;
        std::array<double, 3> size;
        std::array<double, 3> origin;
    };
    const Row rows[] = {
        {"AtTheOrigin", {0.5, 0.5, 0}, {1, 1, 0}, {0, 0, 0}},
        {"WithinItsSize", {-3, 2, 1}, {4, 2, 0}, {0, 0, 0}},
        {"At1024Sizes", {1024, -2048, 0}, {1, 2, 0}, {0, 0, 0}},
        {"Beyond1024Sizes", {2049, -2049, 4096}, {1, 2, 0}, {2049, -2049, 4096}},
        {"OneAxisFar", {1e7, 3, 0.5}, {2, 2, 1}, {1e7, 0, 0}},
        // the largest size counts, along whichever axis
        {"DeepScene", {5e3, 0, 0}, {1, 1, 10}, {0, 0, 0}},
        {"PointOffTheOrigin", {5, 6, 0}, {0, 0, 0}, {5, 6, 0}},
        {"InfiniteSize", {1e300, 0, 0}, {INFINITY, 1, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CViewState view;
        view.center = CVector3D(row.center[0], row.center[1], row.center[2]);
        view.sizeX = row.size[0];
        view.sizeY = row.size[1];
        view.sizeZ = row.size[2];
        EXPECT_EQ(row.origin, ArrayOrigin(view));
    }
}

// Nodes whose position or displacement is not finite: left out of the
// drawers and the fit, one line on standard error, nothing on standard
// output.
TEST_F(SceneAssembly, NodesThatAreNotFiniteAreLeftOutWithOneLine)
{
    const double nan = std::nan("");
    // a second QUAD on nodes 1, 4, 5, 2, of which 4 has a NaN position and 5
    // an infinite displacement
    quad.connectivity = {0, 1, 2, 3, 1, 4, 5, 2};
    quad.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1, nan, 0, 2, 1}, 2,
                                          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, INFINITY, 0});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const ArrayLayers& layers = Assemble(*nodes);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(program_invocation_short_name) +
                  ": 2 of 6 nodes are left out of the picture, with the faces and edges on them: "
                  "their position or displacement is not a finite number\n",
              errors);
    // the first QUAD and its edges; at rest, node 5 and its edge (5, 2) too
    EXPECT_EQ(1u, scene.surface->FaceNum());
    EXPECT_EQ(4u, layers.Displaced(EdgeMode::Mesh)->EdgeNum());
    EXPECT_EQ(5u, layers.Rest(EdgeMode::Mesh)->EdgeNum());
    EXPECT_EQ(1.0, viewState.center.x);
    EXPECT_EQ(0.5, viewState.center.y);
    EXPECT_EQ(2.0, viewState.sizeX);
    EXPECT_EQ(1.5, viewState.halfHeight);

    // one such node: the line says so in the singular
    auto one = testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1, nan, 0, 2, 1}, 2,
                                        std::vector<double>(12, 0.0));
    testing::internal::CaptureStderr();
    Assemble(*one);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find(": 1 of 6 nodes is left out of the "
                                                          "picture, with the faces and edges on "
                                                          "it: its position"));
}

struct VariableCase {
    std::string name;
    std::int32_t posVarId;
    std::int32_t dispVarId;
    std::string message;
};

void PrintTo(const VariableCase& row, std::ostream* os) { *os << row.name; }

const VariableCase kVariableCases[] = {
    {"MissingPosition", 4, 2, "^$"},
    {"MissingDisplacement", 1, 4, "^$"},
    {"NegativeId", -1, 2, "^$"},
    {"PositionOfOneComponent", 3, 2,
     "^Error!-->The position variable 3 \\(temperature\\) has 1 components; a position needs 2 "
     "or 3 \\(line 41\\)\n$"},
};

class ViewVariablesDeathTest : public testing::TestWithParam<VariableCase> {};

TEST_P(ViewVariablesDeathTest, EndsRunBeforeAnyDrawer)
{
    const VariableCase& row = GetParam();
    auto nodes = testsupport::MakeNodeAry(1, {{1, 2, "pos", {0, 0}},
                                              {2, 2, "disp", {0, 0}},
                                              {3, 1, "temperature", {20}}});
    ViewSettings view;
    view.posVarId = row.posVarId;
    view.dispVarId = row.dispVarId;
    view.posVarIdLine = 41;
    EXPECT_EXIT(testsupport::WithStdoutOnStderr([&] { CheckViewVariables(*nodes, view); }),
                testing::ExitedWithCode(EXIT_FAILURE), row.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewVariablesDeathTest, testing::ValuesIn(kVariableCases),
                         testsupport::CaseName{});

// Passing means returning without a line: a fatal error throws here
// instead of ending the test process.
TEST(ViewVariables, ThreeComponentPositionPasses)
{
    auto nodes = testsupport::MakeNodeAry(1, {{1, 3, "pos", {0, 0, 0}}, {2, 1, "disp", {0}}});
    ViewSettings view;
    view.posVarId = 1;
    view.dispVarId = 2;
    const testsupport::CThrowOnFatal throwOnFatal;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(CheckViewVariables(*nodes, view));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
