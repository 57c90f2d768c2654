// The snapshot is the viewer's picture: the real quenmark window, shown on
// a virtual X server, and quenmark-snapshot's PNG of the same model and size
// agree pixel for pixel, the rasterised lines too.
#include <gtest/gtest.h>

#include <array>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "grid/mesh_grid.h"
#include "picture.h"
#include "png_read.h"
#include "process.h"
#include "temp_folder.h"
#include "test_models.h"
#include "text_file.h"
#include "x_session.h"

namespace {

using testsupport::HexBlock;
using testsupport::ModelText;
using testsupport::Picture;
using testsupport::PngPicture;
using testsupport::ReadPngRgb;
using testsupport::Rgb;
using testsupport::TestMesh;
using testsupport::UnitQuad;
using Clock = std::chrono::steady_clock;

// Opens the viewer on the model, brings its window to width x height and
// grabs it once the picture stands still (two equal grabs of that size with
// the background in the corner).
std::optional<Picture> ViewerPicture(const std::string& displayName, const std::string& model,
                                     int width, int height)
{
    testsupport::ProcessOptions options;
    options.env = {"DISPLAY=" + displayName};
    testsupport::CChildProcess viewer({QUENMARK_VIEWER_EXE, model}, options);
    testsupport::CXClient client(displayName);
    if (!client.Connected()) return std::nullopt;
    std::optional<Picture> last;
    std::optional<Picture> result;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && viewer.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const unsigned long window = client.FindWindow("Quenmark");
        if (window == 0) continue;
        std::optional<Picture> grab = client.Capture(window);
        if (grab && (grab->width != width || grab->height != height)) {
            client.Resize(window, width, height);
            continue;
        }
        if (!grab || grab->rgb.empty() || grab->At(0, 0) != testsupport::kBackground) continue;
        if (last && *last == *grab) {
            result = std::move(grab);
            break;
        }
        last = std::move(grab);
    }
    return result;
}

bool IsEdge(const Rgb& pixel) { return pixel == Rgb{0, 0, 0}; }

struct AgreementCase {
    const char* name;
    std::function<void(const std::string& path)> write;  // the model file
    int width;
    int height;
    std::vector<std::string> options = {};  // quenmark-snapshot's besides the size
};

std::function<void(const std::string&)> MeshFile(const TestMesh& mesh)
{
    return [mesh](const std::string& path) { testsupport::WriteText(path, ModelText(mesh)); };
}

// quenmark-gen's grid of nx x ny squares, bent by its displacement.
std::function<void(const std::string&)> QuadGridFile(std::uint32_t nx, std::uint32_t ny)
{
    return [nx, ny](const std::string& path) {
        ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeQuadGrid(nx, ny)));
    };
}

TestMesh TwoTris()
{
    return {"TRI",
            3,
            {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1.5, 0}},
            {{0.1, 0, 0}, {0.2, 0.1, 0}, {0, 0.3, 0}, {0.1, 0.2, 0}},
            {{0, 1, 2}, {1, 3, 2}}};
}

// The mesh moved by (x, y, z): far from the origin, the viewer's window
// draws it as the snapshot does (and so as at the origin).
TestMesh Moved(TestMesh mesh, double x, double y, double z)
{
    for (std::array<double, 3>& p : mesh.pos) p = {p[0] + x, p[1] + y, p[2] + z};
    return mesh;
}

TEST(WindowAgreement, SnapshotMatchesTheViewersWindow)
{
    testsupport::TempFolder folder;
    testsupport::CVirtualDisplay xserver;
    ASSERT_FALSE(xserver.Name().empty()) << "Xvfb did not start";

    const AgreementCase cases[] = {
        {"UnitQuad", MeshFile(UnitQuad()), 400, 400},
        {"TwoTris", MeshFile(TwoTris()), 400, 400},
        {"ShearedHexBlock", MeshFile(HexBlock(3, 2, 2, 0.35, 0.2)), 400, 400},
        {"ShearedHexBlockResized", MeshFile(HexBlock(3, 2, 2, 0.35, 0.2)), 560, 330},
        {"ShearedHexBlockFarAway", MeshFile(Moved(HexBlock(3, 2, 2, 0.35, 0.2), 4e8, -4e8, 0)), 400,
         400},
        // a line through a pixel that framebuffer and window round apart
        // unless they are drawn alike
        {"QuadGridWide", QuadGridFile(10, 5), 777, 313},
        // of a model of several arrays, the view block's alone is the viewer's
        {"FicheraViewBlocksArray",
         [](const std::string& path) {
             testsupport::WriteText(path, ModelText(testsupport::FicheraCorner()));
         },
         400,
         400,
         {"--arrays", "view"}},
        {"BeamViewBlocksArray",
         [](const std::string& path) {
             testsupport::MixedMesh beam = testsupport::BeamWithTetCubes();
             for (const auto& p : beam.pos) beam.disp.push_back({0.0, 0.05 * p[0], 0.0});
             testsupport::WriteText(path, ModelText(beam));
         },
         400,
         400,
         {"--arrays", "view"}},
    };
    for (const AgreementCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string model = folder.Path(std::string(row.name) + ".model");
        const std::string png = folder.Path(std::string(row.name) + ".png");
        row.write(model);
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
        std::vector<std::string> args = {QUENMARK_SNAPSHOT_EXE, model, png, "--size", size};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const testsupport::RunResult run = testsupport::Run(args);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        PngPicture snapshot;
        std::string error;
        ASSERT_TRUE(ReadPngRgb(png, snapshot, error)) << error;

        const std::optional<Picture> window =
            ViewerPicture(xserver.Name(), model, row.width, row.height);
        ASSERT_TRUE(window.has_value()) << "no picture from the viewer's window";
        ASSERT_EQ(snapshot.width, window->width);
        ASSERT_EQ(snapshot.height, window->height);

        const Picture shot{snapshot.width, snapshot.height, snapshot.rgb};
        int differing = 0;
        int edgePixels = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                if (IsEdge(shot.At(x, y))) ++edgePixels;
                if (shot.At(x, y) != window->At(x, y)) ++differing;
            }
        }
        std::printf("%s: %d of %d pixels differ; %d line pixels\n", row.name, differing,
                    shot.width * shot.height, edgePixels);
        testing::Test::RecordProperty(std::string(row.name) + "Differing", differing);
        EXPECT_EQ(0, differing);
        EXPECT_GT(edgePixels, 0);
    }
}

}  // namespace
