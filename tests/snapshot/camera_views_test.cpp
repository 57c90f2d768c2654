// quenmark-snapshot's camera options against pictures worked out here: an
// L-shaped block of HEX cells, projected along each standard view's axes
// (taken from the conventions, not from the program), with its surface,
// silhouette and visible edges found by casting rays at its faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "picture.h"
#include "png_read.h"
#include "process.h"
#include "projection.h"
#include "temp_folder.h"
#include "test_models.h"
#include "text_file.h"

namespace {

using testsupport::Covers;
using testsupport::CProjection;
using testsupport::DistanceToSegment;
using testsupport::HexBlock;
using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::ModelText;
using testsupport::NearSegment;
using testsupport::PngPicture;
using testsupport::Polygon;
using testsupport::ReadPngRgb;
using testsupport::ReadText;
using testsupport::Rgb;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::TestMesh;
using testsupport::UnitQuad;
using testsupport::Vec;
using testsupport::ViewAxes;
using testsupport::WriteText;
using Cell = std::array<int, 3>;

const std::set<Cell> kCells = testsupport::LBlockCells();

// The faces of cells that no other cell covers.
std::vector<Polygon> OuterFaces()
{
    std::vector<Polygon> faces;
    for (const Cell& c : kCells) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {0, 1}) {
                Cell next = c;
                next[axis] += side == 0 ? -1 : 1;
                if (kCells.count(next) != 0) continue;
                const int a = (axis + 1) % 3;
                const int b = (axis + 2) % 3;
                Polygon face;
                face.corners.resize(4);
                const int offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int q = 0; q < 4; ++q) {
                    Vec p{double(c[0]), double(c[1]), double(c[2])};
                    p[axis] += side;
                    p[a] += offsets[q][0];
                    p[b] += offsets[q][1];
                    face.corners[q] = p;
                }
                face.normal = {0, 0, 0};
                face.normal[axis] = side == 0 ? -1 : 1;
                faces.push_back(face);
            }
        }
    }
    return faces;
}

// Every cell edge once, as two corners.
std::vector<std::array<Vec, 2>> CellEdges()
{
    std::set<std::array<int, 6>> seen;
    std::vector<std::array<Vec, 2>> edges;
    for (const Cell& c : kCells) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int s = 0; s < 2; ++s) {
                for (int t = 0; t < 2; ++t) {
                    Cell from = c;
                    from[(axis + 1) % 3] += s;
                    from[(axis + 2) % 3] += t;
                    Cell to = from;
                    to[axis] += 1;
                    if (!seen.insert({from[0], from[1], from[2], to[0], to[1], to[2]}).second)
                        continue;
                    edges.push_back({Vec{double(from[0]), double(from[1]), double(from[2])},
                                     Vec{double(to[0]), double(to[1]), double(to[2])}});
                }
            }
        }
    }
    return edges;
}

class CameraViews : public testing::Test {
protected:
    static RunResult Snapshot(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args{QUENMARK_SNAPSHOT_EXE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return testsupport::Run(args);
    }

    PngPicture Shot(const std::string& modelPath, const std::vector<std::string>& options,
                    const std::string& name)
    {
        const std::string png = folder.Path(name + ".png");
        std::vector<std::string> arguments{modelPath, png};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult run = Snapshot(arguments);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ("", run.err);
        PngPicture shot;
        std::string error;
        EXPECT_TRUE(ReadPngRgb(png, shot, error)) << error;
        shot.Save("CameraViews_" + name);
        return shot;
    }

    TempFolder folder;
};

TEST_F(CameraViews, EachStandardViewMatchesTheProjectedBlock)
{
    const TestMesh mesh = testsupport::LBlock();
    const std::string model = folder.Path("l.model");
    WriteText(model, ModelText(mesh));
    std::vector<Vec> corners;
    for (const auto& p : mesh.pos) corners.push_back({p[0], p[1], p[2]});
    const std::vector<Polygon> faces = OuterFaces();
    const std::vector<std::array<Vec, 2>> edges = CellEdges();

    for (const ViewAxes& view : testsupport::StandardViews()) {
        SCOPED_TRACE(view.name);
        const int width = 300;
        const int height = 240;
        const PngPicture shot = Shot(model,
                                     {"--view", view.name, "--size",
                                      std::to_string(width) + "x" + std::to_string(height)},
                                     std::string("View") +
                                         (view.name[0] == '+'   ? "Plus"
                                          : view.name[0] == '-' ? "Minus"
                                                                : "") +
                                         (view.name[0] == 'i' ? "Iso" : view.name + 1));
        ASSERT_EQ(width, shot.width);
        ASSERT_EQ(height, shot.height);
        const CProjection projection(view, corners, width, height);

        // the visible stretches of edges: samples that lie on the front
        std::vector<std::array<double, 2>> visible;
        std::vector<std::array<double, 2>> hidden;
        std::vector<std::array<std::array<double, 2>, 2>> projectedEdges;
        std::vector<bool> edgeShows;
        for (const auto& [a, b] : edges) {
            projectedEdges.push_back({projection.Pixel(a), projection.Pixel(b)});
            edgeShows.push_back(false);
            for (int s = 1; s < 16; ++s) {
                const double t = s / 16.0;
                const Vec p{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]),
                            a[2] + t * (b[2] - a[2])};
                const std::array<double, 2> at = projection.Pixel(p);
                const double depth = projection.Eye(p)[2];
                const bool shows = depth >= FrontDepth(projection, faces, at) - 1e-9;
                (shows ? visible : hidden).push_back(at);
                if (shows) edgeShows.back() = true;
            }
        }
        ASSERT_FALSE(visible.empty());
        std::vector<std::vector<testsupport::PicturePoint>> projectedFaces;
        for (const Polygon& face : faces) projectedFaces.push_back(Project(projection, face));

        int faceCount = 0;
        int blackCount = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb pixel = shot.At(x, y);
                ASSERT_TRUE(pixel == kBackground || pixel == kFace || pixel == kEdge)
                    << x << "," << y;
                faceCount += pixel == kFace ? 1 : 0;
                blackCount += pixel == kEdge ? 1 : 0;
                const std::array<double, 2> centre{x + 0.5, y + 0.5};
                // where lines may be rasterised
                const bool nearEdge =
                    std::any_of(projectedEdges.begin(), projectedEdges.end(),
                                [&](const auto& edge) {
                                    return NearSegment(centre, edge[0], edge[1], 1.5);
                                });
                if (nearEdge) continue;
                const bool inside =
                    std::any_of(projectedFaces.begin(), projectedFaces.end(),
                                [&](const auto& face) { return Covers(face, centre); });
                ASSERT_EQ(inside ? kFace : kBackground, pixel) << x << "," << y;
            }
        }
        EXPECT_GT(faceCount, width * height / 10);
        for (const auto& at : visible) {
            ASSERT_TRUE(shot.NearBy(int(at[0]), int(at[1]), 1, kEdge))
                << "visible edge at " << at[0] << "," << at[1];
        }
        // behind the surface and away from every edge that shows anywhere
        // along it: not drawn
        int hiddenChecked = 0;
        for (const auto& at : hidden) {
            bool nearVisible = false;
            for (std::size_t e = 0; e < projectedEdges.size(); ++e) {
                if (!edgeShows[e]) continue;
                const auto& [a, b] = projectedEdges[e];
                nearVisible = nearVisible || DistanceToSegment(at, a, b) < 3.0;
            }
            if (nearVisible) continue;
            ++hiddenChecked;
            EXPECT_EQ(kFace, shot.At(int(at[0]), int(at[1])))
                << "hidden edge at " << at[0] << "," << at[1];
        }
        // from iso the back edges lie inside the silhouette
        if (std::string(view.name) == "iso") {
            EXPECT_GT(hiddenChecked, 10);
        }
        EXPECT_GT(blackCount, 0);
    }
}

// Without camera options, with "--view +z" and with a zero turn the
// picture is the viewer's own, byte for byte.
TEST_F(CameraViews, DefaultViewIsTheViewersPicture)
{
    const std::string model = folder.Path("block.model");
    WriteText(model, ModelText(HexBlock(3, 2, 2, 0.35, 0.2)));
    const std::string plain = folder.Path("plain.png");
    ASSERT_EQ(0, Snapshot({model, plain}).status);
    const std::vector<std::string> optionSets[] = {{"--view", "+z"},
                                                   {"--azimuth", "0", "--elevation", "0", "--zoom",
                                                    "1"}};
    for (const std::vector<std::string>& options : optionSets) {
        SCOPED_TRACE(options.front());
        const std::string png = folder.Path("same.png");
        std::vector<std::string> arguments{model, png};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_EQ(0, Snapshot(arguments).status);
        EXPECT_EQ(ReadText(plain), ReadText(png));
    }
}

// The zoom divides the visible region: at 0.5 the unit quad takes a third
// of the picture (pixels about 133 to 267), at 2 it covers all of it.
TEST_F(CameraViews, ZoomScalesAboutTheCentre)
{
    const std::string model = folder.Path("quad.model");
    WriteText(model, ModelText(UnitQuad()));
    const PngPicture small = Shot(model, {"--zoom", "0.5"}, "ZoomHalf");
    EXPECT_EQ(kBackground, small.At(128, 200));
    EXPECT_EQ(kFace, small.At(140, 200));
    EXPECT_EQ(kFace, small.At(260, 200));
    EXPECT_EQ(kBackground, small.At(272, 200));
    const PngPicture large = Shot(model, {"--zoom=2"}, "ZoomTwice");
    for (int p : {0, 100, 200, 399}) {
        EXPECT_EQ(kFace, large.At(p, p));
        EXPECT_EQ(kFace, large.At(p, 399 - p));
    }
}

// A column a hundred times deeper than wide, turned so that its depth lies
// across the picture: all of it is shown, from one end to the other.
TEST_F(CameraViews, DeepModelTurnedIsShownWhole)
{
    TestMesh column{"HEX",
                    8,
                    {{0, 0, 0},
                     {4, 0, 0},
                     {4, 4, 0},
                     {0, 4, 0},
                     {0, 0, 400},
                     {4, 0, 400},
                     {4, 4, 400},
                     {0, 4, 400}},
                    {},
                    {{0, 1, 2, 3, 4, 5, 6, 7}}};
    const std::string model = folder.Path("column.model");
    WriteText(model, ModelText(column));
    // eye moved round to +x, +y still up: the column lies across; from +x
    // with +z up it stands upright
    struct Row {
        std::vector<std::string> options;
        bool across;
    };
    const Row rows[] = {{{"--azimuth", "90"}, true},
                        {{"--view", "+x"}, false},
                        {{"--elevation", "90"}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.options));
        const PngPicture shot = Shot(model, row.options, "DeepColumn");
        // 400 units over two thirds of 400 pixels: from about 67 to 333
        int covered = 0;
        for (int along = 70; along <= 330; ++along) {
            bool drawn = false;
            for (int off = -3; off <= 3; ++off) {
                const auto pixel =
                    row.across ? shot.At(along, 200 + off) : shot.At(200 + off, along);
                drawn = drawn || pixel != kBackground;
            }
            covered += drawn ? 1 : 0;
        }
        EXPECT_EQ(261, covered);
        EXPECT_EQ(kBackground, row.across ? shot.At(55, 200) : shot.At(200, 55));
        EXPECT_EQ(kBackground, row.across ? shot.At(345, 200) : shot.At(200, 345));
    }
}

}  // namespace
