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
using testsupport::ReadPngRgb;
using testsupport::ReadText;
using testsupport::Rgb;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::TestMesh;
using testsupport::UnitQuad;
using testsupport::WriteText;
using Vec = std::array<double, 3>;
using Cell = std::array<int, 3>;

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

const std::set<Cell> kCells = testsupport::LBlockCells();

struct Quad {
    std::array<Vec, 4> corners;
    Vec normal;  // outwards
};

// The faces of cells that no other cell covers.
std::vector<Quad> OuterFaces()
{
    std::vector<Quad> faces;
    for (const Cell& c : kCells) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {0, 1}) {
                Cell next = c;
                next[axis] += side == 0 ? -1 : 1;
                if (kCells.count(next) != 0) continue;
                const int a = (axis + 1) % 3;
                const int b = (axis + 2) % 3;
                Quad face;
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

// The screen's right and up and the direction towards the eye of a view,
// as the conventions give them.
struct ViewAxes {
    const char* name;
    Vec right;
    Vec up;
    Vec toEye;
};

const double kR2 = 1.0 / std::sqrt(2.0);
const double kR3 = 1.0 / std::sqrt(3.0);
const double kR6 = 1.0 / std::sqrt(6.0);

const ViewAxes kViews[] = {
    {"+x", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"-x", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    {"+y", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {"-y", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"+z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"-z", {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {"iso", {-kR2, kR2, 0}, {-kR6, -kR6, 2 * kR6}, {kR3, kR3, kR3}},
};

// A view of the block fitted to a width x height picture as the viewer
// fits it: the box of all corners along the view's axes, centred, its
// larger side across or up two thirds of the height.
class CProjection {
public:
    CProjection(const ViewAxes& axes, const std::vector<Vec>& corners, int widthIn, int heightIn)
        : view(axes), width(widthIn), height(heightIn)
    {
        std::array<double, 3> lo{1e30, 1e30, 1e30};
        std::array<double, 3> hi{-1e30, -1e30, -1e30};
        for (const Vec& p : corners) {
            const Vec e = Eye(p);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], e[a]);
                hi[a] = std::max(hi[a], e[a]);
            }
        }
        centreU = (lo[0] + hi[0]) / 2;
        centreV = (lo[1] + hi[1]) / 2;
        const double sizeU = hi[0] - lo[0];
        const double sizeV = hi[1] - lo[1];
        halfHeight = 0.75 * (sizeU / sizeV >= 1.0 ? sizeU : sizeV);
    }

    Vec Eye(const Vec& p) const
    {
        return {Dot(view.right, p), Dot(view.up, p), Dot(view.toEye, p)};
    }

    // Picture coordinates (x right, y down, pixel centres at +0.5) of p.
    std::array<double, 2> Pixel(const Vec& p) const
    {
        const Vec e = Eye(p);
        const double aspect = double(width) / height;
        return {width / 2.0 + (e[0] - centreU) / (aspect * halfHeight) * width / 2.0,
                height / 2.0 - (e[1] - centreV) / halfHeight * height / 2.0};
    }

    const ViewAxes& view;
    int width;
    int height;
    double centreU = 0;
    double centreV = 0;
    double halfHeight = 1;
};

double Cross2(const std::array<double, 2>& o, const std::array<double, 2>& a,
              const std::array<double, 2>& b)
{
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

using PictureQuad = std::array<std::array<double, 2>, 4>;

// The face's corners in the picture.
PictureQuad Project(const CProjection& projection, const Quad& face)
{
    PictureQuad q;
    for (int i = 0; i < 4; ++i) q[i] = projection.Pixel(face.corners[i]);
    return q;
}

// Whether the picture point lies in the projected (convex) face, borders
// included.
bool Covers(const PictureQuad& q, const std::array<double, 2>& at)
{
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 4; ++i) {
        const double c = Cross2(q[i], q[(i + 1) % 4], at);
        if (c > 1e-9) ++positive;
        if (c < -1e-9) ++negative;
    }
    return positive == 0 || negative == 0;
}

bool Covers(const CProjection& projection, const Quad& face, const std::array<double, 2>& at)
{
    return Covers(Project(projection, face), at);
}

double DistanceToSegment(const std::array<double, 2>& p, const std::array<double, 2>& a,
                         const std::array<double, 2>& b)
{
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

// Whether p lies within radius of the segment from a to b; the box around
// the segment is looked at first.
bool NearSegment(const std::array<double, 2>& p, const std::array<double, 2>& a,
                 const std::array<double, 2>& b, double radius)
{
    for (int c = 0; c < 2; ++c) {
        if (p[c] < std::min(a[c], b[c]) - radius || p[c] > std::max(a[c], b[c]) + radius) {
            return false;
        }
    }
    return DistanceToSegment(p, a, b) < radius;
}

// Depth (towards the eye) of the frontmost face under a picture point, or
// -inf where there is none.
double FrontDepth(const CProjection& projection, const std::vector<Quad>& faces,
                  const std::array<double, 2>& at)
{
    double front = -INFINITY;
    for (const Quad& face : faces) {
        if (Dot(face.normal, projection.view.toEye) <= 1e-12) continue;  // seen from behind
        if (!Covers(projection, face, at)) continue;
        // the face's plane along the ray through the point
        const Vec e0 = projection.Eye(face.corners[0]);
        const Vec n = projection.Eye(face.normal);
        const double aspect = double(projection.width) / projection.height;
        const double u = projection.centreU + (at[0] - projection.width / 2.0) /
                                                  (projection.width / 2.0) * aspect *
                                                  projection.halfHeight;
        const double v = projection.centreV - (at[1] - projection.height / 2.0) /
                                                  (projection.height / 2.0) * projection.halfHeight;
        const double w = e0[2] - (n[0] * (u - e0[0]) + n[1] * (v - e0[1])) / n[2];
        front = std::max(front, w);
    }
    return front;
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
    const std::vector<Quad> faces = OuterFaces();
    const std::vector<std::array<Vec, 2>> edges = CellEdges();

    for (const ViewAxes& view : kViews) {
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
        std::vector<PictureQuad> projectedFaces;
        for (const Quad& face : faces) projectedFaces.push_back(Project(projection, face));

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
                                [&](const PictureQuad& face) { return Covers(face, centre); });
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
