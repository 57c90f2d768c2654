// The scene drawn offscreen, as the window draws it, and read back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "draw/colour_map.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "grid/mesh_grid.h"
#include "model/model_file.h"
#include "model_builders.h"
#include "offscreen/offscreen_context.h"
#include "offscreen_frame.h"
#include "picture.h"
#include "scene/colouring.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::Picture;

class SceneRendering : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context = COffscreenContext::Create(400, 400, error);
        ASSERT_NE(nullptr, context) << error;
    }

    // Assembles the scene, then runs the callbacks as the window does: a
    // reshape to the buffer's size, then one redraw.
    Picture Show(const field::CNodeAry& nodes, const field::CElemAry& elems)
    {
        scene = AssembleScene({&nodes, {&elems}, 1, 2}, frame.view);
        return Redraw();
    }

    Picture Redraw()
    {
        return testsupport::DrawnFrame(
            scene, frame, *context, 400, 400,
            testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Where model point (x, y) lands with the fitted view.
    std::array<int, 2> At(double x, double y) const
    {
        return testsupport::ToPixel(x, y, frame.view.center.x, frame.view.center.y,
                                    frame.view.halfHeight, 400, 400);
    }

    std::unique_ptr<COffscreenContext> context;
    Scene scene;
    Frame frame;
};

TEST_F(SceneRendering, EmptySceneShowsOnlyTheBackground)
{
    const Picture shot = Redraw();
    EXPECT_EQ(400L * 400L, shot.Count(kBackground));
}

// The unit QUAD fills the middle two thirds: pixels about 67 to 333.
TEST_F(SceneRendering, UnitQuadGreyInsideBlackBorderBlueOutside)
{
    auto nodes =
        testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    const Picture shot = Show(*nodes, *quad);

    for (int p : {72, 120, 200, 280, 328}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(shot.Is(p, 200, kFace)) << testsupport::Describe(shot.At(p, 200));
        EXPECT_TRUE(shot.Is(200, p, kFace)) << testsupport::Describe(shot.At(200, p));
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
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 0, 1}, 2, std::vector<double>(6, 0.0));
    auto tri = testsupport::MakeElems("TRI", 3, {0, 1, 2});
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
    auto nodes = testsupport::MakePosDisp(3, {0, 0, -15, 1, 0, -15, 1, 1, 15, 0, 1, 15}, 3,
                                          std::vector<double>(12, 0.0));
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    const Picture shot = Show(*nodes, *quad);
    ASSERT_EQ(30.0, frame.view.sizeZ);
    for (double y : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        SCOPED_TRACE(y);
        const auto p = At(0.5, y);
        EXPECT_TRUE(shot.Is(p[0], p[1], kFace)) << testsupport::Describe(shot.At(p[0], p[1]));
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
    auto nodes = testsupport::MakePosDisp(3, pos, 3, std::vector<double>(24, 0.0));
    auto hex = testsupport::MakeElems("HEX", 8, {0, 1, 2, 3, 4, 5, 6, 7});
    const Picture shot = Show(*nodes, *hex);
    EXPECT_TRUE(shot.Is(200, 200, kFace)) << testsupport::Describe(shot.At(200, 200));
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
    auto nodes = testsupport::MakePosDisp(3, pos, 3, std::vector<double>(27, 0.0));
    auto patch =
        testsupport::MakeElems("QUAD", 4, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7});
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
        auto nodes =
            testsupport::MakePosDisp(3, pos, 3, {-1, -1, dz, 1, -1, dz, 1, 1, dz, -1, 1, dz});
        auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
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
    scene = AssembleScene({&nodes, {beam}, view.posVarId, view.dispVarId}, frame.view);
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
        << testsupport::Describe(shot.At(bentCell[0], bentCell[1]));
}

// Reshape's projection: the window's aspect, the fitted half-height, and
// near and far planes at least 10 and at least the scene's depth away.
struct ReshapeCase {
    std::string name;
    int width;
    int height;
    double halfHeight;
    double sizeZ;
    double aspect;  // expected
    double depth;   // expected distance of near and far planes
};

void PrintTo(const ReshapeCase& row, std::ostream* os) { *os << row.name; }

const ReshapeCase kReshapeCases[] = {
    {"Square", 400, 400, 0.75, 0, 1.0, 10},
    {"TwiceAsWide", 800, 400, 0.75, 0, 2.0, 10},
    {"Narrow", 200, 400, 3.0, 20, 0.5, 20},
    {"ThirtyDeep", 400, 400, 0.75, 30, 1.0, 30},
    {"MillimetreModel", 640, 480, 600, 1500, 640.0 / 480.0, 1500},
};

class ReshapeProjection : public SceneRendering, public testing::WithParamInterface<ReshapeCase> {};

TEST_P(ReshapeProjection, OrthographicFromViewState)
{
    const ReshapeCase& row = GetParam();
    frame.view.halfHeight = row.halfHeight;
    frame.view.sizeZ = row.sizeZ;
    glMatrixMode(GL_MODELVIEW);
    Reshape(scene, frame, row.width, row.height);
    EXPECT_DOUBLE_EQ(row.aspect, frame.view.aspect);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_PROJECTION, mode);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(row.width, viewport[2]);
    EXPECT_EQ(row.height, viewport[3]);
    double m[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(1.0 / (row.aspect * row.halfHeight), m[0], 1e-6 * m[0]);
    EXPECT_NEAR(1.0 / row.halfHeight, m[5], 1e-6 * m[5]);
    EXPECT_NEAR(-1.0 / row.depth, m[10], 1e-6 / row.depth);
    // centred: no translation in x, y or z
    EXPECT_EQ(0.0, m[12]);
    EXPECT_EQ(0.0, m[13]);
    EXPECT_EQ(0.0, m[14]);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReshapeProjection, testing::ValuesIn(kReshapeCases),
                         testsupport::CaseName{});

// A minimised window reports a height of 0: nothing changes.
TEST_F(SceneRendering, ZeroHeightLeavesViewAndProjection)
{
    Reshape(scene, frame, 400, 400);
    double before[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    Reshape(scene, frame, 400, 0);
    EXPECT_EQ(1.0, frame.view.aspect);
    double after[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << i;
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// What the drawers leave behind: their colour, and no client array on.
TEST_F(SceneRendering, DrawersSetColourAndLeaveClientArraysOff)
{
    auto nodes = testsupport::MakePosDisp(2, {0, 0, 1, 0, 0, 1}, 2, std::vector<double>(6, 0.0));
    auto tri = testsupport::MakeElems("TRI", 3, {0, 1, 2});
    auto none = testsupport::MakeElems("TRI", 3, {});
    const auto colour = [] {
        std::array<double, 4> c{};
        glGetDoublev(GL_CURRENT_COLOR, c.data());
        return std::array<double, 3>{c[0], c[1], c[2]};
    };
    const auto arraysOn = [] {
        return std::pair{glIsEnabled(GL_VERTEX_ARRAY) == GL_TRUE,
                         glIsEnabled(GL_COLOR_ARRAY) == GL_TRUE};
    };

    for (const field::CElemAry* elems : {static_cast<const field::CElemAry*>(tri.get()),
                                         static_cast<const field::CElemAry*>(none.get())}) {
        CDrawerFace faces(1, 2, *nodes, *elems);
        glColor3d(1, 0, 0);
        glEnableClientState(GL_COLOR_ARRAY);
        EXPECT_TRUE(faces.Draw());
        EXPECT_NEAR(0.8, colour()[0], 1e-6);
        EXPECT_NEAR(0.8, colour()[2], 1e-6);
        EXPECT_EQ((std::pair{false, false}), arraysOn());
    }

    CDrawerEdge edges(1, *nodes, *tri);
    glColor3d(1, 0, 0);
    EXPECT_TRUE(edges.Draw());
    EXPECT_EQ((std::array<double, 3>{0, 0, 0}), colour());
    EXPECT_EQ((std::pair{false, false}), arraysOn());

    // without edges not a single call: colour and client state stay
    CDrawerEdge noEdges(1, *nodes, *none);
    glColor3d(1, 0, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    EXPECT_TRUE(noEdges.Draw());
    EXPECT_EQ((std::array<double, 3>{1, 0, 0}), colour());
    EXPECT_EQ((std::pair{true, false}), arraysOn());
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// The matrices the callbacks leave: not turned, the modelview is only the
// move of the centre to the origin; turned, the rotation's rows come first
// and the projection reaches twice the bounding sphere's radius.
TEST_F(SceneRendering, TheCameraTurnsTheModelview)
{
    frame.view.center = CVector3D(1.0, 2.0, 3.0);
    frame.view.halfHeight = 2.0;
    frame.view.sizeZ = 4.0;
    frame.view.radius = 7.0;
    const auto modelview = [] {
        std::array<double, 16> m{};
        glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
        return m;
    };
    Reshape(scene, frame, 400, 400);
    DrawScene(scene, frame);
    EXPECT_EQ((std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}),
              modelview());

    // from +x: eye x = model y, eye y = model z, towards the eye model x
    frame.view.camera = MakeCamera({StandardView::PlusX, 0, 0, 2.0});
    Reshape(scene, frame, 400, 400);
    DrawScene(scene, frame);
    const std::array<double, 16> m = modelview();
    const std::array<double, 16> expected = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, -3, -1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected[i], m[i], 1e-12) << i;
    double p[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(1.0, p[0], 1e-7);  // zoom 2: half-height 1 (GL keeps floats)
    EXPECT_NEAR(-1.0 / 14.0, p[10], 1e-7);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// The surface can be left out, and so can the edges: the frame's Shown
// takes a layer out of the picture.
TEST_F(SceneRendering, HiddenLayersAreLeftOut)
{
    auto nodes =
        testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    scene = AssembleScene({nodes.get(), {quad.get()}, 1, 2}, frame.view);
    const EdgeMode mesh = EdgeMode::Mesh;
    const EdgeMode none = EdgeMode::None;
    frame.shown = {false, mesh, mesh, false};
    Picture shot = Redraw();
    EXPECT_TRUE(shot.Is(200, 200, kBackground));
    EXPECT_TRUE(shot.NearBy(67, 200, 1, kEdge));
    // the rest shape's edges lie on the displaced ones
    frame.shown = {true, none, mesh, false};
    EXPECT_TRUE(Redraw().NearBy(67, 200, 1, kEdge));
    frame.shown = {false, none, none, false};
    EXPECT_EQ(400L * 400L, Redraw().Count(kBackground));
}

// The light scene of a volume mesh: its surface, and of its edges those
// that lie on the surface, at rest and displaced. Seen from any side the
// picture is the full one but for single pixels where a hidden edge meets
// the surface.
TEST_F(SceneRendering, LightSceneIsTheSurfaceWithItsEdges)
{
    const grid::StructuredMesh mesh = grid::MakeHexGrid(3, 2, 2);
    auto nodes = testsupport::MakePosDisp(3, mesh.positions, 3,
                                          std::vector<double>(mesh.positions.size(), 0.0));
    auto hex = grid::MakeElemAry(mesh);
    scene = AssembleScene({nodes.get(), {hex.get()}, 1, 2}, frame.view);
    PrepareLayers(scene, frame.shown, SceneDetail::Light);
    ASSERT_TRUE(scene.HasLight());
    // the outer faces from their own nodes: those on the box's sides
    const CDrawerFace* compact = scene.compactSurface.get();
    ASSERT_NE(nullptr, compact);
    const CDrawerFace& faces = *scene.surface;
    EXPECT_EQ(faces.FaceNum(), compact->FaceNum());
    EXPECT_EQ(4u, compact->NodesPerFace());
    EXPECT_EQ(4u * 3u * 3u - 2u * 1u * 1u, compact->GetVertexCount());

    // the full mesh's edges whose two ends share a side of the box
    const ArrayLayers& layers = scene.arrays[0];
    const auto& all = layers.Displaced(EdgeMode::Mesh)->Vertices().coords;
    const double sides[3][2] = {{0, 3}, {0, 2}, {0, 2}};
    std::uint32_t onSurface = 0;
    for (std::size_t e = 0; e + 5 < all.size(); e += 6) {
        bool shared = false;
        for (int a = 0; a < 3; ++a) {
            for (double side : sides[a])
                shared = shared || (all[e + a] == side && all[e + 3 + a] == side);
        }
        onSurface += shared ? 1 : 0;
    }
    // drawn in their place while the camera moves: the surface edges,
    // those on one straight line of the block's surface joined: 8 lines
    // along x, 10 along y and 10 along z
    EXPECT_EQ(EdgeMode::Surface, DrawnMode(ElemType::HEX, EdgeMode::Mesh, SceneDetail::Light));
    for (const bool displaced : {true, false}) {
        const CDrawerEdge* edges =
            DrawnLayer(layers, displaced, EdgeMode::Mesh, SceneDetail::Light);
        ASSERT_NE(nullptr, edges);
        EXPECT_EQ(displaced ? layers.lightDisplaced.get() : layers.lightRest.get(), edges);
        EXPECT_EQ(28u, edges->EdgeNum());
    }
    EXPECT_LT(28u, onSurface);
    EXPECT_LT(onSurface, layers.Displaced(EdgeMode::Mesh)->EdgeNum());
    // the closed surface of the block is drawn without its back faces
    ASSERT_EQ(1u, compact->Sets().size());
    EXPECT_TRUE(compact->Sets()[0].cullBack);
    EXPECT_FALSE(faces.Sets()[0].cullBack);
    // a surface mesh's edges are all on its surface: its surface alone
    auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 4, 3});
    CViewState quadView;
    Scene quadScene = AssembleScene({nodes.get(), {quad.get()}, 1, 2}, quadView);
    PrepareLayers(quadScene, frame.shown, SceneDetail::Light);
    EXPECT_EQ(nullptr, quadScene.compactSurface);
    EXPECT_EQ(EdgeMode::None, DrawnMode(ElemType::QUAD, EdgeMode::Mesh, SceneDetail::Light));
    EXPECT_EQ(EdgeMode::None, DrawnMode(ElemType::TRI, EdgeMode::Surface, SceneDetail::Light));
    EXPECT_EQ(EdgeMode::Feature, DrawnMode(ElemType::TRI, EdgeMode::Feature, SceneDetail::Light));

    for (StandardView view : {StandardView::PlusZ, StandardView::Iso, StandardView::MinusX}) {
        SCOPED_TRACE(StandardViewName(view));
        frame.view.camera = MakeCamera({view, 25, 10, 1});
        FitView(scene, frame.view);
        const Picture full = Redraw();
        Reshape(scene, frame, 400, 400);
        DrawScene(scene, frame, SceneDetail::Light);
        const Picture lighter{400, 400, context->ReadRgb()};
        long differing = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (full.At(x, y) == lighter.At(x, y)) continue;
                ++differing;
                EXPECT_TRUE(full.NearBy(x, y, 1, kEdge)) << x << "," << y;
            }
        }
        EXPECT_LT(differing, 40);
    }
}

// One frame of scene into the picture of context, as a window draws it.
Picture DrawInto(COffscreenContext& context, const Scene& scene, Frame& frame)
{
    EXPECT_TRUE(context.MakeCurrent());
    Reshape(scene, frame, context.Width(), context.Height());
    DrawScene(scene, frame);
    return Picture{context.Width(), context.Height(), context.ReadRgb()};
}

// Two scenes side by side in one process, each with a frame of its own,
// drawn into pictures of their own: the one coloured with its bar and its
// edges hidden, the other grey and turned. Neither takes anything of the
// other: each picture is the same whether the other scene exists and has
// been drawn or not, and each shows what its own scene and frame say.
TEST(TwoScenes, EachIsDrawnIntoItsOwnPicture)
{
    // A: the unit QUAD, grey, seen from -z, in 400 x 400
    auto nodesA =
        testsupport::MakePosDisp(2, {0, 0, 1, 0, 1, 1, 0, 1}, 2, std::vector<double>(8, 0.0));
    auto quadA = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    std::string error;
    auto contextA = COffscreenContext::Create(400, 400, error);
    ASSERT_NE(nullptr, contextA) << error;
    Frame frameA;
    frameA.view.camera = MakeCamera({StandardView::MinusZ, 0, 0, 1});
    const Scene sceneA = AssembleScene({nodesA.get(), {quadA.get()}, 1, 2}, frameA.view);
    const Picture aloneA = DrawInto(*contextA, sceneA, frameA);

    // B: a 2 x 1 QUAD coloured by f = x, without its edges, in 300 x 200
    const std::vector<double> pos = {0, 0, 2, 0, 2, 1, 0, 1};
    auto nodesB = testsupport::MakeNodeAry(4, {{1, 2, "pos", pos},
                                               {2, 2, "disp", std::vector<double>(8, 0.0)},
                                               {3, 1, "f", {0, 2, 2, 0}}});
    auto quadB = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    auto contextB = COffscreenContext::Create(300, 200, error);
    ASSERT_NE(nullptr, contextB) << error;
    Frame frameB;
    Scene sceneB = AssembleScene({nodesB.get(), {quadB.get()}, 1, 2}, frameB.view);
    ColourRequest request;
    request.variable = "f";
    request.map = ColourMap::Coolwarm;
    Colouring colouring;
    ASSERT_TRUE(PrepareColouring(request, *nodesB, *quadB, colouring, error)) << error;
    ApplyColouring(sceneB, colouring);
    frameB.shown.displacedEdges = EdgeMode::None;
    frameB.shown.restEdges = EdgeMode::None;
    const Picture shotB = DrawInto(*contextB, sceneB, frameB);
    // A again, after B: the same picture to the pixel, and B's again
    EXPECT_EQ(aloneA, DrawInto(*contextA, sceneA, frameA));
    EXPECT_EQ(shotB, DrawInto(*contextB, sceneB, frameB));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    aloneA.Save("TwoScenesA");
    shotB.Save("TwoScenesB");

    // A: grey inside its black border, no bar: the background to the right
    EXPECT_FALSE(frameA.bar);
    EXPECT_TRUE(aloneA.Is(200, 200, kFace));
    EXPECT_TRUE(aloneA.NearBy(67, 200, 1, kEdge));
    EXPECT_TRUE(aloneA.NearBy(333, 200, 1, kEdge));
    for (int y = 0; y < 400; y += 7) {
        for (int x = 340; x < 400; ++x) ASSERT_TRUE(aloneA.Is(x, y, kBackground)) << x << "," << y;
    }
    // B: the map's colours across it, no black left of its bar, and the bar
    ASSERT_TRUE(frameB.bar);
    ASSERT_GT(frameB.bar->StripWidth(), 0);
    const int stripStart = 300 - frameB.bar->StripWidth();
    const OrthoBox box = ProjectionBox(frameB.view);
    const auto column = [&](double x) {
        const double fromLeft = (x - frameB.view.center.x - box.left) / (box.right - box.left);
        return static_cast<int>(std::floor(fromLeft * 300));
    };
    const auto mapEntry = [](int entry) {
        const Rgb8& c = ColourMapTexels(ColourMap::Coolwarm)[static_cast<std::size_t>(entry)];
        return testsupport::Rgb{c[0], c[1], c[2]};
    };
    for (double x : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(x);
        const int entry = ColourMapEntry(x, 0.0, 2.0);
        const testsupport::Rgb pixel = shotB.At(column(x), 100);
        EXPECT_TRUE(pixel == mapEntry(entry) || pixel == mapEntry(std::max(0, entry - 1)) ||
                    pixel == mapEntry(std::min(255, entry + 1)))
            << testsupport::Describe(pixel);
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < stripStart; ++x) ASSERT_FALSE(shotB.Is(x, y, kEdge)) << x << "," << y;
    }
    EXPECT_EQ(mapEntry(255), shotB.At((frameB.bar->Bar().x0 + frameB.bar->Bar().x1) / 2,
                                      200 - frameB.bar->Bar().y1));
}

}  // namespace
