// Meshes opened directly by quenmark-snapshot: the same picture as the
// model file quenmark-import writes, nothing left behind, every step of a
// result, element data coloured flat.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "picture.h"
#include "draw/colour_map.h"
#include "import_support.h"
#include "png_read.h"
#include "process.h"
#include "result_files.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using testsupport::PngPicture;
using testsupport::ProcessOptions;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::WriteText;

namespace {

// The names in a folder.
std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

PngPicture ReadPicture(const fs::path& path)
{
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(testsupport::ReadPngRgb(path.string(), picture, error)) << path << ": " << error;
    return picture;
}

// A program run with its temporary folder set to tmp.
RunResult RunIn(const fs::path& tmp, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.env = {"TMPDIR=" + tmp.string(), "LIBGL_ALWAYS_SOFTWARE=1"};
    return testsupport::Run(args, options);
}

struct FormatCase {
    std::string name;
    std::string file;      // the input, by the extension that tells its format
    std::string written;   // the name Gmsh writes it under (empty: file); "" for text
    bool hex;
    double mshVersion;
    const char* text;      // a file written by hand instead, or nullptr
};

void PrintTo(const FormatCase& row, std::ostream* os) { *os << row.name; }

const char* const kPly =
    "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
    "property float z\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n";

// Every format but .p3d, which Gmsh writes for structured blocks alone.
const FormatCase kFormats[] = {
    {"MshV2", "cube.msh", "", false, 2.2, nullptr},
    {"MshV4Hex", "cube.msh", "", true, 4.1, nullptr},
    {"Vtk", "cube.vtk", "", false, 4.1, nullptr},
    {"Unv", "cube.unv", "", true, 4.1, nullptr},
    {"Bdf", "cube.bdf", "", true, 4.1, nullptr},
    {"Nas", "cube.nas", "cube.bdf", false, 4.1, nullptr},
    {"Medit", "cube.mesh", "", false, 4.1, nullptr},
    {"Stl", "cube.stl", "", false, 4.1, nullptr},
    {"Ply2", "cube.ply2", "", false, 4.1, nullptr},
    {"Wrl", "cube.wrl", "", false, 4.1, nullptr},
    {"Vrml", "cube.vrml", "cube.wrl", false, 4.1, nullptr},
    {"Ply", "pyramid.ply", "", false, 0, kPly},
};

class DirectOpen : public testing::TestWithParam<FormatCase> {};

// For every format the importer takes: quenmark-snapshot FILE is the
// picture of quenmark-import FILE M.model && quenmark-snapshot M.model,
// pixel for pixel, and leaves no file but its picture (the private folder
// gone).
TEST_P(DirectOpen, DrawsAsItsImportedModelAndLeavesNothing)
{
    const FormatCase& row = GetParam();
    const TempFolder inputs;
    const TempFolder tmp;
    const TempFolder models;
    const fs::path input = inputs.path / row.file;
    if (row.text != nullptr) {
        WriteText(input.string(), row.text);
    } else {
        const fs::path written = inputs.path / (row.written.empty() ? row.file : row.written);
        importtest::WriteCube(written, 2, row.hex, row.mshVersion);
        if (written != input) fs::rename(written, input);
    }
    const std::vector<std::string> view = {"--view", "iso", "--size", "240x200"};
    std::vector<std::string> direct = {QUENMARK_SNAPSHOT_EXE, input.string(),
                                       (inputs.path / "direct.png").string()};
    direct.insert(direct.end(), view.begin(), view.end());
    const RunResult opened = RunIn(tmp.path, direct);
    ASSERT_EQ(0, opened.status) << opened.out << opened.err;
    // the import's lines on standard error
    EXPECT_NE(std::string::npos, opened.err.find("Read '" + input.string() + "': ")) << opened.err;
    EXPECT_EQ(std::string::npos, opened.out.find("Read '")) << opened.out;
    EXPECT_EQ((std::set<std::string>{row.file, "direct.png"}), Entries(inputs.path));
    EXPECT_TRUE(Entries(tmp.path).empty());

    const std::string model = (models.path / "m.model").string();
    const RunResult imported = RunIn(tmp.path, {QUENMARK_IMPORT_EXE, input.string(), model});
    ASSERT_EQ(0, imported.status) << imported.out << imported.err;
    std::vector<std::string> viaFile = {QUENMARK_SNAPSHOT_EXE, model,
                                        (models.path / "m.png").string()};
    viaFile.insert(viaFile.end(), view.begin(), view.end());
    ASSERT_EQ(0, RunIn(tmp.path, viaFile).status);
    const PngPicture fromFile = ReadPicture(models.path / "m.png");
    const PngPicture fromMesh = ReadPicture(inputs.path / "direct.png");
    ASSERT_GT(fromFile.width, 0);
    EXPECT_TRUE(static_cast<const testsupport::Picture&>(fromFile) ==
                static_cast<const testsupport::Picture&>(fromMesh));
}

INSTANTIATE_TEST_SUITE_P(Formats, DirectOpen, testing::ValuesIn(kFormats),
                         testsupport::CaseName{});

// SIGTERM while the mesh is read removes the private folder before it ends
// the program; no picture is written.
TEST(DirectOpenSignal, TerminatedWhileReadingLeavesNothing)
{
    const TempFolder inputs;
    const TempFolder tmp;
    const fs::path input = inputs.path / "big.msh";
    importtest::WriteCube(input, 30, false, 4.1);
    ProcessOptions options;
    options.env = {"TMPDIR=" + tmp.path.string(), "LIBGL_ALWAYS_SOFTWARE=1"};
    testsupport::CChildProcess snapshot(
        {QUENMARK_SNAPSHOT_EXE, input.string(), (inputs.path / "out.png").string()}, options);
    // the private folder and its copy are made before Gmsh starts
    ASSERT_TRUE(testsupport::WaitFor(std::chrono::seconds(20), [&] {
        for (const auto& entry : fs::directory_iterator(tmp.path))
            if (fs::exists(entry.path() / "input.msh")) return true;
        return false;
    }));
    snapshot.Stop(SIGTERM);
    const auto status = snapshot.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(0, *status);
    EXPECT_TRUE(Entries(tmp.path).empty());
    EXPECT_EQ((std::set<std::string>{"big.msh"}), Entries(inputs.path));
}

// The steps of a result: --steps A:B writes one picture of each, each the
// picture of --step K; a step beyond them, in --step or --steps, is one
// line and status 1 with no picture; a pattern without its %d is a wrong
// command line.
TEST(DirectOpenSteps, OnePictureOfEachStep)
{
    const TempFolder folder;
    const std::string input = folder.Path("result.msh");
    WriteText(input, testsupport::StepResultMsh());
    const std::vector<std::string> colour = {"--color-by", "temp", "--range", "0,30"};
    std::vector<std::string> steps = {QUENMARK_SNAPSHOT_EXE, input, folder.Path("frame%03d.png"),
                                      "--steps", "0:2"};
    steps.insert(steps.end(), colour.begin(), colour.end());
    const RunResult run = RunIn(folder.path, steps);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ((std::set<std::string>{"result.msh", "frame000.png", "frame001.png", "frame002.png"}),
              Entries(folder.path));
    std::vector<PngPicture> frames;
    for (int k = 0; k < testsupport::kStepResultSteps; ++k) {
        SCOPED_TRACE(k);
        std::vector<std::string> one = {QUENMARK_SNAPSHOT_EXE, input, folder.Path("one.png"),
                                        "--step", std::to_string(k)};
        one.insert(one.end(), colour.begin(), colour.end());
        ASSERT_EQ(0, RunIn(folder.path, one).status);
        const PngPicture single = ReadPicture(folder.path / "one.png");
        frames.push_back(ReadPicture(folder.path / ("frame00" + std::to_string(k) + ".png")));
        EXPECT_TRUE(static_cast<const testsupport::Picture&>(single) ==
                    static_cast<const testsupport::Picture&>(frames.back()));
    }
    // the displacement and the colouring change from step to step
    EXPECT_FALSE(static_cast<const testsupport::Picture&>(frames[0]) ==
                 static_cast<const testsupport::Picture&>(frames[1]));
    fs::remove(folder.Path("one.png"));

    for (const std::vector<std::string>& beyond :
         {std::vector<std::string>{"--step", "9"}, std::vector<std::string>{"--steps", "1:3"}}) {
        SCOPED_TRACE(beyond[0]);
        std::vector<std::string> args = {QUENMARK_SNAPSHOT_EXE, input, folder.Path("x%d.png")};
        if (beyond[0] == "--step") args[2] = folder.Path("x.png");
        args.insert(args.end(), beyond.begin(), beyond.end());
        const RunResult refused = RunIn(folder.path, args);
        EXPECT_EQ(1, refused.status);
        EXPECT_NE(std::string::npos, refused.err.find("holds steps 0 to 2\n")) << refused.err;
        EXPECT_EQ(4u, Entries(folder.path).size());
    }
    const RunResult noPattern =
        RunIn(folder.path, {QUENMARK_SNAPSHOT_EXE, input, folder.Path("x.png"), "--steps", "0:1"});
    EXPECT_EQ(2, noPattern.status);
    EXPECT_NE(std::string::npos, noPattern.err.find("--steps needs a picture name with one %d"));
}

// Element data coloured flat: every element's pixels take the colour of its
// own value, one colour each, none blended from a neighbour's.
TEST(DirectOpenColour, ElementDataColouredFlat)
{
    const TempFolder folder;
    const std::string input = folder.Path("result.msh");
    WriteText(input, testsupport::StepResultMsh());
    const int step = 1;
    const RunResult run = RunIn(
        folder.path, {QUENMARK_SNAPSHOT_EXE, input, folder.Path("mat.png"), "--step",
                      std::to_string(step), "--color-by", "mat", "--range", "0,12", "--size",
                      "400x300"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("colour by mat: range 0 to 12 (given; the values of the shown "
                           "elements lie from 2 to 7), viridis\n"))
        << run.err;
    const PngPicture picture = ReadPicture(folder.path / "mat.png");
    const auto& texels = ColourMapTexels(ColourMap::Viridis);
    std::set<testsupport::Rgb> expected;
    for (int e = 0; e < 6; ++e) {
        const Rgb8 texel = texels[static_cast<std::size_t>(
            ColourMapEntry(testsupport::StepResultMat(e, step), 0.0, 12.0))];
        expected.insert({texel[0], texel[1], texel[2]});
    }
    ASSERT_EQ(6u, expected.size());
    // the model lies left of the colour bar: every pixel there is the
    // background, black (edges, the step's label) or an element's colour
    std::map<testsupport::Rgb, long> seen;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width * 3 / 5; ++x) {
            const testsupport::Rgb pixel = picture.At(x, y);
            if (pixel == testsupport::kEdge || pixel == testsupport::kBackground) continue;
            ++seen[pixel];
        }
    }
    for (const auto& [colour, count] : seen)
        EXPECT_TRUE(expected.count(colour) > 0) << testsupport::Describe(colour) << ": " << count;
    for (const testsupport::Rgb& colour : expected)
        EXPECT_GT(seen[colour], 500) << testsupport::Describe(colour);
}

}  // namespace
