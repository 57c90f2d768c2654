// The one start-up of the programs that draw a model: what it writes to
// standard error and in which order, what it leaves built, and what a
// refused colouring leaves.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "node_ary_messages.h"
#include "standard_output.h"
#include "temp_folder.h"

namespace {

// Four nodes of a unit square, displaced by 1 along x:
//
//   4---3
//   | \ |    array 1: two TRIs, array 2: one QUAD (shown)
//   1---2
const std::string kModel =
    "$$$$$$\nNODE\n1\n4 5\n2\n1 1 3 position\n2 2 2 displacement\n"
    "1 0 0 0 1 0\n2 1 0 0 1 0\n3 1 1 0 1 0\n4 0 1 0 1 0\n"
    "$$$$$$\nELEM_ARY_UNS\n1\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3\n2 1 3 4\n"
    "$$$$$$\nELEM_ARY_UNS\n2\nQUAD\n1\n1 1 4 CORNER\n1 4\n1 1 2 3 4\n"
    "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n2\n1\n2\n";

class StartingUp : public testing::Test {
protected:
    // StartUp with standard output and standard error captured.
    bool Run(const StartRequest& request, Started& started)
    {
        testsupport::CCapturedStdout out;
        testing::internal::CaptureStderr();
        const bool done = StartUp("prog", request, started);
        errors = testing::internal::GetCapturedStderr();
        output = out.Text();
        return done;
    }

    StartRequest Request(const std::string& colourBy, bool info) const
    {
        StartRequest request;
        request.modelPath = file.path;
        request.camera = {StandardView::PlusX, 0, 0, 2.0};
        request.colour.variable = colourBy;
        request.info = info;
        return request;
    }

    testsupport::TempModelFile file{kModel};
    std::string output;
    std::string errors;
};

// The model's report, the colouring's line and the scene's report, in that
// order, on standard error; nothing of them on standard output.
TEST_F(StartingUp, TellsTheModelTheColouringAndTheSceneInOrder)
{
    Started started;
    ASSERT_TRUE(Run(Request("displacement", true), started));
    EXPECT_EQ(
        "nodes: 4\n"
        "node variables: 1 (position, 3 components), 2 (displacement, 2 components)\n"
        "element arrays: 1 (TRI, 2 elements), 2 (QUAD, 1 element)\n"
        "view block: element array 2, position 1 (position, 3 components), displacement 2 "
        "(displacement, 2 components)\n"
        "colour by |displacement|: range 0.9 to 1.1 (every shown node has 1), viridis\n"
        "drawn arrays (top): 1 (TRI): 2 outer faces, 5 edges, 5 at rest; 2 (QUAD): 1 outer "
        "faces, 4 edges, 4 at rest\n"
        "edges: mesh, at rest: mesh\n"
        "light: off\n"
        "warp: 1\n"
        "scene box: x 0 to 2, y 0 to 1, z 0 to 0\n"
        "labels: 0.9, 0.95, 1, 1.05, 1.1\n",
        errors);
    EXPECT_EQ(std::string::npos, output.find("nodes: 4"));

    // both arrays of the top dimension, in the blocks' order, coloured,
    // fitted as seen from +x at zoom 2
    ASSERT_EQ(2u, started.scene.arrays.size());
    EXPECT_EQ(started.model->registry->Item(1).get(), started.scene.arrays[0].elems);
    EXPECT_EQ(started.model->elemAry, started.scene.arrays[1].elems);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), started.choice.arrayIds);
    EXPECT_TRUE(started.scene.surface->IsColoured());
    ASSERT_TRUE(started.scene.IsColoured());
    EXPECT_EQ("|displacement|", started.scene.bar->title);
    EXPECT_EQ(2.0, started.frame.view.camera.zoom);
    EXPECT_TRUE(started.frame.view.camera.IsTurned());
    EXPECT_DOUBLE_EQ(1.0, started.frame.view.center.x);
    // across the screen model y, up z, towards the eye x
    EXPECT_DOUBLE_EQ(1.0, started.frame.view.sizeX);
    EXPECT_DOUBLE_EQ(0.0, started.frame.view.sizeY);
    EXPECT_DOUBLE_EQ(2.0, started.frame.view.sizeZ);
    started.model.reset();
}

// Without --info and a colouring: not a word on standard error, a grey scene.
TEST_F(StartingUp, QuietAndGreyWithoutTheOptions)
{
    Started started;
    ASSERT_TRUE(Run(Request("", false), started));
    EXPECT_EQ("", errors);
    EXPECT_FALSE(started.scene.IsColoured());
    EXPECT_FALSE(started.scene.surface->IsColoured());
    started.model.reset();
}

// A colouring the model cannot give: its line, the model torn down as the
// viewer tears it down (the node array's last line), nothing built.
TEST_F(StartingUp, RefusedColouringTearsTheModelDown)
{
    Started started;
    EXPECT_FALSE(Run(Request("stress", false), started));
    EXPECT_EQ(
        "prog: no node variable 'stress'; the model has position (3 components), displacement "
        "(2 components)\n",
        errors);
    ASSERT_GE(output.size(), testsupport::NodeAryDestroyedLine().size());
    EXPECT_EQ(testsupport::NodeAryDestroyedLine(),
              output.substr(output.size() - testsupport::NodeAryDestroyedLine().size()));
    EXPECT_EQ(nullptr, started.model);
    EXPECT_TRUE(started.scene.arrays.empty());
}

}  // namespace
