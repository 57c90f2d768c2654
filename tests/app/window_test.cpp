// The real quenmark program on a virtual X server: its window, its picture,
// resizing, closing, and the models it refuses before opening a window.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "model_builders.h"
#include "picture.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using testsupport::CChildProcess;
using testsupport::CVirtualDisplay;
using testsupport::CXClient;
using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::Picture;
using testsupport::TestModel;

// Positions (id 1) and a displacement (id 2) of comps components each, at
// rest.
std::vector<testsupport::Var> AtRest(std::uint32_t comps, const std::vector<double>& pos)
{
    return {{1, comps, "pos", pos}, {2, comps, "disp", std::vector<double>(pos.size(), 0.0)}};
}

TestModel UnitQuad()
{
    return {4, AtRest(2, {0, 0, 1, 0, 1, 1, 0, 1}), ElemType::QUAD, 4, {0, 1, 2, 3}};
}

// A 2 x 2 QUAD patch in the plane z = 0.
TestModel FlatPatch()
{
    std::vector<double> pos;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) pos.insert(pos.end(), {double(i), double(j), 0.0});
    }
    return {9, AtRest(3, pos), ElemType::QUAD, 4, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7}};
}

class ViewerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<CVirtualDisplay>();
        ASSERT_FALSE(server->Name().empty()) << "Xvfb did not start";
        client = std::make_unique<CXClient>(server->Name());
        ASSERT_TRUE(client->Connected());
    }

    void TearDown() override
    {
        // the viewer first, then the client and the server; nothing stays
        const pid_t viewerPid = viewer ? viewer->Pid() : -1;
        const pid_t serverPid = server ? server->ServerPid() : -1;
        viewer.reset();
        client.reset();
        server.reset();
        for (pid_t pid : {viewerPid, serverPid}) {
            if (pid > 0) {
                EXPECT_NE(0, kill(pid, 0)) << "process " << pid << " still there";
            }
        }
    }

    std::string Write(const TestModel& model)
    {
        const std::string path = folder.Path("model.model");
        testsupport::WriteText(path, testsupport::ModelText(model));
        return path;
    }

    void Start(const std::string& modelPath)
    {
        testsupport::ProcessOptions options;
        options.env = {"DISPLAY=" + server->Name(), "LIBGL_ALWAYS_SOFTWARE=1"};
        viewer = std::make_unique<CChildProcess>(std::vector<std::string>{QUENMARK_VIEWER_EXE,
                                                                          modelPath},
                                                 options);
    }

    // What the viewer has written to standard output.
    std::string Output() const { return viewer->Output(); }

    // The viewer's window once it is mapped, or 0.
    unsigned long AwaitWindow()
    {
        unsigned long window = 0;
        testsupport::WaitFor(20s, [&] {
            window = client->FindWindow("Quenmark");
            int x, y, w, h;
            return window != 0 && client->Geometry(window, x, y, w, h);
        });
        return window;
    }

    // The window's picture once the pixel at (x, y) shows colour.
    std::optional<Picture> AwaitPicture(unsigned long window, int x, int y,
                                        const testsupport::Rgb& colour)
    {
        std::optional<Picture> shot;
        testsupport::WaitFor(20s, [&] {
            shot = client->Capture(window);
            return shot && shot->Is(x, y, colour);
        });
        if (shot) shot->Save(testing::UnitTest::GetInstance()->current_test_info()->name());
        return shot;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<CVirtualDisplay> server;
    std::unique_ptr<CXClient> client;
    std::unique_ptr<CChildProcess> viewer;
};

TEST_F(ViewerWindow, TitledWindowOfFourHundredShowsTheQuad)
{
    Start(Write(UnitQuad()));
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(client->Geometry(window, x, y, width, height));
    EXPECT_EQ(400, width);
    EXPECT_EQ(400, height);
    EXPECT_EQ(200, x);
    EXPECT_EQ(200, y);

    const std::optional<Picture> shot = AwaitPicture(window, 200, 200, kFace);
    ASSERT_TRUE(shot);
    for (int p : {72, 200, 328}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(shot->Is(p, 200, kFace));
        EXPECT_TRUE(shot->NearBy(67, p, 1, kEdge));
        EXPECT_TRUE(shot->NearBy(333, p, 1, kEdge));
        EXPECT_TRUE(shot->NearBy(p, 67, 1, kEdge));
        EXPECT_TRUE(shot->NearBy(p, 333, 1, kEdge));
        EXPECT_TRUE(shot->Is(20, p, kBackground));
        EXPECT_TRUE(shot->Is(p, 380, kBackground));
    }
}

// The edges along a flat mesh seen face on must not sink into its faces,
// whatever depth buffer the server's visual has.
TEST_F(ViewerWindow, FlatPatchShowsItsInnerEdgesInBlack)
{
    Start(Write(FlatPatch()));
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    const std::optional<Picture> shot = AwaitPicture(window, 133, 133, kFace);
    ASSERT_TRUE(shot);
    int blackAcross = 0;
    int blackDown = 0;
    for (int p = 75; p <= 325; ++p) {
        if (p > 190 && p < 210) continue;  // where the two lines cross
        blackAcross += shot->NearBy(200, p, 1, kEdge) ? 1 : 0;
        blackDown += shot->NearBy(p, 200, 1, kEdge) ? 1 : 0;
    }
    EXPECT_EQ(232, blackAcross);
    EXPECT_EQ(232, blackDown);
}

// quenmark answers no input: keys and drags of every button, which turn,
// move, zoom and close quenmark-view's window, change not a pixel here, and
// neither q nor Escape ends it.
TEST_F(ViewerWindow, InputChangesNothing)
{
    Start(Write(FlatPatch()));
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    ASSERT_TRUE(client->HasInput()) << "the X server has no XTest";
    const std::optional<Picture> before = AwaitPicture(window, 133, 133, kFace);
    ASSERT_TRUE(before);
    for (int button : {1, 2, 3}) client->Drag(window, button, 100, 120, 300, 260, 10);
    client->Drag(window, 1, 300, 100, 120, 300, 10, true);
    for (int step : {4, 4, 5}) {
        client->Button(step, true);
        client->Button(step, false);
    }
    client->MovePointer(window, 200, 200);
    for (const char* key : {"x", "i", "r", "f", "e", "u", "s", "h", "q", "Escape"}) {
        client->TypeKey(key);
    }
    client->TypeKey("z", true);
    // time for a redraw that would follow
    std::this_thread::sleep_for(1s);
    const std::optional<Picture> after = client->Capture(window);
    ASSERT_TRUE(after);
    EXPECT_TRUE(*before == *after);
    EXPECT_TRUE(viewer->Running());
}

// Twice as wide: the quad keeps its height and stays square.
TEST_F(ViewerWindow, ResizingKeepsTheProportions)
{
    Start(Write(UnitQuad()));
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    ASSERT_TRUE(AwaitPicture(window, 200, 200, kFace));
    client->Resize(window, 800, 400);
    std::optional<Picture> shot;
    testsupport::WaitFor(20s, [&] {
        shot = client->Capture(window);
        // the new middle is grey and the old one, now left of the quad, blue
        return shot && shot->width == 800 && shot->Is(400, 200, kFace) &&
               shot->Is(250, 200, kBackground);
    });
    ASSERT_TRUE(shot);
    ASSERT_EQ(800, shot->width);
    shot->Save("ResizingKeepsTheProportions");
    auto run = [&](int x0, int y0, int dx, int dy) {
        int length = 0;
        for (int x = x0, y = y0; shot->Is(x, y, kFace) || shot->Is(x, y, kEdge); x += dx, y += dy)
            ++length;
        return length;
    };
    const int wide = run(400, 200, 1, 0) + run(399, 200, -1, 0);
    const int tall = run(400, 200, 0, 1) + run(400, 199, 0, -1);
    EXPECT_NEAR(267, tall, 3);
    EXPECT_NEAR(tall, wide, 2);
    EXPECT_TRUE(shot->NearBy(267, 200, 1, kEdge));
    EXPECT_TRUE(shot->NearBy(533, 200, 1, kEdge));
}

// What run-example.sh opens: the bent beam in grey, the straight one at rest
// as a black wire frame over it.
TEST_F(ViewerWindow, BundledExampleShowsBothShapes)
{
    Start(QUENMARK_SOURCE_DIR "/examples/cantilever.model");
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    // the scene box: x 0 to 10.375, y -2.5 to 2
    const auto at = [](double x, double y) {
        return testsupport::ToPixel(x, y, 5.1875, -0.25, 0.75 * 10.375, 400, 400);
    };
    const auto clamp = at(0.5, 0.5);
    const std::optional<Picture> shot = AwaitPicture(window, clamp[0], clamp[1], kFace);
    ASSERT_TRUE(shot);
    const auto restTop = at(9.0, 2.0);
    EXPECT_TRUE(shot->NearBy(restTop[0], restTop[1], 1, kEdge));
    const auto restCell = at(9.5, 1.5);
    EXPECT_TRUE(shot->Is(restCell[0], restCell[1], kBackground));
    const auto bentCell = at(9.5, -0.8);
    EXPECT_TRUE(shot->Is(bentCell[0], bentCell[1], kFace));
}

TEST_F(ViewerWindow, ClosingTheWindowEndsWithStatusZero)
{
    Start(Write(UnitQuad()));
    const unsigned long window = AwaitWindow();
    ASSERT_NE(0u, window) << Output();
    ASSERT_TRUE(AwaitPicture(window, 200, 200, kFace));
    client->Close(window);
    const std::optional<int> status = viewer->WaitExit(20s);
    ASSERT_TRUE(status) << "the viewer did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(0, WEXITSTATUS(*status));
    // the teardown ran: the node array's destruction line follows the echo
    const std::string output = Output();
    const std::size_t echo = output.find("VECTOR\n\n");
    ASSERT_NE(std::string::npos, echo) << output;
    EXPECT_LT(echo + 8, output.size());
    EXPECT_EQ('\n', output.back());
    EXPECT_EQ(0u, client->FindWindow("Quenmark"));
}

// Node variables beyond the two the view block names change nothing: the
// same standard output, byte for byte, and the same picture, with a scalar
// before the position's columns and a vector after the displacement's.
TEST_F(ViewerWindow, ExtraNodeVariablesChangeNothing)
{
    TestModel plain = FlatPatch();
    // a displacement that shows, so that the columns must be the right ones
    for (std::size_t i = 0; i < plain.vars[1].values.size(); i += 3) {
        plain.vars[1].values[i] = 0.1 * plain.vars[0].values[i + 1];
    }
    TestModel extra = plain;
    std::vector<double> temperature(9);
    std::vector<double> velocity(27);
    for (std::size_t i = 0; i < temperature.size(); ++i) temperature[i] = 20.0 + double(i);
    for (std::size_t i = 0; i < velocity.size(); ++i) velocity[i] = -3.5 * double(i);
    extra.vars.insert(extra.vars.begin(), {7, 1, "temperature", temperature});
    extra.vars.push_back({8, 3, "velocity", velocity});

    std::vector<std::string> outputs;
    std::vector<Picture> pictures;
    for (const TestModel& model : {plain, extra}) {
        const std::string path = folder.Path(outputs.empty() ? "plain.model" : "extra.model");
        testsupport::WriteText(path, testsupport::ModelText(model));
        Start(path);
        const unsigned long window = AwaitWindow();
        ASSERT_NE(0u, window) << Output();
        // inside the displaced lower left cell: the scene box is x 0 to 2.2,
        // y 0 to 2
        const auto cell = testsupport::ToPixel(0.55, 0.5, 1.1, 1.0, 0.75 * 2.2, 400, 400);
        const std::optional<Picture> shot = AwaitPicture(window, cell[0], cell[1], kFace);
        ASSERT_TRUE(shot);
        // the same grab twice: the picture stands
        std::optional<Picture> again;
        testsupport::WaitFor(10s, [&] {
            again = client->Capture(window);
            return again && *again == *shot;
        });
        ASSERT_TRUE(again && *again == *shot);
        pictures.push_back(*shot);
        client->Close(window);
        const std::optional<int> status = viewer->WaitExit(20s);
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(0, WEXITSTATUS(*status));
        outputs.push_back(Output());
        viewer.reset();
        ASSERT_TRUE(testsupport::WaitFor(5s, [&] { return client->FindWindow("Quenmark") == 0; }));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(ViewerWindow, KillingTheViewerLeavesNothingRunning)
{
    Start(Write(UnitQuad()));
    ASSERT_NE(0u, AwaitWindow()) << Output();
    const pid_t pid = viewer->Pid();
    viewer->Stop(SIGTERM);
    EXPECT_FALSE(viewer->Running());
    EXPECT_NE(0, kill(pid, 0));
    EXPECT_TRUE(testsupport::WaitFor(5s, [&] { return client->FindWindow("Quenmark") == 0; }));
}

// Models the viewer refuses: it ends with a failure status and its line,
// and no window ever appears.
struct RefusedCase {
    std::string name;
    TestModel model;
    std::string output;  // what follows the echo of the kind line
};

void PrintTo(const RefusedCase& row, std::ostream* os) { *os << row.name; }

TestModel With(TestModel m, const std::function<void(TestModel&)>& change)
{
    change(m);
    return m;
}

const RefusedCase kRefusedCases[] = {
    {"MissingPosition", With(UnitQuad(), [](TestModel& m) { m.posVarId = 5; }), ""},
    {"MissingDisplacement", With(UnitQuad(), [](TestModel& m) { m.dispVarId = 5; }), ""},
    {"PositionOfFourComponents",
     With(UnitQuad(),
          [](TestModel& m) {
              m.vars = AtRest(4, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0});
          }),
     "Error!-->The position variable 1 (pos) has 4 components; a position needs 2 or 3 (line 26)\n"},
    {"LinesHaveNoEdgeList",
     With(UnitQuad(),
          [](TestModel& m) {
              m.type = ElemType::LINE;
              m.nodesPerElem = 2;
              m.elems = {0, 1, 2, 3};
          }),
     "\x01"},  // the edge extraction's own lines
};

class ViewerRefusal : public ViewerWindow, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ViewerRefusal, FailsBeforeAnyWindow)
{
    const RefusedCase& row = GetParam();
    Start(Write(row.model));
    const std::optional<int> status = viewer->WaitExit(20s);
    ASSERT_TRUE(status) << "the viewer did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(EXIT_FAILURE, WEXITSTATUS(*status));
    const std::string output = Output();
    const std::size_t echo = output.find("VECTOR\n\n");
    ASSERT_NE(std::string::npos, echo) << output;
    const std::string after = output.substr(echo + 8);
    if (row.output == "\x01") {
        EXPECT_EQ(0u, after.find("Error!-->")) << after;
    } else {
        EXPECT_EQ(row.output, after);
    }
    EXPECT_EQ(0u, client->FindWindow("Quenmark"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerRefusal, testing::ValuesIn(kRefusedCases),
                         testsupport::CaseName{});

}  // namespace
