// The scene drawn offscreen, as the window draws it, and read back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model_file.h"
#include "app/offscreen_context.h"
#include "app/render.h"
#include "app/scene.h"
#include "app/view_state.h"
#include "picture.h"
#include "test_model.h"

namespace {

using picture::kBackground;
using picture::kEdge;
using picture::kFace;
using picture::Picture;

class SceneRendering : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context = COffscreenContext::Create(400, 400, error);
        ASSERT_NE(nullptr, context) << error;
        drawerList.clear();
        viewState = CViewState();
    }
    void TearDown() override { drawerList.clear(); }

    // Assembles the scene, then runs the callbacks as the window does: a
    // reshape to the buffer's size, then one redraw.
    Picture Show(const field::CNodeAry& nodes, const field::CElemAry& elems)
    {
        AssembleScene(1, 2, nodes, elems);
        return Redraw();
    }

    Picture Redraw()
    {
        Reshape(400, 400);
        DrawScene();
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        Picture shot{400, 400, context->ReadRgb()};
        shot.Save(testing::UnitTest::GetInstance()->current_test_info()->name());
        return shot;
    }

    // Where model point (x, y) lands with the fitted view.
    std::array<int, 2> At(double x, double y) const
    {
        return picture::ToPixel(x, y, viewState.center.x, viewState.center.y, viewState.halfHeight,
                                400, 400);
    }

    std::unique_ptr<COffscreenContext> context;
};

TEST_F(SceneRendering, EmptyListShowsOnlyTheBackground)
{
    const Picture shot = Redraw();
    EXPECT_EQ(400L * 400L, shot.Count(kBackground));
}

// The unit QUAD fills the middle two thirds: pixels about 67 to 333.
TEST_F(SceneRendering, UnitQuadGreyInsideBlackBorderBlueOutside)
{
    auto nodes = testmodel::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    auto quad = testmodel::MakeElems("QUAD", 4, {0, 1, 2, 3});
    const Picture shot = Show(*nodes, *quad);

    for (int p : {72, 120, 200, 280, 328}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(shot.Is(p, 200, kFace)) << picture::Describe(shot.At(p, 200));
        EXPECT_TRUE(shot.Is(200, p, kFace)) << picture::Describe(shot.At(200, p));
        // the border on all four sides
        EXPECT_TRUE(shot.NearBy(67, p, 1, kEdge));
        EXPECT_TRUE(shot.NearBy(333, p, 1, kEdge));
        EXPECT_TRUE(shot.NearBy(p, 67, 1, kEdge));
        EXPECT_TRUE(shot.NearBy(p, 333, 1, kEdge));
        // and nothing beyond it
        for (int outside : {5, 62, 338, 395}) {
            EXPECT_TRUE(shot.Is(outside, p, kBackground)) << outside;
            EXPECT_TRUE(shot.Is(p, outside, kBackground)) << outside;
        }
    }
}

// Model y points up the picture: a triangle in the lower left corner.
TEST_F(SceneRendering, ModelYPointsUp)
{
    auto nodes = testmodel::MakePosDisp(2, {0, 0, 1, 0, 0, 1}, 2, std::vector<double>(6, 0.0));
    auto tri = testmodel::MakeElems("TRI", 3, {0, 1, 2});
    const Picture shot = Show(*nodes, *tri);
    const auto low = At(0.25, 0.25);
    const auto high = At(0.75, 0.75);
    EXPECT_TRUE(shot.Is(low[0], low[1], kFace));
    EXPECT_TRUE(shot.Is(high[0], high[1], kBackground));
}

// A quad tilted through 30 units of depth: the fixed planes at -10 and 10
// would cut away its upper and lower thirds.
TEST_F(SceneRendering, ModelThirtyUnitsDeepShowsWhole)
{
    auto nodes = testmodel::MakePosDisp(3, {0, 0, -15, 1, 0, -15, 1, 1, 15, 0, 1, 15}, 3,
                                        std::vector<double>(12, 0.0));
    auto quad = testmodel::MakeElems("QUAD", 4, {0, 1, 2, 3});
    const Picture shot = Show(*nodes, *quad);
    ASSERT_EQ(30.0, viewState.sizeZ);
    for (double y : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        SCOPED_TRACE(y);
        const auto p = At(0.5, y);
        EXPECT_TRUE(shot.Is(p[0], p[1], kFace)) << picture::Describe(shot.At(p[0], p[1]));
    }
}

// A HEX column 30 deep seen end on: its near face, 15 in front of the
// centre, is the square that shows.
TEST_F(SceneRendering, DeepHexColumnShowsItsNearFace)
{
    std::vector<double> pos;
    for (double z : {0.0, 30.0}) {
        for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
            pos.insert(pos.end(), {x, y, z});
        }
    }
    auto nodes = testmodel::MakePosDisp(3, pos, 3, std::vector<double>(24, 0.0));
    auto hex = testmodel::MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    const Picture shot = Show(*nodes, *hex);
    EXPECT_TRUE(shot.Is(200, 200, kFace)) << picture::Describe(shot.At(200, 200));
    EXPECT_TRUE(shot.NearBy(67, 200, 1, kEdge));
}

// Edges lying in the faces stay visible: the inner lines of a flat patch.
TEST_F(SceneRendering, FlatPatchShowsItsInnerEdges)
{
    // 2 x 2 QUAD patch in the plane z = 0, nodes 0..8 row by row
    std::vector<double> pos;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) pos.insert(pos.end(), {double(i), double(j), 0.0});
    }
    auto nodes = testmodel::MakePosDisp(3, pos, 3, std::vector<double>(27, 0.0));
    auto patch = testmodel::MakeElems("QUAD", 4, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7});
    const Picture shot = Show(*nodes, *patch);
    int blackAcross = 0;
    int blackDown = 0;
    for (int p = 75; p <= 325; ++p) {
        if (p > 190 && p < 210) continue;  // where the two lines cross
        blackAcross += shot.NearBy(200, p, 1, kEdge) ? 1 : 0;
        blackDown += shot.NearBy(p, 200, 1, kEdge) ? 1 : 0;
    }
    EXPECT_EQ(232, blackAcross);
    EXPECT_EQ(232, blackDown);
    EXPECT_TRUE(shot.Is(133, 133, kFace));
    EXPECT_TRUE(shot.Is(267, 267, kFace));
}

// The rest shape's edges pass the depth test against the displaced surface:
// hidden behind it, visible in front of it.
TEST_F(SceneRendering, RestEdgesBehindTheSurfaceAreHidden)
{
    // the unit quad at z = 0; displaced to [-1, 2]^2 and moved along z by dz
    const std::vector<double> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    for (double dz : {1.0, -1.0}) {
        SCOPED_TRACE(dz);
        drawerList.clear();
        auto nodes = testmodel::MakePosDisp(
            3, pos, 3, {-1, -1, dz, 1, -1, dz, 1, 1, dz, -1, 1, dz});
        auto quad = testmodel::MakeElems("QUAD", 4, {0, 1, 2, 3});
        const Picture shot = Show(*nodes, *quad);
        // the rest quad's lower edge, well inside the displaced one
        const auto p = At(0.5, 0.0);
        const bool restInFront = dz < 0;
        EXPECT_EQ(restInFront, shot.NearBy(p[0], p[1], 1, kEdge));
        const auto inside = At(0.5, 0.5);
        EXPECT_TRUE(shot.Is(inside[0], inside[1], kFace));
    }
}

// The bundled example: the bent beam in grey with its edges, and the
// straight beam at rest as a black wire frame.
TEST_F(SceneRendering, CantileverShowsBothShapes)
{
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    ViewSettings view;
    ReadModelFile(std::string(QUENMARK_SOURCE_DIR) + "/examples/cantilever.model", nodes, registry,
                  view);
    const field::CElemAry* beam = PickElemAry(registry, view);
    ASSERT_NE(nullptr, beam);
    AssembleScene(view.posVarId, view.dispVarId, nodes, *beam);
    const Picture shot = Redraw();

    // near the clamp both shapes coincide: grey
    const auto clamp = At(0.5, 0.5);
    EXPECT_TRUE(shot.Is(clamp[0], clamp[1], kFace));
    // the rest beam's top edge over the free end, where the bent beam is not
    const auto restTop = At(9.0, 2.0);
    EXPECT_TRUE(shot.NearBy(restTop[0], restTop[1], 1, kEdge));
    // inside the rest beam's cells there: only background, it is a wire frame
    const auto restCell = At(9.5, 1.5);
    EXPECT_TRUE(shot.Is(restCell[0], restCell[1], kBackground));
    // the bent free end, about 2.3 lower: grey
    const auto bentCell = At(9.5, -0.8);
    EXPECT_TRUE(shot.Is(bentCell[0], bentCell[1], kFace))
        << picture::Describe(shot.At(bentCell[0], bentCell[1]));
}

}  // namespace
