// The bindings of quenmark-view, without a window: what each drag, wheel
// step and key does to the camera, the layers and the redraw.
#include "view/view_controller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model_builders.h"
#include "scene/scene.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

using Redraw = ViewResponse::Redraw;

void ExpectRotation(const Rotation& expected, const Rotation& actual)
{
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-12) << i;
}

// A 2 x 1 x 4 HEX through the real drawers, so that the standard views are
// fitted afresh.
class ViewBindings : public testing::Test {
protected:
    void SetUp() override
    {
        scene = AssembleScene({block.nodes.get(), {block.hex.get()}, 1, 2}, viewState);
        viewState.halfHeight = 1.0;  // one model unit per 200 pixels of a 400 high window
    }

    CViewController Controller(bool lightFrames = false, CameraRequest start = {})
    {
        return CViewController(start, frame, scene, lightFrames);
    }

    // Whether the surface, the displaced and the rest edges are shown.
    std::array<bool, 3> Shown() const
    {
        return {frame.shown.surface, frame.shown.displacedEdges != EdgeMode::None,
                frame.shown.restEdges != EdgeMode::None};
    }

    testsupport::TallHex block;
    Scene scene;
    Frame frame;
    CViewState& viewState = frame.view;
};

TEST_F(ViewBindings, LeftDragAcrossTheWindowIsHalfATurn)
{
    CViewController controller = Controller();
    EXPECT_EQ(Redraw::None, controller.Press(MouseButton::Left, false, 0, 200).redraw);
    EXPECT_TRUE(controller.Dragging());
    // in steps, as the pointer moves
    for (int x = 40; x <= 400; x += 40) {
        EXPECT_EQ(Redraw::Full, controller.Drag(x, 200, 400, 400).redraw);
    }
    EXPECT_EQ(Redraw::None, controller.Release().redraw);
    EXPECT_FALSE(controller.Dragging());
    ExpectRotation(ViewRotation(StandardView::PlusZ, 180, 0), viewState.camera.rotation);
    EXPECT_EQ(1.0, viewState.camera.zoom);
}

// A quarter of the width to the left turns the front away to the left:
// the +x face comes to the front, as from the eye moved round to +x.
TEST_F(ViewBindings, DragsTurnAboutTheScreenAxes)
{
    CViewController controller = Controller();
    controller.Press(MouseButton::Left, false, 300, 200);
    controller.Drag(100, 200, 400, 300);
    controller.Release();
    ExpectRotation(ViewRotation(StandardView::PlusZ, 90, 0), viewState.camera.rotation);

    // downwards: the top comes to the front
    viewState.camera = CCamera();
    controller.Press(MouseButton::Left, false, 200, 100);
    controller.Drag(200, 300, 400, 400);
    controller.Release();
    ExpectRotation(ViewRotation(StandardView::PlusZ, 0, 90), viewState.camera.rotation);
}

TEST_F(ViewBindings, MiddleOrShiftDragMovesThePicture)
{
    for (const auto& [button, shift] :
         {std::pair{MouseButton::Middle, false}, std::pair{MouseButton::Left, true}}) {
        viewState.camera = CCamera();
        CViewController controller = Controller();
        controller.Press(button, shift, 100, 100);
        // 40 pixels right and 20 up of a 400 high window showing 2 units
        EXPECT_EQ(Redraw::Full, controller.Drag(140, 80, 600, 400).redraw);
        controller.Release();
        EXPECT_NEAR(-0.2, viewState.camera.panX, 1e-12);
        EXPECT_NEAR(-0.1, viewState.camera.panY, 1e-12);
        EXPECT_FALSE(viewState.camera.IsTurned());
    }
}

TEST_F(ViewBindings, RightDragAndWheelZoom)
{
    CViewController controller = Controller();
    controller.Press(MouseButton::Right, false, 200, 300);
    controller.Drag(200, 100, 400, 400);  // up by half the height
    controller.Release();
    EXPECT_NEAR(2.0, viewState.camera.zoom, 1e-12);
    EXPECT_EQ(Redraw::Full, controller.Wheel(1).redraw);
    EXPECT_NEAR(2.5, viewState.camera.zoom, 1e-12);
    controller.Wheel(-1);
    controller.Wheel(-1);
    EXPECT_NEAR(1.6, viewState.camera.zoom, 1e-12);
    EXPECT_EQ(Redraw::None, controller.Wheel(0).redraw);
    EXPECT_FALSE(viewState.camera.IsTurned());
}

// Nothing moves, nothing is drawn: no press, no motion, a drag that stays.
TEST_F(ViewBindings, OnlyChangesRedraw)
{
    CViewController controller = Controller(true);
    EXPECT_EQ(Redraw::None, controller.Drag(10, 10, 400, 400).redraw);
    controller.Press(MouseButton::Left, false, 10, 10);
    EXPECT_EQ(Redraw::None, controller.Drag(10, 10, 400, 400).redraw);
    EXPECT_EQ(Redraw::None, controller.Release().redraw);
    EXPECT_EQ(Redraw::None, controller.Key('v').redraw);
    EXPECT_TRUE(viewState.camera.IsDefault());
}

// With light frames a move draws the light picture and its end the full one.
TEST_F(ViewBindings, LightFramesWhileMoving)
{
    CViewController controller = Controller(true);
    controller.Press(MouseButton::Left, false, 10, 10);
    EXPECT_EQ(Redraw::Light, controller.Drag(20, 10, 400, 400).redraw);
    EXPECT_EQ(Redraw::Full, controller.Release().redraw);
    const ViewResponse wheel = controller.Wheel(1);
    EXPECT_EQ(Redraw::Light, wheel.redraw);
    EXPECT_TRUE(wheel.settle);
    EXPECT_EQ(Redraw::Full, controller.Key('x').redraw);
}

// The standard views are fitted afresh, at the starting zoom, without pan;
// r goes back to the starting camera.
TEST_F(ViewBindings, KeysShowTheStandardViews)
{
    struct Row {
        unsigned char key;
        StandardView view;
        double sizeX;
        double sizeY;
    };
    const Row rows[] = {
        {'x', StandardView::PlusX, 1, 4}, {'X', StandardView::MinusX, 1, 4},
        {'y', StandardView::PlusY, 2, 4}, {'Y', StandardView::MinusY, 2, 4},
        {'z', StandardView::PlusZ, 2, 1}, {'Z', StandardView::MinusZ, 2, 1},
        {'i', StandardView::Iso, 0, 0},
    };
    CViewController controller = Controller(false, {StandardView::Iso, 10, 20, 1.5});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        viewState.camera.PanBy(0.3, 0.1);
        viewState.camera.Turn(5, 5);
        EXPECT_EQ(Redraw::Full, controller.Key(row.key).redraw);
        ExpectRotation(ViewRotation(row.view, 0, 0), viewState.camera.rotation);
        EXPECT_EQ(1.5, viewState.camera.zoom);
        EXPECT_EQ(0.0, viewState.camera.panX);
        EXPECT_EQ(0.0, viewState.camera.panY);
        if (row.sizeX > 0) {
            EXPECT_NEAR(row.sizeX, viewState.sizeX, 1e-12);
            EXPECT_NEAR(row.sizeY, viewState.sizeY, 1e-12);
            EXPECT_NEAR(0.75 * std::max(row.sizeX, row.sizeY), viewState.halfHeight, 1e-12);
        }
    }
    controller.Key('r');
    ExpectRotation(ViewRotation(StandardView::Iso, 10, 20), viewState.camera.rotation);
    EXPECT_EQ(1.5, viewState.camera.zoom);

    // from the default start r gives the default camera exactly
    CViewController plain = Controller();
    viewState.camera.Turn(30, 40);
    viewState.camera.ZoomBy(3);
    plain.Key('r');
    EXPECT_TRUE(viewState.camera.IsDefault());
    EXPECT_EQ(2.0, viewState.sizeX);
    EXPECT_EQ(1.5, viewState.halfHeight);
}

TEST_F(ViewBindings, KeysShowAndHideTheLayers)
{
    CViewController controller = Controller();
    EXPECT_EQ(Redraw::Full, controller.Key('f').redraw);
    EXPECT_EQ((std::array<bool, 3>{false, true, true}), Shown());
    controller.Key('f');
    EXPECT_EQ((std::array<bool, 3>{true, true, true}), Shown());
}

// e and u step their layer through the modes, hidden at none, and ask for
// the layers to be built; l lights the surface or not; w and W double and
// halve the warp without fitting the view again.
TEST_F(ViewBindings, KeysStepTheEdgeModesTheLightAndTheWarp)
{
    CViewController controller = Controller();
    const EdgeMode steps[] = {EdgeMode::Surface, EdgeMode::Feature, EdgeMode::None, EdgeMode::Mesh};
    for (const EdgeMode mode : steps) {
        SCOPED_TRACE(EdgeModeName(mode));
        const ViewResponse e = controller.Key('e');
        EXPECT_TRUE(e.layers);
        EXPECT_EQ(Redraw::Full, e.redraw);
        EXPECT_EQ(mode, frame.shown.displacedEdges);
        EXPECT_EQ(EdgeMode::Mesh, frame.shown.restEdges);
    }
    for (const EdgeMode mode : steps) {
        EXPECT_TRUE(controller.Key('u').layers);
        EXPECT_EQ(mode, frame.shown.restEdges);
        EXPECT_EQ(EdgeMode::Mesh, frame.shown.displacedEdges);
    }
    controller.Key('e');
    controller.Key('e');
    controller.Key('e');
    controller.Key('u');
    controller.Key('u');
    controller.Key('u');
    EXPECT_EQ((std::array<bool, 3>{true, false, false}), Shown());

    EXPECT_TRUE(controller.Key('l').layers);
    EXPECT_TRUE(frame.shown.lit);
    controller.Key('l');
    EXPECT_FALSE(frame.shown.lit);

    const double halfHeight = viewState.halfHeight;
    const ViewResponse w = controller.Key('w');
    EXPECT_EQ(2.0, w.warpBy);
    EXPECT_EQ(Redraw::Full, w.redraw);
    EXPECT_EQ(0.5, controller.Key('W').warpBy);
    EXPECT_EQ(halfHeight, viewState.halfHeight);
    EXPECT_EQ(1.0, controller.Key('x').warpBy);
}

TEST_F(ViewBindings, KeysSaveHelpAndQuit)
{
    CViewController controller = Controller();
    const ViewResponse save = controller.Key('s');
    EXPECT_TRUE(save.save);
    EXPECT_EQ(Redraw::Full, save.redraw);
    EXPECT_TRUE(controller.Key('h').help);
    EXPECT_EQ(Redraw::None, controller.Key('h').redraw);
    EXPECT_TRUE(controller.Key('q').quit);
    EXPECT_TRUE(controller.Key(27).quit);
    EXPECT_FALSE(controller.Key('Q').quit);
    EXPECT_TRUE(viewState.camera.IsDefault());
}

// c asks the window to colour by the next variable and to draw it all; the
// camera and the layers stay.
// k and K put the clip and the slice through the centre of the 2 x 1 x 4
// block, normal to the axis nearest to the eye and pointing at it, each
// with the other's plane where that is on; PageUp and PageDown move what
// is on by a fiftieth of the block's largest side, 4.
TEST_F(ViewBindings, CutKeysPlaceAndMoveThePlanes)
{
    CViewController controller = Controller(true);
    EXPECT_EQ(0.08, controller.PlaneStep());
    // nothing to move yet
    EXPECT_EQ(Redraw::None, controller.Special(ViewKey::PageUp).redraw);

    ViewResponse response = controller.Key('k');
    EXPECT_TRUE(response.cut);
    EXPECT_EQ(Redraw::Full, response.redraw);
    ASSERT_TRUE(controller.Cut().clip);
    EXPECT_EQ((Plane{{0, 0, 1}, 2.0}), controller.Cut().clip->plane);
    EXPECT_EQ(KeptSide::Negative, controller.Cut().clip->keep);
    EXPECT_FALSE(controller.Cut().slice);
    EXPECT_EQ("clip: z=2, the negative side kept\n", controller.CutText());

    // moved while the light frames are drawn, the full one after a pause
    response = controller.Special(ViewKey::PageUp);
    EXPECT_TRUE(response.cut);
    EXPECT_EQ(Redraw::Light, response.redraw);
    EXPECT_TRUE(response.settle);
    response = controller.Special(ViewKey::PageUp);
    EXPECT_EQ((Plane{{0, 0, 1}, 2.16}), controller.Cut().clip->plane);
    EXPECT_EQ("clip: z=2.16, the negative side kept\n", controller.CutText());

    // the slice takes the clip's plane; both move together
    controller.Key('K');
    ASSERT_TRUE(controller.Cut().slice);
    EXPECT_EQ(controller.Cut().clip->plane, *controller.Cut().slice);
    EXPECT_EQ("slice: z=2.16\n", controller.CutText());
    controller.Special(ViewKey::PageDown);
    EXPECT_EQ((Plane{{0, 0, 1}, 2.08}), *controller.Cut().slice);
    EXPECT_EQ(*controller.Cut().slice, controller.Cut().clip->plane);
    EXPECT_EQ("clip: z=2.08, the negative side kept\nslice: z=2.08\n", controller.CutText());
    controller.Key('k');
    EXPECT_FALSE(controller.Cut().clip);
    EXPECT_EQ("clip off\n", controller.CutText());
    controller.Key('K');
    EXPECT_FALSE(controller.Cut().Cuts());
    EXPECT_EQ("slice off\n", controller.CutText());

    // from -x the plane's normal points to -x; from iso the first of the
    // equally near axes, x
    controller.Key('X');
    controller.Key('K');
    EXPECT_EQ((Plane{{-1, 0, 0}, -1.0}), *controller.Cut().slice);
    controller.Key('K');
    controller.Key('i');
    controller.Key('k');
    EXPECT_EQ((std::array<double, 3>{1, 0, 0}), controller.Cut().clip->plane.normal);
    EXPECT_NEAR(1.0, controller.Cut().clip->plane.offset, 1e-12);
}

// A cut the command line gave is where the keys start from.
TEST_F(ViewBindings, CutStartsAsTheSceneIs)
{
    scene.cut.slice = Plane{{0, 1, 0}, 0.25};
    CViewController controller = Controller();
    ASSERT_TRUE(controller.Cut().slice);
    controller.Key('k');
    EXPECT_EQ((Plane{{0, 1, 0}, 0.25}), controller.Cut().clip->plane);
    // without light frames a move is drawn in full at once
    const ViewResponse response = controller.Special(ViewKey::PageDown);
    EXPECT_EQ(Redraw::Full, response.redraw);
    EXPECT_FALSE(response.settle);
}

TEST_F(ViewBindings, PProbesUnderTheCursor)
{
    CViewController controller = Controller();
    const ViewResponse response = controller.Key('p');
    EXPECT_TRUE(response.probe);
    EXPECT_EQ(Redraw::Full, response.redraw);
}

TEST_F(ViewBindings, CStepsTheColouring)
{
    CViewController controller = Controller(true);
    const ViewResponse colour = controller.Key('c');
    EXPECT_TRUE(colour.colour);
    EXPECT_EQ(Redraw::Full, colour.redraw);
    EXPECT_TRUE(viewState.camera.IsDefault());
    EXPECT_EQ((std::array<bool, 3>{true, true, true}), Shown());
    EXPECT_FALSE(controller.Key('C').colour);
    EXPECT_FALSE(controller.Key('s').colour);
}

TEST(PictureNames, NextFreeNumber)
{
    testsupport::TempFolder folder;
    const std::string base = folder.path.string();
    EXPECT_EQ(base + "/quenmark-view-0001.png", NextPictureName(base));
    testsupport::WriteText(folder.Path("quenmark-view-0001.png"), "x");
    testsupport::WriteText(folder.Path("quenmark-view-0002.png"), "x");
    EXPECT_EQ(base + "/quenmark-view-0003.png", NextPictureName(base));
    // a link to nowhere is taken too: writing there would follow it
    ASSERT_EQ(0, symlink("nowhere", folder.Path("quenmark-view-0003.png").c_str()));
    EXPECT_EQ(base + "/quenmark-view-0004.png", NextPictureName(base));
}

}  // namespace
