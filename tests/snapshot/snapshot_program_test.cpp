// Runs the built quenmark-snapshot on small models and checks its pictures,
// its messages and its exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "picture.h"
#include "png_read.h"
#include "process.h"
#include "temp_folder.h"
#include "test_models.h"
#include "text_file.h"

namespace {

using testsupport::HexBlock;
using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::ModelText;
using testsupport::PngPicture;
using testsupport::ProcessOptions;
using testsupport::ReadPngRgb;
using testsupport::ReadText;
using testsupport::Rgb;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::TestMesh;
using testsupport::UnitQuad;
using testsupport::WriteText;

class SnapshotProgram : public testing::Test {
protected:
    // Runs the program with the given arguments.
    static RunResult Snapshot(const std::vector<std::string>& arguments,
                              const ProcessOptions& options = {})
    {
        std::vector<std::string> args{QUENMARK_SNAPSHOT_EXE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return testsupport::Run(args, options);
    }

    std::string ModelFile(const TestMesh& mesh, const std::string& name = "mesh.model")
    {
        WriteText(folder.Path(name), ModelText(mesh));
        return folder.Path(name);
    }

    PngPicture Picture(const std::string& path)
    {
        PngPicture picture;
        std::string error;
        EXPECT_TRUE(ReadPngRgb(path, picture, error)) << error;
        return picture;
    }

    TempFolder folder;
};

// Whether some pixel of the row (or column) between from and to is black.
bool EdgeInRow(const PngPicture& picture, int y, int fromX, int toX)
{
    for (int x = fromX; x <= toX; ++x) {
        if (picture.At(x, y) == kEdge) return true;
    }
    return false;
}

bool EdgeInColumn(const PngPicture& picture, int x, int fromY, int toY)
{
    for (int y = fromY; y <= toY; ++y) {
        if (picture.At(x, y) == kEdge) return true;
    }
    return false;
}

// The unit square fills two thirds of the 400 x 400 picture, centred: the
// fit puts 1.5 units across 400 pixels, so its sides lie near pixels 67 and
// 333. Inside is grey, outside light blue, on its sides black lines.
TEST_F(SnapshotProgram, UnitQuadPicture)
{
    const std::string model = ModelFile(UnitQuad());
    const RunResult run = Snapshot({model, folder.Path("quad.png")});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ("", run.err);
    const PngPicture picture = Picture(folder.Path("quad.png"));
    ASSERT_EQ(400, picture.width);
    ASSERT_EQ(400, picture.height);

    for (const auto& [x, y] : {std::pair{0, 0},
                               {399, 0},
                               {0, 399},
                               {399, 399},
                               {60, 200},
                               {340, 200},
                               {200, 60},
                               {200, 340}}) {
        EXPECT_EQ(kBackground, picture.At(x, y)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{200, 200}, {72, 72}, {328, 72}, {72, 328}, {328, 328}}) {
        EXPECT_EQ(kFace, picture.At(x, y)) << x << "," << y;
    }
    // the four sides, each crossed at three places
    for (int along : {100, 200, 300}) {
        SCOPED_TRACE(along);
        EXPECT_TRUE(EdgeInRow(picture, along, 64, 70));       // x = 0
        EXPECT_TRUE(EdgeInRow(picture, along, 330, 336));     // x = 1
        EXPECT_TRUE(EdgeInColumn(picture, along, 64, 70));    // y = 1 (top)
        EXPECT_TRUE(EdgeInColumn(picture, along, 330, 336));  // y = 0
        EXPECT_FALSE(EdgeInRow(picture, along, 72, 328));
    }
    // nothing but the three colours
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            const Rgb pixel = picture.At(x, y);
            ASSERT_TRUE(pixel == kBackground || pixel == kFace || pixel == kEdge) << x << "," << y;
        }
    }
}

// A wide picture keeps the fitted height: 800 x 400 shows 3 units across,
// so the square spans about pixels 267 to 533 horizontally.
TEST_F(SnapshotProgram, SizeChangesAspectNotScale)
{
    const std::string model = ModelFile(UnitQuad());
    const RunResult run = Snapshot({model, folder.Path("wide.png"), "--size", "800x400"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const PngPicture picture = Picture(folder.Path("wide.png"));
    ASSERT_EQ(800, picture.width);
    ASSERT_EQ(400, picture.height);
    EXPECT_EQ(kBackground, picture.At(250, 200));
    EXPECT_EQ(kBackground, picture.At(550, 200));
    EXPECT_EQ(kFace, picture.At(275, 200));
    EXPECT_EQ(kFace, picture.At(525, 200));
    EXPECT_TRUE(EdgeInRow(picture, 200, 264, 270));
    EXPECT_TRUE(EdgeInRow(picture, 200, 530, 536));
    EXPECT_TRUE(EdgeInColumn(picture, 400, 64, 70));

    const RunResult tall = Snapshot({model, folder.Path("tall.png"), "--size=31x57"});
    ASSERT_EQ(0, tall.status) << tall.out << tall.err;
    const PngPicture small = Picture(folder.Path("tall.png"));
    EXPECT_EQ(31, small.width);
    EXPECT_EQ(57, small.height);
    EXPECT_EQ(kFace, small.At(15, 28));
    EXPECT_EQ(kBackground, small.At(15, 2));
}

// A volume mesh: the outer faces grey, the visible edges black, the inner
// edges hidden behind the faces.
TEST_F(SnapshotProgram, HexBlockShowsOnlyItsOuterEdges)
{
    const std::string model = ModelFile(HexBlock(2, 2, 2, 0.0, 0.0));
    const RunResult run = Snapshot({model, folder.Path("hex.png")});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const PngPicture picture = Picture(folder.Path("hex.png"));
    // 2 x 2 units across 400 pixels at 3 units: cells of 133 pixels, lines
    // at 67, 200 and 333 (the lines of the z = 2 face are the grid lines).
    EXPECT_EQ(kFace, picture.At(130, 130));
    EXPECT_EQ(kFace, picture.At(270, 270));
    EXPECT_TRUE(EdgeInRow(picture, 130, 197, 203));
    EXPECT_TRUE(EdgeInColumn(picture, 130, 197, 203));
    EXPECT_EQ(kBackground, picture.At(30, 200));
}

// A displaced copy and the rest shape both show: a QUAD moved by (3, 0)
// makes a scene 4 units wide, fitted to 6 units across, centred at x 2.
TEST_F(SnapshotProgram, DisplacedShapeAndRestShapeBothShow)
{
    TestMesh mesh = UnitQuad();
    mesh.disp.assign(4, {3.0, 0.0, 0.0});
    const std::string model = ModelFile(mesh);
    const RunResult run = Snapshot({model, folder.Path("moved.png")});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const PngPicture picture = Picture(folder.Path("moved.png"));
    // x = 0..1 (rest, wire frame only) maps to pixels 67..133, x = 3..4
    // (displaced, filled) to 267..333
    EXPECT_EQ(kBackground, picture.At(100, 200));
    EXPECT_TRUE(EdgeInRow(picture, 200, 64, 70));
    EXPECT_TRUE(EdgeInRow(picture, 200, 130, 136));
    EXPECT_EQ(kFace, picture.At(300, 200));
    EXPECT_EQ(kBackground, picture.At(200, 200));
}

// Models large enough for every parallel path (the rows, the topology, the
// vertex fills; the topology's row building on eight threads or more, the
// HEX and TET edges on four or more) give the same picture and the same
// lines on one thread as on all of them.
TEST_F(SnapshotProgram, OneThreadAndAllGiveTheSamePicture)
{
    struct Grid {
        const char* name;
        ElemType type;
        std::uint32_t n;
    };
    for (const Grid& g : {Grid{"hex", ElemType::HEX, 52}, Grid{"tet", ElemType::TET, 32},
                          Grid{"tri", ElemType::TRI, 200}}) {
        SCOPED_TRACE(g.name);
        const std::string model = folder.Path(std::string(g.name) + ".model");
        ASSERT_TRUE(grid::WriteModelFile(model, grid::MakeGrid(g.type, g.n, g.n, g.n)));
        std::array<RunResult, 2> runs;
        std::array<std::string, 2> pictures;
        for (int k = 0; k < 2; ++k) {
            ProcessOptions options;
            if (k == 0) {
                options.env = {"QUENMARK_NUM_THREADS=1"};
            } else {
                options.unset = {"QUENMARK_NUM_THREADS"};
            }
            const std::string png = folder.Path(g.name + std::to_string(k) + ".png");
            runs[k] = Snapshot({model, png}, options);
            ASSERT_EQ(0, runs[k].status) << runs[k].out << runs[k].err;
            pictures[k] = ReadText(png);
        }
        EXPECT_EQ(runs[0].out, runs[1].out);
        EXPECT_FALSE(pictures[0].empty());
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the PNG files differ";
    }
}

// A mesh with every coordinate of its positions and displacements times
// factor, its box first centred on the origin.
TestMesh ScaledAboutTheOrigin(TestMesh mesh, double factor)
{
    std::array<double, 3> low = mesh.pos.front();
    std::array<double, 3> high = low;
    for (const auto& p : mesh.pos) {
        for (std::size_t a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    for (auto& p : mesh.pos)
        for (std::size_t a = 0; a < 3; ++a) p[a] = (p[a] - (low[a] + high[a]) / 2) * factor;
    for (auto& d : mesh.disp)
        for (double& c : d) c *= factor;
    return mesh;
}

// Coordinates past what single precision holds (3.4e38 and beyond, up to a
// span of the whole range of doubles) or below its normal numbers draw as
// the same model at a size near 1: the scene is drawn scaled by a power of
// two about its centre. Before, the picture was empty.
TEST_F(SnapshotProgram, AnyFiniteSizeDrawsAsASizeNearOne)
{
    const TestMesh block = HexBlock(4, 2, 2, 0.3, -0.2);
    const std::pair<const char*, double> sizes[] = {
        {"TenToThe39", 1e39},           {"TwoToThe130", 0x1p130},
        {"TenToThe307", 1e307},         {"WiderThanTheLargestDouble", 6e307},
        {"TwoToTheMinus140", 0x1p-140},
    };
    for (const std::vector<std::string>& view :
         {std::vector<std::string>{}, std::vector<std::string>{"--view", "iso"}}) {
        SCOPED_TRACE(view.empty() ? "default view" : "iso");
        std::vector<std::string> args{ModelFile(ScaledAboutTheOrigin(block, 0.25),
                                                "near-one.model"),
                                      folder.Path("near-one.png")};
        args.insert(args.end(), view.begin(), view.end());
        ASSERT_EQ(0, Snapshot(args).status);
        const std::string reference = ReadText(folder.Path("near-one.png"));
        for (const auto& [name, factor] : sizes) {
            SCOPED_TRACE(name);
            args = {ModelFile(ScaledAboutTheOrigin(block, factor), "sized.model"),
                    folder.Path("sized.png"), "--info"};
            args.insert(args.end(), view.begin(), view.end());
            const RunResult run = Snapshot(args);
            ASSERT_EQ(0, run.status) << run.err;
            EXPECT_TRUE(reference == ReadText(folder.Path("sized.png"))) << "the pictures differ";
            // the box is told in the model's own units
            const std::size_t box = run.err.find("scene box: x ");
            ASSERT_NE(std::string::npos, box) << run.err;
            const double low = std::stod(run.err.substr(box + 13));
            EXPECT_NEAR(-0.5 * 4 * factor, low, 0.25 * 4 * factor) << run.err;
        }
    }
}

// A clip, a slice and a probe of a scaled scene: the same picture and the
// same element as at a size near 1, the planes and points given, and the
// probe's point told, in the model's own units. Powers of two keep every
// number exact.
TEST_F(SnapshotProgram, CutAndProbeOfAnyFiniteSize)
{
    const TestMesh block = HexBlock(4, 2, 2, 0.3, -0.2);
    const auto text = [](double value) {
        char out[40];
        std::snprintf(out, sizeof out, "%.17g", value);
        return std::string(out);
    };
    const auto run = [&](double factor, const char* name) {
        const double f = factor / 0.25;  // the near-one block's units
        return Snapshot({ModelFile(ScaledAboutTheOrigin(block, factor), std::string(name) + ".model"),
                         folder.Path(std::string(name) + ".png"), "--clip",
                         "x=" + text(0.1 * f), "--slice", "y=" + text(-0.05 * f), "--probe",
                         text(0.2 * f) + "," + text(0.1 * f) + "," + text(0.3 * f)});
    };
    const auto line = [](const std::string& err, const std::string& start) {
        const std::size_t at = err.find(start);
        return at == std::string::npos ? std::string()
                                       : err.substr(at, err.find('\n', at) - at);
    };
    const RunResult reference = run(0.25, "near-one");
    ASSERT_EQ(0, reference.status) << reference.err;
    ASSERT_NE("", line(reference.err, "probe: element ")) << reference.err;
    const std::string picture = ReadText(folder.Path("near-one.png"));
    for (const double factor : {0x1p130, 0x1p700, 0x1p-140}) {
        SCOPED_TRACE(factor);
        const RunResult scaled = run(factor, "sized");
        ASSERT_EQ(0, scaled.status) << scaled.err;
        EXPECT_TRUE(picture == ReadText(folder.Path("sized.png"))) << "the pictures differ";
        EXPECT_EQ(line(reference.err, "probe: element "), line(scaled.err, "probe: element "));
        // the drawn point, in the model's units
        const std::string told = line(scaled.err, "probe: drawn point ");
        ASSERT_NE("", told) << scaled.err;
        const double x = std::stod(told.substr(19));
        const double nearOne = std::stod(line(reference.err, "probe: drawn point ").substr(19));
        EXPECT_EQ(nearOne * (factor / 0.25), x) << told;
    }
}

// Names from the model file reach no message raw: a variable name with an
// escape sequence in it, in --info's report, the colouring line and the
// line that refuses a name, and a file name with a newline.
TEST_F(SnapshotProgram, NamesAreWrittenEscaped)
{
    testsupport::TestModel model;
    model.nodeNum = 4;
    model.vars = {{1, 2, "pos", {0, 0, 1, 0, 1, 1, 0, 1}},
                  {2, 2, "disp", std::vector<double>(8, 0.0)},
                  {3, 1, "heat\x1b]0;owned\x07", {0, 1, 2, 3}}};
    model.elems = {0, 1, 2, 3};
    const std::string path = folder.Path("odd\nname.model");
    WriteText(path, testsupport::ModelText(model));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--info", "--color-by", "heat\x1b]0;owned\x07"},
          std::vector<std::string>{"--color-by", "heat\x1b[2J"}}) {
        std::vector<std::string> args{path, folder.Path("out.png")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = Snapshot(args);
        EXPECT_EQ(std::string::npos, run.err.find('\x1b')) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("heat\\x1b")) << run.err;
    }
    const RunResult missing = Snapshot({folder.Path("no\nsuch.model"), folder.Path("out.png")});
    EXPECT_NE(std::string::npos, missing.err.find("no\\nsuch.model': No such file")) << missing.err;
}

// Under an address-space limit of 1 GB the bundled example draws as it does
// without one: the software renderer's threads and the parallel loops'
// are capped to the limit (the renderer starts one per core, each taking
// up to 256 MiB of address space).
TEST_F(SnapshotProgram, TheExampleDrawsUnderOneGigabyteOfAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory is address space";
#endif
    const std::string model = std::string(QUENMARK_SOURCE_DIR) + "/examples/cantilever.model";
    ProcessOptions free;
    free.unset = {"LP_NUM_THREADS", "QUENMARK_NUM_THREADS"};
    const RunResult reference = Snapshot({model, folder.Path("free.png")}, free);
    ASSERT_EQ(0, reference.status) << reference.err;
    ProcessOptions limited = free;
    limited.limits = {{RLIMIT_AS, 1000000000, 1000000000}};
    const RunResult run = Snapshot({model, folder.Path("limited.png")}, limited);
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ(reference.out, run.out);
    EXPECT_TRUE(ReadText(folder.Path("free.png")) == ReadText(folder.Path("limited.png")))
        << "the pictures differ";
}

// A limit the model and its drawing do not fit in: wherever the memory
// runs out (the load, the scene, the renderer's context or its drawing),
// the program ends with a line and status 1, never on a signal.
TEST_F(SnapshotProgram, MemoryThatRunsOutGivesALine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory is address space";
#endif
    const std::string model = folder.Path("hex.model");
    ASSERT_TRUE(grid::WriteModelFile(model, grid::MakeGrid(ElemType::HEX, 60, 60, 60)));
    for (const unsigned long long megabytes : {150ull, 200ull, 300ull, 500ull, 700ull}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        ProcessOptions limited;
        limited.unset = {"LP_NUM_THREADS", "QUENMARK_NUM_THREADS"};
        limited.limits = {{RLIMIT_AS, megabytes << 20, megabytes << 20}};
        const RunResult run = Snapshot({model, folder.Path("out.png")}, limited);
        ASSERT_FALSE(run.timedOut);
        EXPECT_TRUE(run.status == 0 || run.status == 1)
            << "status " << run.status << " (-1: a signal)\n"
            << run.err;
        if (run.status == 1) {
            const bool told = run.err.find("quenmark-snapshot: ") != std::string::npos ||
                              run.out.find("Error!-->Cannot create an offscreen OpenGL context") !=
                                  std::string::npos;
            EXPECT_TRUE(told) << run.out << run.err;
        }
    }
}

// The offscreen context puts its clip origin at the upper left where GL
// offers glClipControl, at 4.5 or as an extension of an older version (2.1
// has no GL_MAJOR_VERSION to ask), and turns the rows over where it offers
// neither. Mesa's overrides give each kind of context; each must show the
// model upright, the same picture (of a model whose lines fall on the same
// pixels either way).
TEST_F(SnapshotProgram, UprightWithAndWithoutClipControl)
{
    const std::string model = ModelFile(HexBlock(3, 2, 2, 0.35, 0.2));
    const struct {
        const char* name;
        std::vector<std::string> env;
    } contexts[] = {
        {"Default", {}},
        {"Version21WithExtension", {"MESA_GL_VERSION_OVERRIDE=2.1"}},
        {"Version44WithoutExtension",
         {"MESA_GL_VERSION_OVERRIDE=4.4COMPAT", "MESA_EXTENSION_OVERRIDE=-GL_ARB_clip_control"}},
        {"Version21WithoutExtension",
         {"MESA_GL_VERSION_OVERRIDE=2.1", "MESA_EXTENSION_OVERRIDE=-GL_ARB_clip_control"}},
    };
    std::string upright;
    for (const auto& context : contexts) {
        SCOPED_TRACE(context.name);
        ProcessOptions options;
        options.env = context.env;
        options.unset = {"MESA_GL_VERSION_OVERRIDE", "MESA_EXTENSION_OVERRIDE"};
        const std::string png = folder.Path(std::string(context.name) + ".png");
        const RunResult run = Snapshot({model, png}, options);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        const std::string picture = ReadText(png);
        ASSERT_FALSE(picture.empty());
        if (upright.empty()) upright = picture;
        EXPECT_TRUE(picture == upright) << "the PNG files differ";
    }
}

// Loading is the viewer's: the same lines on standard output and the same
// exit status, for a good model and for each fatal one. The viewer runs
// without a display, so on a good model it stops where the window would
// open, after the loading messages; no picture is made by a fatal one.
TEST_F(SnapshotProgram, LoadsAsTheViewerDoes)
{
    const std::string good = ModelText(UnitQuad());
    for (const testsupport::LoadingCase& row : testsupport::LoadingCases()) {
        SCOPED_TRACE(row.name);
        const std::string model = folder.Path("case.model");
        std::filesystem::remove(model);
        if (!row.text.empty()) WriteText(model, row.text);
        const std::string out = folder.Path("case.png");
        std::filesystem::remove(out);
        ProcessOptions noDisplay;
        noDisplay.unset = {"DISPLAY"};
        const RunResult viewer = testsupport::Run({QUENMARK_VIEWER_EXE, model}, noDisplay);
        const RunResult snapshot = Snapshot({model, out});
        if (row.text == good) {
            // the viewer fails for want of a display; the snapshot goes on
            // and tears the model down at its end
            EXPECT_EQ(0, snapshot.status) << snapshot.out;
            EXPECT_NE(std::string::npos, viewer.out.find("VECTOR\n\n")) << viewer.out;
            EXPECT_EQ(0u, snapshot.out.rfind(viewer.out, 0)) << viewer.out << "\n---\n"
                                                             << snapshot.out;
            EXPECT_TRUE(std::filesystem::exists(out));
        } else {
            EXPECT_NE(0, viewer.status);
            EXPECT_EQ(viewer.status, snapshot.status);
            EXPECT_EQ(viewer.out, snapshot.out);
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

// The pictures in the README are what the program makes of the bundled
// example now (remake them with the commands shown there when this fails).
TEST_F(SnapshotProgram, ReadmePictureIsCurrent)
{
    const std::string source = QUENMARK_SOURCE_DIR;
    struct ReadmePicture {
        const char* name;
        const char* model;
        std::vector<std::string> options;
    };
    const ReadmePicture pictures[] = {
        {"cantilever.png", "cantilever.model", {}},
        {"cantilever-iso.png", "cantilever.model", {"--view", "iso"}},
        {"cantilever-displacement.png",
         "cantilever.model",
         {"--size", "600x400", "--color-by", "displacement"}},
        {"cantilever-stress.png",
         "cantilever.model",
         {"--size", "600x400", "--color-by", "stress_xx", "--colormap", "coolwarm"}},
        {"cantilever-whole.png",
         "cantilever.model",
         {"--view", "iso", "--light", "--warp", "auto", "--edges", "feature", "--rest", "feature"}},
        {"fichera-corner.png",
         "fichera-corner.model",
         {"--view", "iso", "--azimuth", "20", "--elevation", "-5", "--light", "--rest", "none",
          "--color-by", "temperature", "--size", "600x400"}},
        {"fichera-corner-view.png",
         "fichera-corner.model",
         {"--view", "iso", "--azimuth", "20", "--elevation", "-5", "--light", "--rest", "none",
          "--arrays", "view"}},
    };
    for (const auto& [name, modelName, options] : pictures) {
        SCOPED_TRACE(name);
        std::vector<std::string> args{source + "/examples/" + modelName, folder.Path("c.png")};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = Snapshot(args);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        const PngPicture fresh = Picture(folder.Path("c.png"));
        const PngPicture committed = Picture(source + "/docs/" + name);
        ASSERT_EQ(fresh.width, committed.width);
        ASSERT_EQ(fresh.height, committed.height);
        int differing = 0;
        for (int y = 0; y < fresh.height; ++y) {
            for (int x = 0; x < fresh.width; ++x) {
                if (fresh.At(x, y) != committed.At(x, y)) ++differing;
            }
        }
        EXPECT_EQ(0, differing);
    }
}

// A wrong command line: a usage line on standard error, status 2, nothing
// on standard output, no file.
TEST_F(SnapshotProgram, WrongCommandLineGivesUsage)
{
    const std::string model = ModelFile(UnitQuad());
    const std::string out = folder.Path("o.png");
    const std::vector<std::string> cases[] = {
        {},
        {model},
        {model, out, "extra.png"},
        {model, out, "--size"},
        {model, out, "--size", "0x400"},
        {model, out, "--size", "400"},
        {model, out, "--size", "400x300x2"},
        {model, out, "--colour", "red"},
        {model, out, "--zoom", "0"},
        {model, out, "--view", "top"},
        {model, out, "--timings=yes"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const RunResult run = Snapshot(args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        // one line saying what is wrong, then the usage
        const std::size_t usage =
            run.err.find("usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n");
        EXPECT_NE(std::string::npos, usage) << run.err;
        EXPECT_EQ(0u, run.err.find("quenmark-snapshot: ")) << run.err;
        EXPECT_EQ(usage - 1, run.err.find('\n')) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder.Path("o.png")));
    }
}

TEST_F(SnapshotProgram, HelpAndVersionGoToStandardOutput)
{
    const RunResult run = Snapshot({"--help"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n"));
    for (const char* option : {"--size WIDTHxHEIGHT", "--view VIEW", "--azimuth DEG",
                               "--elevation DEG", "--zoom F", "--timings", "--version"}) {
        EXPECT_NE(std::string::npos, run.out.find(option)) << option;
    }
    EXPECT_EQ("", run.err);

    const RunResult version = Snapshot({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("quenmark-snapshot (Quenmark) " QUENMARK_VERSION "\n", version.out);
    EXPECT_EQ("", version.err);
}

// --timings adds one line on standard error and changes nothing else.
TEST_F(SnapshotProgram, TimingsGoToStandardError)
{
    const std::string model = ModelFile(UnitQuad());
    const RunResult plain = Snapshot({model, folder.Path("a.png")});
    const RunResult timed = Snapshot({model, folder.Path("b.png"), "--timings"});
    ASSERT_EQ(0, timed.status);
    EXPECT_EQ(plain.out, timed.out);
    EXPECT_EQ(0u, timed.err.find("timings: load ")) << timed.err;
    EXPECT_EQ(1, std::count(timed.err.begin(), timed.err.end(), '\n'));
    EXPECT_EQ(ReadText(folder.Path("a.png")), ReadText(folder.Path("b.png")));
}

// A picture that cannot be written: one "Error!-->" line naming the file,
// a failure status, and neither the file nor a temporary one left behind.
TEST_F(SnapshotProgram, UnwritablePictureFails)
{
    const std::string model = ModelFile(UnitQuad());
    std::filesystem::create_directory(folder.Path("sealed"));
    std::filesystem::create_directory(folder.Path("taken.png"));
    std::vector<std::string> targets = {folder.Path("missing/out.png"), folder.Path("taken.png")};
    if (geteuid() != 0) {
        std::filesystem::permissions(folder.Path("sealed"), std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
        targets.push_back(folder.Path("sealed/out.png"));
    } else if (access("/sys/kernel", F_OK) == 0) {
        targets.push_back("/sys/kernel/quenmark-test.png");  // refused even to root
    }
    const std::set<std::string> before = folder.Names();
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const RunResult run = Snapshot({model, target});
        EXPECT_EQ(1, run.status);
        const std::size_t at = run.out.find("Error!-->Cannot write the picture " + target + ": ");
        ASSERT_NE(std::string::npos, at) << run.out;
        EXPECT_EQ(0u, run.out.substr(at).find('\n') == std::string::npos ? 1u : 0u);
        EXPECT_EQ(before, folder.Names());
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path("taken.png")));
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path("sealed")));
    }
    std::filesystem::permissions(folder.Path("sealed"), std::filesystem::perms::owner_all);
}

// A write that fails part way (a file size limit) must keep the picture
// that was there before, whole, and leave no temporary file.
TEST_F(SnapshotProgram, FailedWriteKeepsTheOldPicture)
{
    const std::string model = ModelFile(HexBlock(8, 8, 1, 0.3, 0.1));
    ASSERT_EQ(0, Snapshot({model, folder.Path("out.png"), "--size", "1600x1600"}).status);
    const std::string old = ReadText(folder.Path("out.png"));
    ASSERT_GT(old.size(), 4096u);
    const std::set<std::string> before = folder.Names();

    // 1024 bytes: far less than the picture needs
    ProcessOptions limited;
    limited.fileSizeLimit = 1024;
    const RunResult run = Snapshot({model, folder.Path("out.png"), "--size", "1600x1600"}, limited);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.out.find("Error!-->Cannot write the picture ")) << run.out;
    EXPECT_EQ(old, ReadText(folder.Path("out.png")));
    EXPECT_EQ(before, folder.Names());
}

// A block of unit cells, its top displaced by a quarter along x: both
// shapes show, and every coordinate is a sum of powers of two.
TestMesh DisplacedLBlock()
{
    TestMesh mesh = testsupport::LBlock();
    for (const std::array<double, 3>& p : mesh.pos) mesh.disp.push_back({0.25 * p[2], 0, 0});
    return mesh;
}

// Whether a picture shows faces and edges, and not only the background.
bool ShowsTheModel(const PngPicture& picture)
{
    bool face = false;
    bool edge = false;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            face = face || picture.At(x, y) == kFace;
            edge = edge || picture.At(x, y) == kEdge;
        }
    }
    return face && edge;
}

// Where a mesh sits does not change its picture: the same block at the
// origin, at 10^7 along x and y, and at 10^12 along all three axes gives
// the same pixels and the same lines. (The vertex arrays hold coordinates
// measured from the scene's centre, reckoned in double precision.)
TEST_F(SnapshotProgram, FarFromTheOriginTheSamePicture)
{
    const TestMesh block = DisplacedLBlock();
    const auto moved = [&](double x, double y, double z) {
        TestMesh far = block;
        for (std::array<double, 3>& p : far.pos) p = {p[0] + x, p[1] + y, p[2] + z};
        return far;
    };
    const RunResult atOrigin = Snapshot({ModelFile(block, "origin.model"), folder.Path("o.png")});
    ASSERT_EQ(0, atOrigin.status) << atOrigin.out << atOrigin.err;
    const PngPicture origin = Picture(folder.Path("o.png"));
    ASSERT_TRUE(ShowsTheModel(origin));
    const struct {
        const char* name;
        TestMesh mesh;
    } rows[] = {
        {"AtTenToTheSeven", moved(1e7, 1e7, 0)},
        {"AtTenToTheTwelve", moved(1e12, -1e12, 1e12)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string png = folder.Path(std::string(row.name) + ".png");
        const RunResult run =
            Snapshot({ModelFile(row.mesh, std::string(row.name) + ".model"), png});
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ(atOrigin.out, run.out);
        EXPECT_EQ("", run.err);
        EXPECT_TRUE(Picture(png).rgb == origin.rgb) << "the picture differs from the origin's";
    }
}

// Nodes at NaN and at infinity, and the faces and edges on them, are left
// out: the rest is drawn, fitted as if they were not there, with one line
// on standard error and the usual lines on standard output.
TEST_F(SnapshotProgram, NodesThatAreNotFiniteAreLeftOut)
{
    const TestMesh block = DisplacedLBlock();
    // node 0 at NaN, the last node at infinity; one more cell on them and
    // on a corner of the block, which shares no face with the block
    TestMesh spoiled = block;
    const double nan = std::nan("");
    spoiled.pos.insert(spoiled.pos.begin(), {nan, 0, 0});
    spoiled.disp.insert(spoiled.disp.begin(), {0, 0, 0});
    for (std::vector<int>& elem : spoiled.elems) {
        for (int& node : elem) ++node;
    }
    spoiled.pos.push_back({INFINITY, 1, 1});
    spoiled.disp.push_back({0, 0, 0});
    const int inf = static_cast<int>(spoiled.pos.size()) - 1;
    spoiled.elems.push_back({1, 0, inf, 0, inf, 0, inf, 0});

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--view", "iso"}}) {
        SCOPED_TRACE(options.empty() ? "default view" : "iso");
        std::vector<std::string> clean{ModelFile(block, "clean.model"), folder.Path("c.png")};
        std::vector<std::string> bad{ModelFile(spoiled, "spoiled.model"), folder.Path("s.png")};
        clean.insert(clean.end(), options.begin(), options.end());
        bad.insert(bad.end(), options.begin(), options.end());
        const RunResult cleanRun = Snapshot(clean);
        const RunResult badRun = Snapshot(bad);
        ASSERT_EQ(0, cleanRun.status) << cleanRun.out << cleanRun.err;
        ASSERT_EQ(0, badRun.status) << badRun.out << badRun.err;
        EXPECT_EQ(cleanRun.out, badRun.out);
        EXPECT_EQ("quenmark-snapshot: 2 of " + std::to_string(spoiled.pos.size()) +
                      " nodes are left out of the picture, with the faces and edges on them: "
                      "their position or displacement is not a finite number\n",
                  badRun.err);
        const PngPicture picture = Picture(folder.Path("s.png"));
        EXPECT_TRUE(ShowsTheModel(picture));
        EXPECT_TRUE(picture.rgb == Picture(folder.Path("c.png")).rgb)
            << "the picture differs from the block's alone";
    }
}

// Without an EGL driver the program says so and fails; no picture.
TEST_F(SnapshotProgram, NoOffscreenContextFails)
{
    const std::string model = ModelFile(UnitQuad());
    ProcessOptions noDriver;
    noDriver.env = {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"};
    const RunResult run = Snapshot({model, folder.Path("out.png")}, noDriver);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.out.find("Error!-->Cannot create an offscreen OpenGL context: "))
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.png")));
}

}  // namespace

namespace {

// The unit quad with a scalar before the position's columns and a vector
// after the displacement's: t is x + 2y, v is (x, y, 0) at each corner,
// none is NaN everywhere.
std::string QuadWithResults()
{
    testsupport::TestModel model;
    model.nodeNum = 4;
    const std::vector<double> pos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    model.vars = {{5, 1, "t", {0, 1, 3, 2}},
                  {1, 3, "pos", pos},
                  {2, 3, "disp", std::vector<double>(12, 0.0)},
                  {3, 3, "v", pos},
                  {4, 1, "none", {nan, nan, nan, nan}}};
    model.elems = {0, 1, 2, 3};
    return testsupport::ModelText(model);
}

// Refusals that need the model: a clear line on standard error, status 2,
// the viewer's loading output on standard output and no picture.
TEST_F(SnapshotProgram, ColourChoiceRefusedAgainstTheModel)
{
    WriteText(folder.Path("r.model"), QuadWithResults());
    const std::string model = folder.Path("r.model");
    const RunResult plain = Snapshot({model, folder.Path("plain.png")});
    ASSERT_EQ(0, plain.status) << plain.err;
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"UnknownName",
         {"--color-by", "stress"},
         "no node variable 'stress'; the model has t (1 component), pos (3 components), disp (3 "
         "components), v (3 components), none (1 component)"},
        {"ComponentBeyond",
         {"--color-by", "v:4"},
         "bad component '4' in 'v:4': node variable 'v' has 3 components (1 to 3)"},
        {"NoFiniteValue",
         {"--color-by", "none"},
         "'none' has no finite value at the 4 nodes of the shown elements, so it has no range; "
         "give one with --range MIN,MAX"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {model, folder.Path("o.png")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult run = Snapshot(args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("quenmark-snapshot: " + row.line + "\n", run.err);
        EXPECT_EQ(plain.out, run.out);
        EXPECT_FALSE(std::filesystem::exists(folder.Path("o.png")));
    }
}

// Colouring writes its range on standard error, one line, and nothing more
// on standard output; the variables that are not coloured by change nothing
// of the grey picture.
TEST_F(SnapshotProgram, ColouredPictureWritesItsRange)
{
    WriteText(folder.Path("r.model"), QuadWithResults());
    const std::string model = folder.Path("r.model");
    const std::string bare = ModelFile(UnitQuad(), "bare.model");
    const RunResult grey = Snapshot({bare, folder.Path("bare.png")});
    const RunResult extra = Snapshot({model, folder.Path("extra.png")});
    ASSERT_EQ(0, extra.status) << extra.err;
    EXPECT_EQ("", extra.err);
    EXPECT_EQ(grey.out, extra.out);
    EXPECT_EQ(ReadText(folder.Path("bare.png")), ReadText(folder.Path("extra.png")));

    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--color-by", "t"},
         "colour by t: range 0 to 3 (the values of the shown nodes), viridis\n"},
        {{"--color-by", "v", "--colormap", "gray"},
         "colour by |v|: range 0 to 1.41421 (the values of the shown nodes), gray\n"},
        {{"--color-by", "v:2", "--range", "-1,0.5"},
         "colour by v:2: range -1 to 0.5 (given; the values of the shown nodes lie from 0 to 1), "
         "viridis\n"},
        {{"--color-by", "none", "--range", "0,1"},
         "colour by none: range 0 to 1 (given), viridis; 4 of 4 shown nodes have no value (NaN or "
         "infinite)\n"},
        {{"--color-by", "pos:3"},
         "colour by pos:3: range -1 to 1 (every shown node has 0), viridis\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        std::vector<std::string> args = {model, folder.Path("c.png")};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult run = Snapshot(args);
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ(row.line, run.err);
        EXPECT_EQ(grey.out, run.out);
        const PngPicture picture = Picture(folder.Path("c.png"));
        EXPECT_NE(kFace, picture.At(150, 200));
        EXPECT_NE(kBackground, picture.At(150, 200));
    }
}

}  // namespace
