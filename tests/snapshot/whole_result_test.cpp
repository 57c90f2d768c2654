// quenmark-snapshot's scene options against pictures worked out here: the
// element arrays chosen, the edges of each mode, the headlight and the
// warp, each on a model whose faces and edges the test builds itself and
// projects along the view's axes (projection.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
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

using testsupport::CCubeMesh;
using testsupport::CProjection;
using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::MixedMesh;
using testsupport::ModelText;
using testsupport::PngPicture;
using testsupport::Polygon;
using testsupport::Rgb;
using testsupport::RunResult;
using testsupport::Segment;
using testsupport::TempFolder;
using testsupport::TestMesh;
using testsupport::Vec;
using Cell = std::array<int, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

Vec Corner(const Cell& cell, int i, int j, int k)
{
    return {double(cell[0] + i), double(cell[1] + j), double(cell[2] + k)};
}

// The six sides of the unit cube at cell, moved by shift, outwards.
std::vector<Polygon> CubeSides(const Cell& cell, const Vec& shift = {0, 0, 0})
{
    std::vector<Polygon> sides;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side : {0, 1}) {
            const int a = (axis + 1) % 3;
            const int b = (axis + 2) % 3;
            Polygon face;
            const int offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& offset : offsets) {
                std::array<int, 3> at{0, 0, 0};
                at[axis] = side;
                at[a] = offset[0];
                at[b] = offset[1];
                face.corners.push_back(Add(Corner(cell, at[0], at[1], at[2]), shift));
            }
            face.normal = {0, 0, 0};
            face.normal[axis] = side == 0 ? -1 : 1;
            sides.push_back(face);
        }
    }
    return sides;
}

// The twelve edges of the unit cube at cell.
std::vector<Segment> CubeEdges(const Cell& cell)
{
    std::vector<Segment> edges;
    for (int axis = 0; axis < 3; ++axis) {
        for (int s = 0; s < 2; ++s) {
            for (int t = 0; t < 2; ++t) {
                std::array<int, 3> from{0, 0, 0};
                from[(axis + 1) % 3] = s;
                from[(axis + 2) % 3] = t;
                std::array<int, 3> to = from;
                to[axis] = 1;
                edges.push_back(
                    {Corner(cell, from[0], from[1], from[2]), Corner(cell, to[0], to[1], to[2])});
            }
        }
    }
    return edges;
}

// The edges of a cube cut into six tetrahedra along its diagonal from the
// lowest corner: its twelve, the diagonal of each side from the side's
// lowest corner to its highest, and the cube's own diagonal.
std::vector<Segment> CutCubeEdges(const Cell& cell)
{
    std::vector<Segment> edges = CubeEdges(cell);
    for (int axis = 0; axis < 3; ++axis) {
        for (int side : {0, 1}) {
            std::array<int, 3> low{0, 0, 0};
            std::array<int, 3> high{1, 1, 1};
            low[axis] = side;
            high[axis] = side;
            edges.push_back(
                {Corner(cell, low[0], low[1], low[2]), Corner(cell, high[0], high[1], high[2])});
        }
    }
    edges.push_back({Corner(cell, 0, 0, 0), Corner(cell, 1, 1, 1)});
    return edges;
}

std::vector<Vec> Points(const MixedMesh& mesh)
{
    std::vector<Vec> points;
    for (const auto& p : mesh.pos) points.push_back({p[0], p[1], p[2]});
    return points;
}

class WholeResult : public testing::Test {
protected:
    RunResult Snapshot(const std::string& model, const std::string& png,
                       const std::vector<std::string>& options)
    {
        std::vector<std::string> args{QUENMARK_SNAPSHOT_EXE, model, png};
        args.insert(args.end(), options.begin(), options.end());
        return testsupport::Run(args);
    }

    // The picture quenmark-snapshot makes of model with options, with
    // nothing on standard error.
    PngPicture Shot(const std::string& model, const std::vector<std::string>& options,
                    const std::string& name)
    {
        const std::string png = folder.Path(name + ".png");
        const RunResult run = Snapshot(model, png, options);
        EXPECT_EQ(0, run.status) << run.out << run.err;
        EXPECT_EQ("", run.err);
        PngPicture shot;
        std::string error;
        EXPECT_TRUE(testsupport::ReadPngRgb(png, shot, error)) << error;
        shot.Save("WholeResult_" + name);
        return shot;
    }

    std::string Write(const std::string& text, const std::string& name)
    {
        testsupport::WriteText(folder.Path(name), text);
        return folder.Path(name);
    }

    TempFolder folder;
};

// A HEX cube (array 1), a cube of TETs (array 2, the view block's), a QUAD
// patch (array 3) and a LINE (array 4), side by side at rest. Each --arrays
// choice draws its arrays' faces and edges, and the fit takes in every node
// of the model.
TEST_F(WholeResult, ArraysChooseWhatIsDrawn)
{
    CCubeMesh cubes;
    cubes.AddHex(1, {0, 0, 0});
    cubes.AddTets(2, {2, 0, 0});
    MixedMesh mesh = cubes.mesh;
    const int base = static_cast<int>(mesh.pos.size());
    for (const Vec& p : std::vector<Vec>{{4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}}) {
        mesh.pos.push_back({p[0], p[1], p[2]});
    }
    mesh.arrays.push_back({3, "QUAD", 4, {{base, base + 1, base + 2, base + 3}}});
    mesh.arrays.push_back({4, "LINE", 2, {{0, base}}});
    mesh.viewArrayId = 2;
    const std::string model = Write(ModelText(mesh), "arrays.model");

    Polygon patch{{{4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}}, {0, 0, 1}};
    const std::vector<Segment> patchEdges = {{{4, 0, 0}, {5, 0, 0}},
                                             {{5, 0, 0}, {5, 1, 0}},
                                             {{5, 1, 0}, {4, 1, 0}},
                                             {{4, 1, 0}, {4, 0, 0}}};
    struct Row {
        const char* arrays;
        bool hex;
        bool tets;
        bool quad;
    };
    const Row rows[] = {
        {"top", true, true, false}, {"all", true, true, true}, {"view", false, true, false},
        {"1,3", true, false, true}, {"3", false, false, true},
    };
    const testsupport::ViewAxes& iso = testsupport::StandardViewAxes("iso");
    const CProjection projection(iso, Points(mesh), 400, 300);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arrays);
        std::vector<Polygon> faces;
        std::vector<Segment> edges;
        if (row.hex) {
            for (const Polygon& side : CubeSides({0, 0, 0})) faces.push_back(side);
            for (const Segment& edge : CubeEdges({0, 0, 0})) edges.push_back(edge);
        }
        if (row.tets) {
            for (const Polygon& side : CubeSides({2, 0, 0})) faces.push_back(side);
            for (const Segment& edge : CutCubeEdges({2, 0, 0})) edges.push_back(edge);
        }
        if (row.quad) {
            faces.push_back(patch);
            edges.insert(edges.end(), patchEdges.begin(), patchEdges.end());
        }
        const PngPicture shot =
            Shot(model, {"--arrays", row.arrays, "--view", "iso", "--size", "400x300"},
                 std::string("Arrays_") + (row.arrays[0] == '1' ? "OneThree" : row.arrays));
        EXPECT_GT(testsupport::ExpectFacesAndEdges(shot, projection, faces, edges), 20);
    }
}

// An id the model lacks and an array of a type without faces: one line on
// standard error, status 2, no picture.
TEST_F(WholeResult, ArraysThatCannotBeDrawnAreRefused)
{
    CCubeMesh cubes;
    cubes.AddHex(1, {0, 0, 0});
    MixedMesh mesh = cubes.mesh;
    mesh.arrays.push_back({4, "LINE", 2, {{0, 1}}});
    const std::string model = Write(ModelText(mesh), "refused.model");
    const std::pair<const char*, const char*> rows[] = {
        {"9", "quenmark-snapshot: --arrays names element array 9; the model has 1 and 4\n"},
        {"1,4",
         "quenmark-snapshot: --arrays names element array 4, a LINE array; only TRI, QUAD, "
         "TET and HEX arrays are drawn\n"},
    };
    for (const auto& [arrays, line] : rows) {
        SCOPED_TRACE(arrays);
        const std::string png = folder.Path("refused.png");
        const RunResult run = Snapshot(model, png, {"--arrays", arrays});
        EXPECT_EQ(2, run.status);
        EXPECT_EQ(line, run.err);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    // a drawn array with a node beyond the node block: as the view block's
    // would end, with the line of its element
    mesh.arrays.push_back({5, "QUAD", 4, {{0, 1, 2, 99}}});
    const std::string beyond = Write(ModelText(mesh), "beyond.model");
    const std::string png = folder.Path("beyond.png");
    const RunResult run = Snapshot(beyond, png, {"--arrays", "all"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.out.find("Error!-->Node number 100 is beyond the 8 nodes of the node block "
                           "(line "))
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(png));
    // not drawn, it is not looked at
    EXPECT_EQ(0, Snapshot(beyond, png, {"--arrays", "1"}).status);
}

// A 4 x 4 x 4 grid of HEX cells displaced by (6, -6, 0), so that from iso the
// displaced block and the rest shape stand apart: each mode of each layer
// draws the edges of its kind, told from the nodes' places in the block,
// and none draws nothing; the fit is the same whatever the modes.
TEST_F(WholeResult, EdgeModesDrawTheirEdges)
{
    constexpr int n = 4;
    const Vec shift{6, -6, 0};
    CCubeMesh cubes;
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) cubes.AddHex(1, {i, j, k});
        }
    }
    MixedMesh mesh = cubes.mesh;
    mesh.disp.assign(mesh.pos.size(), {shift[0], shift[1], shift[2]});
    const std::string model = Write(ModelText(mesh), "grid.model");

    // every grid edge by how many of the block's sides it lies on (0: inside)
    std::array<std::vector<Segment>, 3> bySides;
    const auto onSide = [](int v) { return v == 0 || v == n; };
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                for (int k = 0; k < n; ++k) {
                    // k runs along the axis, i and j across it
                    std::array<int, 3> from{0, 0, 0};
                    from[axis] = k;
                    from[(axis + 1) % 3] = i;
                    from[(axis + 2) % 3] = j;
                    std::array<int, 3> to = from;
                    to[axis] += 1;
                    const int sides = (onSide(i) ? 1 : 0) + (onSide(j) ? 1 : 0);
                    bySides[sides].push_back({Corner(from, 0, 0, 0), Corner(to, 0, 0, 0)});
                }
            }
        }
    }
    const auto modeEdges = [&](const std::string& mode, const Vec& by) {
        std::vector<Segment> edges;
        const int fewest = mode == "mesh" ? 0 : mode == "surface" ? 1 : mode == "feature" ? 2 : 3;
        for (int sides = fewest; sides < 3; ++sides) {
            for (const Segment& edge : bySides[static_cast<std::size_t>(sides)]) {
                edges.push_back({Add(edge.a, by), Add(edge.b, by)});
            }
        }
        return edges;
    };
    std::vector<Polygon> faces;
    for (const Polygon& side : CubeSides({0, 0, 0})) {
        Polygon big = side;
        for (Vec& corner : big.corners) {
            for (double& c : corner) c *= n;
            corner = Add(corner, shift);
        }
        faces.push_back(big);
    }
    std::vector<Vec> fitted = Points(mesh);
    for (const auto& p : mesh.pos) fitted.push_back(Add({p[0], p[1], p[2]}, shift));
    const CProjection projection(testsupport::StandardViewAxes("iso"), fitted, 400, 300);

    const std::pair<const char*, const char*> rows[] = {
        {"mesh", "none"},    {"surface", "mesh"}, {"feature", "surface"},
        {"none", "feature"}, {"mesh", "mesh"},
    };
    for (const auto& [edges, rest] : rows) {
        SCOPED_TRACE(std::string(edges) + ", rest " + rest);
        std::vector<Segment> drawn = modeEdges(edges, shift);
        const std::vector<Segment> restEdges = modeEdges(rest, {0, 0, 0});
        drawn.insert(drawn.end(), restEdges.begin(), restEdges.end());
        const PngPicture shot =
            Shot(model, {"--edges", edges, "--rest", rest, "--view", "iso", "--size", "400x300"},
                 std::string("Edges_") + edges + "_" + rest);
        testsupport::ExpectFacesAndEdges(shot, projection, faces, drawn);
    }
}

// Without edges there is no black pixel, on a volume and on a surface.
TEST_F(WholeResult, NoEdgesLeaveNoBlackPixel)
{
    const std::string block =
        Write(ModelText(testsupport::HexBlock(3, 2, 2, 0.35, 0.2)), "b.model");
    const std::string shell = Write(ModelText(testsupport::TriQuadShell()), "s.model");
    for (const std::string& model : {block, shell}) {
        for (const char* view : {"+z", "iso"}) {
            SCOPED_TRACE(model + " " + view);
            const PngPicture shot =
                Shot(model, {"--edges", "none", "--rest", "none", "--view", view}, "NoEdges");
            long faces = 0;
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    ASSERT_NE(kEdge, shot.At(x, y)) << x << "," << y;
                    faces += shot.At(x, y) == kFace ? 1 : 0;
                }
            }
            EXPECT_GT(faces, 5000);
        }
    }
}

// The grey of a lit face: 0.8 times a quarter and three quarters of the
// cosine of its angle to the eye, as 8 bits.
int LitGrey(double cosine) { return int(std::lround(255.0 * 0.8 * (0.25 + 0.75 * cosine))); }

// A cube turned so that three of its faces meet the eye at three angles:
// each face is one grey, that of its angle, darker the more it is turned
// away; the same cube unturned shows its front face in the unlit grey.
TEST_F(WholeResult, LitCubeHasAGreyForEachAngle)
{
    // about z by 25 degrees, then about x by -40: the rotation's rows
    const double a = 25.0 * M_PI / 180.0;
    const double b = -40.0 * M_PI / 180.0;
    const auto turn = [&](const Vec& p) {
        const Vec q{std::cos(a) * p[0] - std::sin(a) * p[1],
                    std::sin(a) * p[0] + std::cos(a) * p[1], p[2]};
        return Vec{q[0], std::cos(b) * q[1] - std::sin(b) * q[2],
                   std::sin(b) * q[1] + std::cos(b) * q[2]};
    };
    CCubeMesh cubes;
    cubes.AddHex(1, {0, 0, 0});
    MixedMesh turned = cubes.mesh;
    for (auto& p : turned.pos) {
        const Vec q = turn({p[0] - 0.5, p[1] - 0.5, p[2] - 0.5});
        p = {q[0], q[1], q[2]};
    }
    const std::string model = Write(ModelText(turned), "turned.model");
    const PngPicture shot =
        Shot(model, {"--light", "--edges", "none", "--rest", "none", "--size", "300x300"},
             "LitCube");

    std::vector<Polygon> faces;
    for (Polygon side : CubeSides({0, 0, 0})) {
        for (Vec& corner : side.corners)
            corner = turn({corner[0] - 0.5, corner[1] - 0.5, corner[2] - 0.5});
        side.normal = turn(side.normal);
        faces.push_back(side);
    }
    const testsupport::ViewAxes& plusZ = testsupport::StandardViewAxes("+z");
    std::vector<Vec> points;
    for (const auto& p : turned.pos) points.push_back({p[0], p[1], p[2]});
    const CProjection projection(plusZ, points, 300, 300);
    // each front face's pixels, a pixel and a half inside its border
    std::vector<std::pair<double, int>> seen;  // cosine, grey
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const double cosine = faces[f].normal[2];
        if (cosine <= 0.0) continue;
        const std::vector<testsupport::PicturePoint> projected = Project(projection, faces[f]);
        std::set<int> greys;
        int pixels = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const testsupport::PicturePoint centre{x + 0.5, y + 0.5};
                if (!testsupport::Covers(projected, centre)) continue;
                bool nearBorder = false;
                for (std::size_t k = 0; k < projected.size(); ++k) {
                    nearBorder =
                        nearBorder ||
                        testsupport::DistanceToSegment(centre, projected[k],
                                                       projected[(k + 1) % projected.size()]) < 1.5;
                }
                if (nearBorder) continue;
                const Rgb pixel = shot.At(x, y);
                ASSERT_EQ(pixel[0], pixel[1]);
                ASSERT_EQ(pixel[0], pixel[2]);
                greys.insert(pixel[0]);
                ++pixels;
            }
        }
        SCOPED_TRACE(cosine);
        ASSERT_GT(pixels, 300);
        ASSERT_FALSE(greys.empty());
        EXPECT_LE(*greys.rbegin() - *greys.begin(), 1);
        EXPECT_NEAR(LitGrey(cosine), *greys.begin(), 1);
        seen.push_back({cosine, *greys.begin()});
    }
    ASSERT_EQ(3u, seen.size());
    std::sort(seen.begin(), seen.end());
    EXPECT_LT(seen[0].second, seen[1].second);
    EXPECT_LT(seen[1].second, seen[2].second);

    // facing the eye: today's grey
    const std::string plain = Write(ModelText(cubes.mesh), "cube.model");
    const PngPicture front =
        Shot(plain, {"--light", "--edges", "none", "--rest", "none"}, "LitFront");
    EXPECT_EQ(kFace, front.At(200, 200));
}

// Every face of a flat model seen from +z faces the eye: lit, grey or
// coloured, the picture is the unlit one byte for byte; seen from behind
// (-z) both sides are lit alike.
TEST_F(WholeResult, LightFallingStraightKeepsThePicture)
{
    const std::string shell = Write(ModelText(testsupport::TriQuadShell()), "shell.model");
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--color-by", "pos:1"}, {"--view", "-z"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        const std::string plain = folder.Path("plain.png");
        const std::string lit = folder.Path("lit.png");
        std::vector<std::string> litOptions = options;
        litOptions.push_back("--light");
        ASSERT_EQ(0, Snapshot(shell, plain, options).status);
        ASSERT_EQ(0, Snapshot(shell, lit, litOptions).status);
        EXPECT_EQ(testsupport::ReadText(plain), testsupport::ReadText(lit));
    }
}

// A beam of ten cells whose tip moves about a thousandth of its length
// across it (1/1024 of it, a number that doubles hold exactly): at --warp
// 102.4 the displaced shape is the beam sheared by a tenth,
// fitted with the rest shape; --warp auto picks that same factor, says so,
// and draws the same picture; the colours stay those of the physical
// displacement.
TEST_F(WholeResult, WarpScalesTheDisplacement)
{
    CCubeMesh cubes;
    for (int i = 0; i < 10; ++i) cubes.AddHex(1, {i, 0, 0});
    MixedMesh beam = cubes.mesh;
    for (const auto& p : beam.pos) beam.disp.push_back({0.0, p[0] / 1024.0, 0.0});
    const std::string model = Write(ModelText(beam), "beam.model");

    const std::vector<std::string> plain = {"--edges", "none",   "--rest",
                                            "none",    "--size", "500x300"};
    std::vector<std::string> hundred = plain;
    hundred.insert(hundred.end(), {"--warp", "102.4"});
    const PngPicture shot = Shot(model, hundred, "Warp102");
    // from +z the top face, sheared: y from x / 10 to 1 + x / 10
    const Polygon top{{{0, 0, 1}, {10, 1, 1}, {10, 2, 1}, {0, 1, 1}}, {0, 0, 1}};
    std::vector<Vec> fitted;
    for (const auto& p : beam.pos) {
        fitted.push_back({p[0], p[1], p[2]});
        fitted.push_back({p[0], p[1] + 0.1 * p[0], p[2]});
    }
    const CProjection projection(testsupport::StandardViewAxes("+z"), fitted, 500, 300);
    testsupport::ExpectFacesAndEdges(shot, projection, {top}, {});

    // auto: the largest displacement, 10/1024, becomes a tenth of the length
    const std::string png = folder.Path("auto.png");
    std::vector<std::string> automatic = plain;
    automatic.insert(automatic.end(), {"--warp", "auto", "--info"});
    const RunResult run = Snapshot(model, png, automatic);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("warp: 102.4 (auto: the largest displacement of the drawn nodes, "
                           "0.00976562, a tenth of the rest shape's largest side, 10)\n"))
        << run.err;
    EXPECT_EQ(testsupport::ReadText(folder.Path("Warp102.png")), testsupport::ReadText(png));

    // the colouring's range is the displacement's own
    const RunResult coloured =
        Snapshot(model, png, {"--warp", "102.4", "--color-by", "disp", "--info"});
    ASSERT_EQ(0, coloured.status) << coloured.err;
    EXPECT_NE(std::string::npos, coloured.err.find("colour by |disp|: range 0 to 0.00976562 "))
        << coloured.err;
    // 0 is the rest shape; nothing moving, auto is 1
    const PngPicture rest =
        Shot(model, {"--warp", "0", "--edges", "none", "--size", "500x300"}, "Warp0");
    const Polygon restTop{{{0, 0, 1}, {10, 0, 1}, {10, 1, 1}, {0, 1, 1}}, {0, 0, 1}};
    std::vector<Vec> restPoints;
    for (const auto& p : beam.pos) restPoints.push_back({p[0], p[1], p[2]});
    const CProjection restProjection(testsupport::StandardViewAxes("+z"), restPoints, 500, 300);
    std::vector<Segment> outline;
    for (int i = 0; i < 10; ++i) {
        for (const Segment& edge : CubeEdges({i, 0, 0})) outline.push_back(edge);
    }
    testsupport::ExpectFacesAndEdges(rest, restProjection, {restTop}, outline);
    const std::string still = Write(ModelText(cubes.mesh), "still.model");
    const RunResult stillRun = Snapshot(still, png, {"--warp", "auto", "--info"});
    EXPECT_NE(std::string::npos, stillRun.err.find("warp: 1 (auto: nothing moves)\n"))
        << stillRun.err;
}

// Meshes of several element types drawn whole by default: every cube of
// the HEX block with its TET corner, of the beam with its TET end, every
// square of the shell; --arrays view keeps only the view block's.
TEST_F(WholeResult, MixedMeshesAreDrawnWhole)
{
    struct Row {
        const char* name;
        MixedMesh mesh;
        std::vector<Cell> cells;      // every cube, or the shell's squares
        std::vector<Cell> viewCells;  // those of the view block's array
    };
    const Row rows[] = {
        {"Fichera",
         testsupport::FicheraCorner(),
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"Beam",
         testsupport::BeamWithTetCubes(),
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         {{5, 0, 0}, {6, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string model = Write(ModelText(row.mesh), std::string(row.name) + ".model");
        for (const bool whole : {true, false}) {
            std::vector<std::string> options = {"--view", "iso",    "--edges",
                                                "none",   "--rest", "none"};
            if (!whole) options.insert(options.end(), {"--arrays", "view"});
            const PngPicture shot =
                Shot(model, options, std::string(row.name) + (whole ? "Whole" : "View"));
            std::vector<Polygon> faces;
            for (const Cell& cell : whole ? row.cells : row.viewCells) {
                for (const Polygon& side : CubeSides(cell)) faces.push_back(side);
            }
            const CProjection projection(testsupport::StandardViewAxes("iso"), Points(row.mesh),
                                         400, 400);
            testsupport::ExpectFacesAndEdges(shot, projection, faces, {});
        }
    }
    // the shell: both halves
    const std::string shell = Write(ModelText(testsupport::TriQuadShell()), "shell.model");
    const PngPicture whole = Shot(shell, {"--edges", "none", "--rest", "none"}, "ShellWhole");
    const PngPicture half =
        Shot(shell, {"--edges", "none", "--rest", "none", "--arrays", "view"}, "ShellView");
    const Polygon strip{{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}, {0, 0, 1}};
    const Polygon left{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0, 1}};
    const CProjection projection(testsupport::StandardViewAxes("+z"),
                                 Points(testsupport::TriQuadShell()), 400, 400);
    testsupport::ExpectFacesAndEdges(whole, projection, {strip}, {});
    testsupport::ExpectFacesAndEdges(half, projection, {left}, {});
}

}  // namespace
