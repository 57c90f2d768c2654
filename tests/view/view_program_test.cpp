// The real quenmark-view: its command line and its loading without a
// display, and its window on a virtual X server driven by synthetic input
// (XTest), checked against quenmark-snapshot's pictures of the same views.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "picture.h"
#include "png_read.h"
#include "process.h"
#include "result_files.h"
#include "temp_folder.h"
#include "test_models.h"
#include "text_file.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using testsupport::CChildProcess;
using testsupport::CVirtualDisplay;
using testsupport::CXClient;
using testsupport::HexBlock;
using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::LBlock;
using testsupport::ModelText;
using testsupport::Picture;
using testsupport::PngPicture;
using testsupport::ProcessOptions;
using testsupport::ReadPngRgb;
using testsupport::ReadText;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::TestMesh;
using testsupport::UnitQuad;
using testsupport::WriteText;

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const ProcessOptions& options = {})
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return testsupport::Run(args, options);
}

ProcessOptions NoDisplay()
{
    ProcessOptions options;
    options.unset = {"DISPLAY"};
    return options;
}

// Pixels of the two pictures that differ.
long Differing(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height) return -1;
    long count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) count += a.At(x, y) == b.At(x, y) ? 0 : 1;
    }
    return count;
}

Picture FromPng(const std::string& path)
{
    PngPicture png;
    std::string error;
    EXPECT_TRUE(ReadPngRgb(path, png, error)) << error;
    return {png.width, png.height, png.rgb};
}

TEST(ViewCommandLine, HelpVersionAndErrors)
{
    const RunResult help = RunProgram(QUENMARK_VIEW_EXE, {"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ("", help.err);
    EXPECT_EQ(0u, help.out.find("usage: quenmark-view MODEL ")) << help.out;
    for (const char* text : {"--view VIEW", "--azimuth DEG", "--elevation DEG", "--zoom F",
                             "--size WIDTHxHEIGHT", "--version", "left drag", "Escape"}) {
        EXPECT_NE(std::string::npos, help.out.find(text)) << text;
    }

    const RunResult version = RunProgram(QUENMARK_VIEW_EXE, {"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("quenmark-view (Quenmark) " QUENMARK_VERSION "\n", version.out);

    const std::vector<std::string> wrong[] = {
        {},
        {"a.model", "b.model"},
        {"a.model", "--view", "side"},
        {"a.model", "--zoom=-1"},
        {"a.model", "--size", "0x10"},
        {"a.model", "--azimuth"},
        {"a.model", "--wireframe"},
    };
    for (const std::vector<std::string>& args : wrong) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult run = RunProgram(QUENMARK_VIEW_EXE, args, NoDisplay());
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(0u, run.err.find("quenmark-view: ")) << run.err;
        const std::size_t usage = run.err.find("usage: quenmark-view MODEL ");
        EXPECT_EQ(run.err.find('\n') + 1, usage) << run.err;
    }
}

// An element array that --arrays cannot draw is known once the model is
// loaded: its line alone on standard error, status 2, no window asked for.
TEST(ViewCommandLine, ArraysTheModelLacksAreRefused)
{
    TempFolder folder;
    const std::string model = folder.Path("quad.model");
    WriteText(model, ModelText(UnitQuad()));
    const RunResult run = RunProgram(QUENMARK_VIEW_EXE, {model, "--arrays", "9"}, NoDisplay());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("quenmark-view: --arrays names element array 9; the model has 1\n", run.err);
}

// Loading is quenmark's: the same lines and status for each model that
// cannot be shown, and for a good one the same lines up to the window
// (without a display neither gets one).
TEST(ViewLoading, LoadsAsQuenmarkDoes)
{
    TempFolder folder;
    for (const testsupport::LoadingCase& row : testsupport::LoadingCases()) {
        SCOPED_TRACE(row.name);
        const std::string model = folder.Path("case.model");
        std::filesystem::remove(model);
        if (!row.text.empty()) WriteText(model, row.text);
        const ProcessOptions noDisplay = NoDisplay();
        const RunResult viewer = RunProgram(QUENMARK_VIEWER_EXE, {model}, noDisplay);
        const RunResult view = RunProgram(QUENMARK_VIEW_EXE, {model, "--view", "iso"}, noDisplay);
        EXPECT_NE(0, viewer.status);
        EXPECT_EQ(viewer.status, view.status);
        EXPECT_EQ(viewer.out, view.out);
    }
}

// quenmark-view on a virtual X server, started with --timings so that the
// test knows when a frame has been drawn.
class ViewWindow : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<CVirtualDisplay>();
        ASSERT_FALSE(server->Name().empty()) << "Xvfb did not start";
        client = std::make_unique<CXClient>(server->Name());
        ASSERT_TRUE(client->Connected());
        ASSERT_TRUE(client->HasInput()) << "the X server has no XTest";
    }

    void TearDown() override
    {
        view.reset();
        client.reset();
        server.reset();
    }

    std::string Write(const TestMesh& mesh, const std::string& name = "model.model")
    {
        WriteText(folder.Path(name), ModelText(mesh));
        return folder.Path(name);
    }

    ProcessOptions Environment() const
    {
        ProcessOptions options;
        options.env = {"DISPLAY=" + server->Name(), "LIBGL_ALWAYS_SOFTWARE=1"};
        options.folder = folder.path.string();
        return options;
    }

    // Starts quenmark-view and waits for its window and first frame.
    unsigned long Start(const std::string& model, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args{QUENMARK_VIEW_EXE, model, "--timings"};
        args.insert(args.end(), options.begin(), options.end());
        view = std::make_unique<CChildProcess>(args, Environment());
        frames = 0;
        unsigned long window = 0;
        testsupport::WaitFor(20s, [&] {
            window = client->FindWindow("Quenmark");
            int x, y, w, h;
            return window != 0 && client->Geometry(window, x, y, w, h);
        });
        EXPECT_NE(0u, window) << view->Output() << view->Errors();
        if (window != 0) {
            // the first frame, and any the window's mapping brings after it
            AwaitFrames(1);
            AwaitQuiet();
        }
        return window;
    }

    // Frames drawn so far, from the --timings lines.
    int FramesDrawn() const
    {
        const std::string errors = view->Errors();
        int count = 0;
        for (std::size_t at = errors.find("frame "); at != std::string::npos;
             at = errors.find("frame ", at + 1)) {
            ++count;
        }
        return count;
    }

    // Waits until count more frames than before are drawn and shown.
    void AwaitFrames(int count)
    {
        const int target = frames + count;
        EXPECT_TRUE(testsupport::WaitFor(20s, [&] { return FramesDrawn() >= target; }))
            << view->Errors();
        frames = FramesDrawn();
    }

    // The longest drawing time of a frame so far, from the --timings lines.
    std::chrono::milliseconds LongestFrame() const
    {
        const std::string errors = view->Errors();
        double longest = 0.0;
        for (std::size_t at = errors.find("frame "); at != std::string::npos;
             at = errors.find("frame ", at + 1)) {
            const std::size_t number = errors.find_first_of("0123456789", errors.find(':', at));
            if (number != std::string::npos)
                longest = std::max(longest, std::stod(errors.substr(number)));
        }
        return std::chrono::milliseconds(static_cast<long>(longest));
    }

    // Waits until no frame has come for a while: longer than three frames,
    // so that one still being drawn is not missed (a drag's frames, or those
    // that the window's mapping brings, may follow one another for some
    // time on a loaded machine).
    void AwaitQuiet()
    {
        int seen = FramesDrawn();
        auto since = std::chrono::steady_clock::now();
        testsupport::WaitFor(30s, [&] {
            const int now = FramesDrawn();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >
                   std::max<std::chrono::milliseconds>(400ms, 3 * LongestFrame());
        });
        frames = FramesDrawn();
    }

    // The window's picture once it has stood still for a moment.
    Picture Shot(unsigned long window)
    {
        std::optional<Picture> last;
        std::optional<Picture> shot;
        testsupport::WaitFor(20s, [&] {
            shot = client->Capture(window);
            const bool still = shot && last && *shot == *last;
            last = shot;
            return still;
        });
        EXPECT_TRUE(shot.has_value());
        return shot.value_or(Picture{});
    }

    // quenmark-snapshot's picture of the model with the given options.
    Picture Snapshot(const std::string& model, const std::vector<std::string>& options)
    {
        const std::string png = folder.Path("snapshot.png");
        std::vector<std::string> args{model, png};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = RunProgram(QUENMARK_SNAPSHOT_EXE, args);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        return FromPng(png);
    }

    // A key typed with the pointer in the window (where the keys go, with
    // no window manager to give it the focus).
    void Type(unsigned long window, const std::string& keysym, bool shift = false)
    {
        int x = 0, y = 0, width = 0, height = 0;
        client->Geometry(window, x, y, width, height);
        client->MovePointer(window, width / 2, height / 2);
        client->TypeKey(keysym, shift);
    }

    TempFolder folder;
    std::unique_ptr<CVirtualDisplay> server;
    std::unique_ptr<CXClient> client;
    std::unique_ptr<CChildProcess> view;
    int frames = 0;
};

// Before any input the window is quenmark's, pixel for pixel.
TEST_F(ViewWindow, BeforeInputItIsQuenmarksPicture)
{
    const std::string model = Write(HexBlock(3, 2, 2, 0.35, 0.2));
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    const Picture viewPicture = Shot(window);
    view.reset();
    ASSERT_TRUE(testsupport::WaitFor(10s, [&] { return client->FindWindow("Quenmark") == 0; }));

    CChildProcess viewer({QUENMARK_VIEWER_EXE, model}, Environment());
    unsigned long viewerWindow = 0;
    testsupport::WaitFor(20s, [&] {
        viewerWindow = client->FindWindow("Quenmark");
        const std::optional<Picture> grab =
            viewerWindow != 0 ? client->Capture(viewerWindow) : std::nullopt;
        return grab && grab->Is(0, 0, kBackground);
    });
    ASSERT_NE(0u, viewerWindow);
    EXPECT_EQ(0, Differing(viewPicture, Shot(viewerWindow)));
}

// Each standard view's key gives quenmark-snapshot's picture of that view.
TEST_F(ViewWindow, ViewKeysMatchTheSnapshots)
{
    const std::string model = Write(LBlock());
    const unsigned long window = Start(model, {"--size", "320x240"});
    ASSERT_NE(0u, window);
    struct Key {
        const char* keysym;
        bool shift;
        const char* view;
    };
    for (const Key& key : {Key{"x", false, "+x"}, Key{"x", true, "-x"}, Key{"y", true, "-y"},
                           Key{"i", false, "iso"}, Key{"z", false, "+z"}}) {
        SCOPED_TRACE(key.view);
        Type(window, key.keysym, key.shift);
        AwaitFrames(1);
        const Picture shot = Shot(window);
        shot.Save(std::string("ViewKey") + (key.shift ? "Minus" : "Plus") + key.keysym);
        EXPECT_EQ(0, Differing(Snapshot(model, {"--view", key.view, "--size", "320x240"}), shot));
    }
}

// A drag turns the model, r brings back the starting picture, which is the
// default snapshot.
TEST_F(ViewWindow, DragThenRIsTheDefaultPicture)
{
    const std::string model = Write(HexBlock(3, 2, 2, 0.35, 0.2));
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    const Picture before = Shot(window);
    client->Drag(window, 1, 100, 150, 260, 230, 8);
    AwaitFrames(1);
    AwaitQuiet();
    const Picture turned = Shot(window);
    EXPECT_GT(Differing(before, turned), 1000);
    Type(window, "r");
    AwaitFrames(1);
    const Picture after = Shot(window);
    EXPECT_EQ(0, Differing(before, after));
    EXPECT_EQ(0, Differing(Snapshot(model, {}), after));
}

// A quarter turn to the left by a drag over half the width shows the
// block's +x side: its L has the corner at the bottom right, where the top
// view had a gap at the upper right.
TEST_F(ViewWindow, QuarterTurnShowsThePlusXSide)
{
    const std::string model = Write(LBlock());
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    const Picture top = Shot(window);
    EXPECT_TRUE(top.Is(244, 156, kBackground));
    EXPECT_TRUE(top.Is(140, 156, kFace));
    client->Drag(window, 1, 300, 200, 100, 200, 10);
    AwaitFrames(1);
    AwaitQuiet();
    const Picture side = Shot(window);
    side.Save("QuarterTurnShowsThePlusXSide");
    // the three squares of the L seen from +x with +y up, around the centre
    EXPECT_TRUE(side.Is(244, 244, kFace));
    EXPECT_TRUE(side.Is(244, 156, kFace));
    EXPECT_TRUE(side.Is(156, 244, kFace));
    EXPECT_TRUE(side.Is(140, 140, kBackground));
}

// s writes what the window shows, under the next free number.
TEST_F(ViewWindow, SWritesTheWindowsPicture)
{
    const std::string model = Write(HexBlock(2, 2, 1, 0.3, 0.1));
    const unsigned long window = Start(model, {"--view", "iso", "--size", "300x200"});
    ASSERT_NE(0u, window);
    WriteText(folder.Path("quenmark-view-0001.png"), "taken");
    Type(window, "s");
    AwaitFrames(1);
    const std::string written = folder.Path("quenmark-view-0002.png");
    ASSERT_TRUE(testsupport::WaitFor(10s, [&] { return std::filesystem::exists(written); }));
    EXPECT_EQ(0, Differing(Shot(window), FromPng(written)));
    EXPECT_NE(std::string::npos, view->Errors().find("wrote quenmark-view-0002.png"));
    EXPECT_EQ("taken", ReadText(folder.Path("quenmark-view-0001.png")));
}

// f, e and u hide the surface and the two sets of edges, and show them again.
TEST_F(ViewWindow, KeysHideAndShowTheLayers)
{
    const std::string model = Write(UnitQuad());
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    Type(window, "f");
    AwaitFrames(1);
    Picture shot = Shot(window);
    EXPECT_TRUE(shot.Is(200, 200, kBackground));
    EXPECT_TRUE(shot.NearBy(67, 200, 1, kEdge));
    // e and u step to none after three modes: then nothing is left
    for (const char* key : {"e", "e", "e", "u", "u", "u"}) {
        Type(window, key);
        AwaitFrames(1);
    }
    EXPECT_EQ(400L * 400L, Shot(window).Count(kBackground));
    for (const char* key : {"f", "e", "u"}) {
        Type(window, key);
        AwaitFrames(1);
    }
    EXPECT_EQ(0, Differing(Snapshot(model, {}), Shot(window)));
}

// e and u step the edges of their shape through the modes, l lights the
// surface, w and W double and halve the warp (r fits the view to it): each
// picture is quenmark-snapshot's of the same options, pixel for pixel.
TEST_F(ViewWindow, LayerKeysMatchTheSnapshots)
{
    const std::string model = Write(HexBlock(3, 2, 2, 0.35, 0.2));
    const unsigned long window = Start(model, {"--view", "iso", "--size", "320x240"});
    ASSERT_NE(0u, window);
    struct Step {
        const char* keys;  // typed in turn; an upper-case letter with shift
        std::vector<std::string> options;
    };
    const Step steps[] = {
        {"e", {"--edges", "surface"}},
        {"e", {"--edges", "feature"}},
        {"u", {"--edges", "feature", "--rest", "surface"}},
        {"uu", {"--edges", "feature", "--rest", "none"}},
        {"l", {"--edges", "feature", "--rest", "none", "--light"}},
        {"wr", {"--edges", "feature", "--rest", "none", "--light", "--warp", "2"}},
        {"uWWr", {"--rest", "mesh", "--edges", "feature", "--light", "--warp", "0.5"}},
        {"le", {"--edges", "none", "--warp", "0.5"}},
        {"ewr", {"--warp", "1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        for (const char* key = step.keys; *key != '\0'; ++key) {
            const bool upper = *key >= 'A' && *key <= 'Z';
            Type(window, std::string(1, static_cast<char>(upper ? *key - 'A' + 'a' : *key)), upper);
            AwaitFrames(1);
        }
        AwaitQuiet();
        std::vector<std::string> options = {"--view", "iso", "--size", "320x240"};
        options.insert(options.end(), step.options.begin(), step.options.end());
        const Picture shot = Shot(window);
        EXPECT_EQ(0, Differing(Snapshot(model, options), shot));
    }
}

// The wheel enlarges about the centre: one step up, 1.25 times.
TEST_F(ViewWindow, WheelZooms)
{
    const std::string model = Write(UnitQuad());
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    client->MovePointer(window, 50, 50);
    client->Button(4, true);
    client->Button(4, false);
    AwaitFrames(1);
    EXPECT_EQ(0, Differing(Snapshot(model, {"--zoom", "1.25"}), Shot(window)));
}

// Processor time of a process so far, user and system, in seconds.
double CpuSeconds(pid_t pid)
{
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // the fields after the command's name in parentheses; utime and stime
    // are the 14th and 15th of the line
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Nobody touches the window: no frame is drawn and no processor time used.
TEST_F(ViewWindow, IdleWindowDrawsNothing)
{
    const std::string model = Write(HexBlock(3, 2, 2, 0.35, 0.2));
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    Shot(window);
    const int drawn = FramesDrawn();
    const double before = CpuSeconds(view->Pid());
    std::this_thread::sleep_for(1500ms);
    EXPECT_LT(CpuSeconds(view->Pid()) - before, 0.1);
    EXPECT_EQ(drawn, FramesDrawn());
    // a key still gets its frame at once
    Type(window, "x");
    AwaitFrames(1);
}

// A mesh of a million line vertices: a move draws the light picture, its end
// the full one; the wheel's light picture settles into the full one too.
TEST_F(ViewWindow, LargeMeshMovesWithLightFrames)
{
    const std::string model = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(model, grid::MakeHexGrid(46, 46, 46)));
    const unsigned long window = Start(model);
    ASSERT_NE(0u, window);
    const auto started = static_cast<std::size_t>(FramesDrawn());
    const auto kinds = [&](std::size_t from) {
        std::string letters;
        const std::string errors = view->Errors();
        for (std::size_t at = errors.find("frame "); at != std::string::npos;
             at = errors.find("frame ", at + 1)) {
            letters += errors.compare(errors.find(':', at) + 2, 5, "light") == 0 ? 'l' : 'f';
        }
        return letters.substr(std::min(from, letters.size()));
    };
    // the button held down while the pointer moves: light frames
    client->MovePointer(window, 100, 200);
    client->Button(1, true);
    int x = 100;
    EXPECT_TRUE(testsupport::WaitFor(20s, [&] {
        client->MovePointer(window, x += 10, 200);
        return kinds(started).find('l') != std::string::npos;
    })) << view->Errors();
    client->Button(1, false);
    // then one full frame, once the moves still queued are drawn
    EXPECT_TRUE(testsupport::WaitFor(20s, [&] { return kinds(started).ends_with("f"); }))
        << view->Errors();
    const std::string drag = kinds(started);
    EXPECT_TRUE(drag.starts_with("l")) << drag;
    EXPECT_EQ(1, std::count(drag.begin(), drag.end(), 'f')) << drag;

    // a wheel step: light at once, full after a pause
    frames = FramesDrawn();
    client->Button(5, true);
    client->Button(5, false);
    AwaitFrames(2);
    EXPECT_EQ("lf", kinds(started + drag.size())) << view->Errors();
}

// q, Escape and closing the window end the program with status 0 after
// quenmark's teardown: its standard output is quenmark's.
TEST_F(ViewWindow, QuitEndsWithStatusZero)
{
    const std::string model = Write(UnitQuad());
    for (const char* how : {"q", "Escape", "close"}) {
        SCOPED_TRACE(how);
        const unsigned long window = Start(model);
        ASSERT_NE(0u, window);
        if (std::string(how) == "close") {
            client->Close(window);
        } else {
            Type(window, how);
        }
        const std::optional<int> status = view->WaitExit(20s);
        ASSERT_TRUE(status) << "quenmark-view did not end";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(0, WEXITSTATUS(*status));
        const std::string output = view->Output();
        const std::size_t echo = output.find("VECTOR\n\n");
        ASSERT_NE(std::string::npos, echo) << output;
        EXPECT_LT(echo + 8, output.size());  // the node array's destruction line
        EXPECT_TRUE(testsupport::WaitFor(5s, [&] { return client->FindWindow("Quenmark") == 0; }));
    }
}

// A 2 x 2 QUAD patch, its top row lifted towards the viewer, with results:
// t = x + 2y, nothing for w, v = (x, y, 0).
std::string PatchWithResults()
{
    testsupport::TestModel model;
    model.nodeNum = 9;
    std::vector<double> pos;
    std::vector<double> t;
    std::vector<double> w;
    std::vector<double> v;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) {
            pos.insert(pos.end(), {double(i), double(j), j == 2 ? 0.5 : 0.0});
            t.push_back(i + 2.0 * j);
            w.push_back(std::numeric_limits<double>::quiet_NaN());
            v.insert(v.end(), {double(i), double(j), 0.0});
        }
    }
    model.vars = {{1, 3, "pos", pos},
                  {2, 3, "disp", std::vector<double>(27, 0.0)},
                  {3, 1, "t", t},
                  {4, 1, "w", w},
                  {5, 3, "v", v}};
    model.elems = {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7};
    return testsupport::ModelText(model);
}

// Coloured from the command line, the window is quenmark-snapshot's
// coloured picture; c goes on to the next variable (passing over the one
// without values) and then back to grey, each time the snapshot's picture,
// with its line on standard error.
TEST_F(ViewWindow, ColourKeyStepsAsTheSnapshotsColour)
{
    WriteText(folder.Path("results.model"), PatchWithResults());
    const std::string model = folder.Path("results.model");
    const std::vector<std::string> size = {"--size", "360x300"};
    const unsigned long window =
        Start(model, {"--color-by", "t", "--colormap", "coolwarm", "--size", "360x300"});
    ASSERT_NE(0u, window);
    const std::vector<std::string> coolwarm = {"--colormap", "coolwarm", "--size", "360x300"};
    const auto colouredBy = [&](const char* name) {
        std::vector<std::string> options = {"--color-by", name};
        options.insert(options.end(), coolwarm.begin(), coolwarm.end());
        return Snapshot(model, options);
    };
    EXPECT_EQ(0, Differing(colouredBy("t"), Shot(window)));
    Type(window, "c");
    AwaitFrames(1);
    const Picture magnitude = Shot(window);
    magnitude.Save("ColourKeyMagnitude");
    EXPECT_EQ(0, Differing(colouredBy("v"), magnitude));
    // grey again: exactly the plain picture
    Type(window, "c");
    AwaitFrames(1);
    EXPECT_EQ(0, Differing(Snapshot(model, size), Shot(window)));
    Type(window, "c");
    AwaitFrames(1);
    EXPECT_EQ(0, Differing(colouredBy("pos"), Shot(window)));
    const std::string errors = view->Errors();
    const char* lines[] = {
        "colour by t: range 0 to 6 (the values of the shown nodes), coolwarm\n",
        "colour by w: no finite value at the shown nodes, passed over\n"
        "colour by |v|: range 0 to 2.82843 (the values of the shown nodes), coolwarm\n",
        "colour off\n",
        "colour by |pos|: range 0 to 2.87228 (the values of the shown nodes), coolwarm\n",
    };
    std::size_t at = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::size_t found = errors.find(line, at);
        ASSERT_NE(std::string::npos, found) << errors;
        at = found + 1;
    }
}

// A turned view of a block coloured by a field that is not linear: pixels
// lie anywhere on the map's entries, some of them within the rasteriser's
// rounding of a boundary between two, and each takes the snapshot's entry.
TEST_F(ViewWindow, ColouredTurnedViewIsTheSnapshots)
{
    const std::string model = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(model, grid::MakeHexGrid(6, 4, 3), 0.3));
    const std::vector<std::string> options = {"--color-by", "disp", "--view", "iso",
                                              "--azimuth",  "20",   "--size", "780x540"};
    const unsigned long window = Start(model, options);
    ASSERT_NE(0u, window);
    EXPECT_EQ(0, Differing(Snapshot(model, options), Shot(window)));
}

// A result opened directly: the window after K presses of . is
// quenmark-snapshot's picture of --step K, coloured by a node variable
// whose range --range holds and by an element variable, flat, whose range
// is each step's; , goes back a step.
TEST_F(ViewWindow, StepKeysMatchTheSnapshotsOfEachStep)
{
    const std::string input = folder.Path("result.msh");
    WriteText(input, testsupport::StepResultMsh());
    for (const std::vector<std::string>& colour :
         {std::vector<std::string>{"--color-by", "temp", "--range", "0,30"},
          std::vector<std::string>{"--color-by", "mat"}}) {
        SCOPED_TRACE(colour[1]);
        std::vector<std::string> options = colour;
        options.insert(options.end(), {"--size", "320x240"});
        const unsigned long window = Start(input, options);
        ASSERT_NE(0u, window);
        const auto snapshotOf = [&](int step) {
            std::vector<std::string> at = options;
            at.insert(at.end(), {"--step", std::to_string(step)});
            return Snapshot(input, at);
        };
        for (int k = 0; k < testsupport::kStepResultSteps; ++k) {
            SCOPED_TRACE(k);
            if (k > 0) {
                Type(window, "period");
                AwaitFrames(1);
            }
            const Picture shot = Shot(window);
            if (k == 2) shot.Save("StepKey" + colour[1] + "2");
            EXPECT_EQ(0, Differing(snapshotOf(k), shot));
        }
        // past the last step nothing changes; , goes back
        Type(window, "period");
        Type(window, "comma");
        AwaitFrames(1);
        EXPECT_EQ(0, Differing(snapshotOf(1), Shot(window)));
        EXPECT_NE(std::string::npos, view->Errors().find("step 2 of 3, time 0.5\n"));
    }
}

// A step beyond a result's steps ends before a window would open, as
// quenmark-snapshot's does.
TEST(ViewSteps, BeyondTheStepsIsRefused)
{
    const TempFolder folder;
    const std::string input = folder.Path("result.msh");
    WriteText(input, testsupport::StepResultMsh());
    const RunResult run = RunProgram(QUENMARK_VIEW_EXE, {input, "--step", "9"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("--step 9: '" + input + "' holds steps 0 to 2\n"))
        << run.err;
}

// A colouring the model cannot give ends before a window would open, as
// quenmark-snapshot's does.
TEST(ViewColour, RefusedBeforeTheWindow)
{
    TempFolder folder;
    WriteText(folder.Path("results.model"), PatchWithResults());
    const std::string model = folder.Path("results.model");
    const RunResult plain = RunProgram(QUENMARK_VIEWER_EXE, {model}, NoDisplay());
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--color-by", "stress"},
         "quenmark-view: no node variable 'stress'; the model has pos (3 components), disp (3 "
         "components), t (1 component), w (1 component), v (3 components)\n"},
        {{"--color-by", "v:0"},
         "quenmark-view: bad component '0' in 'v:0': node variable 'v' has 3 components (1 to "
         "3)\n"},
        {{"--color-by", "w"},
         "quenmark-view: 'w' has no finite value at the 9 nodes of the shown elements, so it has "
         "no range; give one with --range MIN,MAX\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        std::vector<std::string> args = {model};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult run = RunProgram(QUENMARK_VIEW_EXE, args, NoDisplay());
        EXPECT_EQ(2, run.status);
        EXPECT_EQ(row.line, run.err);
        // quenmark's loading lines, then the teardown's
        EXPECT_EQ(0u, run.out.find(plain.out)) << run.out;
        EXPECT_EQ(plain.out.size(), run.out.find("\tCNodeAry", 1)) << run.out;
    }
}

}  // namespace

namespace {

// What the cut lines on standard error leave on: the options of the last
// "clip: PLANE, ..." line unless a "clip off" came after it, and of the
// last "slice: PLANE" line unless a "slice off" came after it.
std::vector<std::string> CutOptionsOf(const std::string& errors)
{
    std::string clip;
    std::string slice;
    std::size_t at = 0;
    while (at < errors.size()) {
        const std::size_t end = std::min(errors.find('\n', at), errors.size());
        const std::string line = errors.substr(at, end - at);
        if (line.rfind("clip: ", 0) == 0) clip = line.substr(6, line.find(", the ") - 6);
        if (line == "clip off") clip.clear();
        if (line.rfind("slice: ", 0) == 0) slice = line.substr(7);
        if (line == "slice off") slice.clear();
        at = end + 1;
    }
    std::vector<std::string> options;
    if (!clip.empty()) options.insert(options.end(), {"--clip", clip});
    if (!slice.empty()) options.insert(options.end(), {"--slice", slice});
    return options;
}

// The "probe: " lines of text from the first that begins with prefix on.
std::string ProbeLinesFrom(const std::string& text, const std::string& prefix)
{
    std::string lines;
    bool on = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        on = on || line.rfind(prefix, 0) == 0;
        if (on && line.rfind("probe: ", 0) == 0) lines += line + "\n";
        at = end + 1;
    }
    return lines;
}

// k, K, PageUp and PageDown give quenmark-snapshot's picture of the clip
// and slice they put on standard error; p over the model probes the point
// under the cursor, its lines those of quenmark-snapshot's --probe at the
// point they name, its picture with the mark the snapshot's.
TEST_F(ViewWindow, CutKeysAndTheProbeMatchTheSnapshots)
{
    const std::string model = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(model, grid::MakeHexGrid(5, 4, 3), 0.05));
    const std::vector<std::string> start = {"--view", "iso",     "--azimuth",  "25",
                                            "--size", "360x300", "--color-by", "disp"};
    const unsigned long window = Start(model, start);
    ASSERT_NE(0u, window);
    const auto expectSnapshot = [&](const std::string& name, std::size_t cutOptions) {
        AwaitFrames(1);
        AwaitQuiet();
        std::vector<std::string> options = start;
        const std::vector<std::string> cut = CutOptionsOf(view->Errors());
        EXPECT_EQ(cutOptions, cut.size()) << view->Errors();
        options.insert(options.end(), cut.begin(), cut.end());
        const Picture shot = Shot(window);
        shot.Save("CutKeys" + name);
        EXPECT_EQ(0, Differing(Snapshot(model, options), shot)) << testing::PrintToString(options);
        return options;
    };
    Type(window, "k");
    expectSnapshot("Clip", 2);
    for (int step = 0; step < 3; ++step) Type(window, "Page_Up");
    expectSnapshot("ClipUp", 2);
    Type(window, "K", true);
    expectSnapshot("ClipAndSlice", 4);
    Type(window, "k");
    expectSnapshot("Slice", 2);
    Type(window, "Page_Down");
    const std::vector<std::string> sliced = expectSnapshot("SliceDown", 2);

    // the probe, over the model at the window's centre
    client->MovePointer(window, 180, 150);
    client->TypeKey("p");
    AwaitFrames(1);
    AwaitQuiet();
    const std::string errors = view->Errors();
    const std::string first = "probe: drawn point ";
    const std::size_t probed = errors.rfind(first);
    ASSERT_NE(std::string::npos, probed) << errors;
    const std::string line = errors.substr(probed, errors.find('\n', probed) - probed);
    const std::string how = ", under the cursor at 180,150";
    ASSERT_EQ(line.size() - how.size(), line.find(how)) << line;
    const std::string point = line.substr(first.size(), line.size() - how.size() - first.size());
    std::vector<std::string> options = sliced;
    options.insert(options.end(), {"--probe", point});
    const std::string png = folder.Path("probe.png");
    std::vector<std::string> args{model, png};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult snapshot = RunProgram(QUENMARK_SNAPSHOT_EXE, args);
    ASSERT_EQ(0, snapshot.status) << snapshot.err;
    const Picture shot = Shot(window);
    shot.Save("CutKeysProbe");
    EXPECT_EQ(0, Differing(FromPng(png), shot));
    // the point found again at no distance, then the same lines
    EXPECT_NE(std::string::npos, snapshot.err.find(first + point + ", 0 from " + point + "\n"))
        << snapshot.err;
    const std::string fromView = ProbeLinesFrom(errors.substr(probed), "probe: element ");
    EXPECT_EQ(ProbeLinesFrom(snapshot.err, "probe: element "), fromView);
    EXPECT_NE(std::string::npos, fromView.find("on the section")) << fromView;
    EXPECT_NE(std::string::npos, fromView.find("\nprobe: disp:3 = ")) << fromView;
}

}  // namespace
