// The camera's rotations against the conventions and against VTK's camera,
// its moves, the projection it gives, and the fit in a turned frame.
#include "scene/camera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "model_builders.h"
#include "scene/scene.h"
#include "scene/view_state.h"

namespace {

using Vec = std::array<double, 3>;

void ExpectRotation(const Rotation& expected, const Rotation& actual, double tolerance)
{
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << i;
}

Rotation Rows(const Vec& right, const Vec& up, const Vec& toEye)
{
    return {right[0], right[1], right[2], up[0], up[1], up[2], toEye[0], toEye[1], toEye[2]};
}

// The standard views as users read them: which model axis points right, up
// and towards the eye.
struct ViewCase {
    const char* text;
    StandardView view;
    Rotation rows;
};

const double kR2 = 1.0 / std::sqrt(2.0);
const double kR3 = 1.0 / std::sqrt(3.0);
const double kR6 = 1.0 / std::sqrt(6.0);

const ViewCase kViewCases[] = {
    {"+x", StandardView::PlusX, Rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0})},
    {"-x", StandardView::MinusX, Rows({0, -1, 0}, {0, 0, 1}, {-1, 0, 0})},
    {"+y", StandardView::PlusY, Rows({-1, 0, 0}, {0, 0, 1}, {0, 1, 0})},
    {"-y", StandardView::MinusY, Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0})},
    {"+z", StandardView::PlusZ, Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
    {"-z", StandardView::MinusZ, Rows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1})},
    // eye along (1, 1, 1), up as near +z as it can be
    {"iso", StandardView::Iso, Rows({-kR2, kR2, 0}, {-kR6, -kR6, 2 * kR6}, {kR3, kR3, kR3})},
};

TEST(StandardViews, FollowTheConventions)
{
    for (const ViewCase& row : kViewCases) {
        SCOPED_TRACE(row.text);
        StandardView parsed = StandardView::PlusZ;
        ASSERT_TRUE(ParseStandardView(row.text, parsed));
        EXPECT_EQ(row.view, parsed);
        EXPECT_STREQ(row.text, StandardViewName(row.view));
        ExpectRotation(row.rows, ViewRotation(row.view, 0, 0), 1e-15);
    }
    for (const char* bad : {"", "x", "+X", "z+", " +z", "ISO", "+w", "top"}) {
        StandardView view = StandardView::Iso;
        EXPECT_FALSE(ParseStandardView(bad, view)) << bad;
        EXPECT_EQ(StandardView::Iso, view);
    }
}

// The default view is the viewer's own frame, exactly.
TEST(StandardViews, PlusZUnturnedIsTheIdentity)
{
    EXPECT_EQ(kIdentityRotation, ViewRotation(StandardView::PlusZ, 0, 0));
    const CCamera camera = MakeCamera(CameraRequest{});
    EXPECT_TRUE(camera.IsDefault());
    EXPECT_FALSE(camera.IsTurned());
}

// The view matrices VTK 9.2's vtkCamera gives (through ParaView 5.11's
// pvpython) for focal point 0, the view's eye direction as position and its
// view up, after Azimuth(a), Elevation(e) and OrthogonalizeViewUp(): the
// first three rows and columns of GetViewTransformMatrix().
struct VtkCase {
    const char* name;
    StandardView view;
    double azimuth;
    double elevation;
    Rotation matrix;
};

const VtkCase kVtkCases[] = {
    {"AzimuthOnly",
     StandardView::PlusZ,
     30,
     0,
     {0.866025403784439, 0, -0.5, 0, 1, 0, 0.5, 0, 0.866025403784439}},
    {"ElevationOnly",
     StandardView::PlusZ,
     0,
     30,
     {1, 0, 0, 0, 0.866025403784439, -0.5, 0, 0.5, 0.866025403784439}},
    {"Both",
     StandardView::PlusZ,
     30,
     20,
     {0.866025403784439, 0, -0.5, -0.171010071662834, 0.939692620785908, -0.296198132726024,
      0.469846310392954, 0.342020143325669, 0.813797681349374}},
    {"FromPlusX",
     StandardView::PlusX,
     -45,
     60,
     {0.707106781186548, 0.707106781186547, 0, -0.612372435695794, 0.612372435695795, 0.5,
      0.353553390593274, -0.353553390593274, 0.866025403784439}},
    // the azimuth turns about the view up +z, not about the screen's up
    {"IsoTurned",
     StandardView::Iso,
     30,
     20,
     {-0.965925826289068, 0.258819045102521, 0, -0.212694919949820, -0.793788247764524,
      0.569790390177359, 0.147472604694297, 0.550375253443636, 0.821790065200068}},
    {"FromMinusYFarRound",
     StandardView::MinusY,
     200,
     -75,
     {-0.939692620785908, -0.342020143325669, 0, -0.330366089549352, 0.907673371190369,
      0.258819045102521, -0.088521326901377, 0.243210346801694, -0.965925826289068}},
    // past the top the right stays; the picture is upside down
    {"ElevationPastTheTop",
     StandardView::PlusZ,
     0,
     120,
     {1, 0, 0, 0, -0.5, -0.866025403784439, 0, 0.866025403784439, -0.5}},
    {"ElevationToTheTop", StandardView::PlusZ, 0, 90, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
};

TEST(StandardViews, AzimuthAndElevationTurnAsVtkCamera)
{
    for (const VtkCase& row : kVtkCases) {
        SCOPED_TRACE(row.name);
        ExpectRotation(row.matrix, ViewRotation(row.view, row.azimuth, row.elevation), 1e-12);
    }
}

// Turning by drags: the front of the model follows the mouse, and a turn
// of -90 degrees about the vertical shows the +x face, as the azimuth of
// +90 does.
TEST(CameraMoves, TurnsAboutTheScreenAxes)
{
    CCamera camera;
    camera.Turn(-90, 0);
    ExpectRotation(ViewRotation(StandardView::PlusZ, 90, 0), camera.rotation, 1e-15);
    EXPECT_TRUE(camera.IsTurned());

    CCamera down;
    down.Turn(0, 90);  // the front moves down: the top (+y) comes forward
    ExpectRotation(Rows({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), down.rotation, 1e-15);

    CCamera right;
    right.Turn(30, 0);  // the front moves right: +z leans to the screen's right
    EXPECT_GT(right.rotation[2], 0.4);
}

TEST(CameraMoves, ManySmallTurnsStayARotation)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> degrees(-3.0, 3.0);
    CCamera camera;
    for (int i = 0; i < 5000; ++i) camera.Turn(degrees(random), degrees(random));
    const Rotation& r = camera.rotation;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot =
                r[3 * i] * r[3 * j] + r[3 * i + 1] * r[3 * j + 1] + r[3 * i + 2] * r[3 * j + 2];
            EXPECT_NEAR(i == j ? 1.0 : 0.0, dot, 1e-13) << i << j;
        }
    }
    // right-handed: right x up = towards the eye
    EXPECT_NEAR(r[6], r[1] * r[5] - r[2] * r[4], 1e-13);
}

TEST(CameraMoves, ZoomAndPan)
{
    CCamera camera;
    camera.ZoomBy(2.0);
    camera.ZoomBy(1.5);
    EXPECT_DOUBLE_EQ(3.0, camera.zoom);
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        camera.ZoomBy(bad);
    }
    EXPECT_DOUBLE_EQ(3.0, camera.zoom);
    camera.ZoomBy(1e30);
    EXPECT_EQ(1e6, camera.zoom);
    camera.ZoomBy(1e-40);
    EXPECT_EQ(1e-6, camera.zoom);

    CCamera panned;
    panned.PanBy(1.0, -2.0);
    // the picture moves right and down: the window's centre left and up
    EXPECT_EQ(-1.0, panned.panX);
    EXPECT_EQ(2.0, panned.panY);
    EXPECT_FALSE(panned.IsDefault());
    EXPECT_FALSE(panned.IsTurned());
}

TEST(Projection, DefaultIsTheViewersOwn)
{
    CViewState view;
    view.aspect = 2.0;
    view.halfHeight = 3.0;
    view.sizeZ = 25.0;
    const OrthoBox box = ProjectionBox(view);
    EXPECT_EQ(-6.0, box.left);
    EXPECT_EQ(6.0, box.right);
    EXPECT_EQ(-3.0, box.bottom);
    EXPECT_EQ(3.0, box.top);
    EXPECT_EQ(-25.0, box.nearPlane);
    EXPECT_EQ(25.0, box.farPlane);
    view.sizeZ = 1.0;
    EXPECT_EQ(10.0, ProjectionBox(view).farPlane);
}

TEST(Projection, ZoomAndPanMoveTheRegion)
{
    CViewState view;
    view.aspect = 2.0;
    view.halfHeight = 3.0;
    view.sizeZ = 1.0;
    view.camera.zoom = 2.0;
    view.camera.panX = 1.0;
    view.camera.panY = -1.0;
    const OrthoBox box = ProjectionBox(view);
    EXPECT_EQ(-2.0, box.left);
    EXPECT_EQ(4.0, box.right);
    EXPECT_EQ(-2.5, box.bottom);
    EXPECT_EQ(0.5, box.top);
    // not turned: the viewer's depth
    EXPECT_EQ(10.0, box.farPlane);
}

TEST(Projection, TurnedReachesBeyondTheBoundingSphere)
{
    CViewState view;
    view.halfHeight = 1.0;
    view.sizeZ = 400.0;
    view.radius = 200.5;
    view.camera.rotation = ViewRotation(StandardView::PlusX, 0, 0);
    const OrthoBox box = ProjectionBox(view);
    EXPECT_EQ(-401.0, box.nearPlane);
    EXPECT_EQ(401.0, box.farPlane);
    view.radius = 0.0;  // a single point
    EXPECT_EQ(1.0, ProjectionBox(view).farPlane);
}

// The fit of a turned view is the fit in the turned frame: a 2 x 1 x 4 HEX
// seen from +x is 1 wide (y), 4 high (z) and 2 deep (x).
class TurnedFit : public testing::Test {
protected:
    // The block's scene, fitted into viewState in the frame of its camera.
    void Assemble()
    {
        scene = AssembleScene({block.nodes.get(), {block.hex.get()}, 1, 2}, viewState);
    }

    testsupport::TallHex block;
    CViewState viewState;
    Scene scene;
};

TEST_F(TurnedFit, MeasuresAlongTheTurnedAxes)
{
    struct Row {
        const char* name;
        CameraRequest request;
        double sizeX, sizeY, sizeZ, halfHeight;
    };
    const Row rows[] = {
        {"Top", {StandardView::PlusZ, 0, 0, 1}, 2, 1, 4, 1.5},
        {"PlusX", {StandardView::PlusX, 0, 0, 1}, 1, 4, 2, 3},
        {"MinusY", {StandardView::MinusY, 0, 0, 1}, 2, 4, 1, 3},
        {"Bottom", {StandardView::MinusZ, 0, 0, 1}, 2, 1, 4, 1.5},
        // the zoom is not part of the fit
        {"PlusYZoomed", {StandardView::PlusY, 0, 0, 5}, 2, 4, 1, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        viewState = CViewState();
        viewState.camera = MakeCamera(row.request);
        Assemble();
        EXPECT_NEAR(row.sizeX, viewState.sizeX, 1e-12);
        EXPECT_NEAR(row.sizeY, viewState.sizeY, 1e-12);
        EXPECT_NEAR(row.sizeZ, viewState.sizeZ, 1e-12);
        EXPECT_NEAR(row.halfHeight, viewState.halfHeight, 1e-12);
        EXPECT_NEAR(1.0, viewState.center.x, 1e-12);
        EXPECT_NEAR(0.5, viewState.center.y, 1e-12);
        EXPECT_NEAR(2.0, viewState.center.z, 1e-12);
        EXPECT_NEAR(0.5 * std::sqrt(21.0), viewState.radius, 1e-12);
        EXPECT_EQ(row.request.zoom, viewState.camera.zoom);
    }
}

// Seen from iso the box's extents are those of its corners projected on
// the iso axes; the centre stays the box's centre.
TEST_F(TurnedFit, IsoFramesTheCorners)
{
    viewState.camera = MakeCamera({StandardView::Iso, 0, 0, 1});
    Assemble();
    const Rotation r = ViewRotation(StandardView::Iso, 0, 0);
    std::array<double, 3> lo{1e9, 1e9, 1e9};
    std::array<double, 3> hi{-1e9, -1e9, -1e9};
    for (double x : {0.0, 2.0}) {
        for (double y : {0.0, 1.0}) {
            for (double z : {0.0, 4.0}) {
                for (int a = 0; a < 3; ++a) {
                    const double p = r[3 * a] * x + r[3 * a + 1] * y + r[3 * a + 2] * z;
                    lo[a] = std::min(lo[a], p);
                    hi[a] = std::max(hi[a], p);
                }
            }
        }
    }
    EXPECT_NEAR(hi[0] - lo[0], viewState.sizeX, 1e-12);
    EXPECT_NEAR(hi[1] - lo[1], viewState.sizeY, 1e-12);
    EXPECT_NEAR(hi[2] - lo[2], viewState.sizeZ, 1e-12);
    EXPECT_NEAR(0.75 * std::max(hi[0] - lo[0], hi[1] - lo[1]), viewState.halfHeight, 1e-12);
    EXPECT_NEAR(1.0, viewState.center.x, 1e-12);
    EXPECT_NEAR(0.5, viewState.center.y, 1e-12);
    EXPECT_NEAR(2.0, viewState.center.z, 1e-12);
}

}  // namespace
