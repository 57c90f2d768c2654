// The probe without a context: on linear fields over HEX and TET blocks it
// finds the exact value at the drawn point, the element the point lies in
// and its nearest node, on the outer faces, the clipped ones and the
// section; a pixel's point lies where the pixel shows.
#include "scene/probe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "scene/cut.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

using Point = ProbePoint;

// The field the blocks carry: linear in the rest position.
double Field(const Point& p) { return 1.5 * p[0] - 2.0 * p[1] + 0.25 * p[2] + 3.0; }

void ExpectRelativelyNear(double expected, double actual)
{
    EXPECT_NEAR(expected, actual, 1e-9 * std::max(1.0, std::fabs(expected)));
}

// A weights' sum of corners, and of the field at them.
Point WeightedPoint(const std::vector<Point>& corners, const double* w)
{
    Point p{0, 0, 0};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        for (std::size_t c = 0; c < 3; ++c) p[c] += w[k] * corners[k][c];
    }
    return p;
}

struct WeightsCase {
    const char* name;
    ElemType type;
    std::vector<Point> corners;
    Point point;
    bool found;
};

TEST(ProbeWeights, ReproduceThePointInsideEveryType)
{
    // a HEX sheared and tapered, so that its map is not a scaling
    const std::vector<Point> hex = {{0, 0, 0},   {2, 0, 0},       {2.2, 1, 0},   {0.1, 1.3, 0},
                                    {0.3, 0, 1}, {2.1, 0.1, 1.2}, {2.4, 1, 1.1}, {0.2, 1.1, 1}};
    const std::vector<Point> tet = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0.2, 0.1, 3}};
    const std::vector<Point> quad = {{0, 0, 0}, {2, 0, 0.5}, {2, 1, 0.5}, {0, 1.5, 0}};
    const std::vector<Point> tri = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const WeightsCase rows[] = {
        {"HexInside", ElemType::HEX, hex, {1.1, 0.6, 0.5}, true},
        {"HexCorner", ElemType::HEX, hex, {2.4, 1, 1.1}, true},
        {"HexBeyond", ElemType::HEX, hex, {5, 0.5, 0.5}, false},
        {"TetInside", ElemType::TET, tet, {0.2, 0.3, 0.5}, true},
        {"TetBeyond", ElemType::TET, tet, {1, 1, 1}, false},
        {"QuadInside", ElemType::QUAD, quad, {1, 0.6, 0.25}, true},
        {"TriInside", ElemType::TRI, tri, {0.25, 0.25, 1}, true},
        {"TriBeyond", ElemType::TRI, tri, {1, 1, 1}, false},
        {"FlatTet",
         ElemType::TET,
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {0.2, 0.2, 0},
         false},
    };
    for (const WeightsCase& row : rows) {
        SCOPED_TRACE(row.name);
        double w[8] = {};
        ASSERT_EQ(row.found, ElementWeights(row.type, row.corners.data(), row.point, w));
        if (!row.found) continue;
        double sum = 0.0;
        for (std::size_t k = 0; k < row.corners.size(); ++k) sum += w[k];
        EXPECT_NEAR(1.0, sum, 1e-12);
        const Point p = WeightedPoint(row.corners, w);
        // a QUAD's point is where the point meets its surface: here on it
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(row.point[c], p[c], 1e-12) << c;
    }
}

// A 3 x 2 x 2 block of unit cells carrying the field (id 3) at rest
// (positions id 1), displaced (id 2) by shear, so that the drawn shape is
// not the rest shape; its scene fitted from +z.
class ProbeBlock : public testing::TestWithParam<ElemType> {
protected:
    void Build(ElemType type, double shear)
    {
        mesh = grid::MakeGrid(type, 3, 2, 2);
        std::vector<double> disp(mesh.positions.size(), 0.0);
        std::vector<double> field(mesh.nodeNum);
        for (std::uint32_t n = 0; n < mesh.nodeNum; ++n) {
            disp[3 * n] = shear * mesh.positions[3 * n + 2];
            field[n] = Field(Rest(n));
        }
        nodes = testsupport::MakeNodeAry(mesh.nodeNum, {{1, 3, "pos", mesh.positions},
                                                        {2, 3, "disp", disp},
                                                        {3, 1, "f", field}});
        elems = grid::MakeElemAry(mesh);
        scene = AssembleScene({nodes.get(), {elems.get()}, 1, 2}, frame.view);
    }

    Point Rest(std::uint32_t n) const
    {
        return {mesh.positions[3 * n], mesh.positions[3 * n + 1], mesh.positions[3 * n + 2]};
    }

    // The rest point and the field at a hit, through its weights.
    Point RestAt(const ProbeHit& hit) const
    {
        Point p{0, 0, 0};
        for (std::size_t m = 0; m < hit.nodes.size(); ++m) {
            for (std::size_t c = 0; c < 3; ++c) p[c] += hit.weights[m] * Rest(hit.nodes[m])[c];
        }
        return p;
    }
    double FieldAt(const ProbeHit& hit) const
    {
        double value = 0.0;
        for (std::size_t m = 0; m < hit.nodes.size(); ++m) {
            double f = 0.0;
            nodes->GetValue(hit.nodes[m], 3, 0, f);
            value += hit.weights[m] * f;
        }
        return value;
    }

    // The cell of the grid (the cube, for TET: its six tets) a rest point
    // lies in, and whether element e is in it.
    bool InCell(std::uint32_t e, const Point& rest) const
    {
        const std::uint32_t cube = mesh.type == ElemType::TET ? e / 6 : e;
        const Point corner{double(cube % 3), double(cube / 3 % 2), double(cube / 6)};
        for (std::size_t c = 0; c < 3; ++c) {
            if (rest[c] < corner[c] - 1e-9 || rest[c] > corner[c] + 1 + 1e-9) return false;
        }
        return true;
    }

    // The element's node nearest to the drawn point, found here.
    std::uint32_t Nearest(const ProbeHit& hit) const
    {
        std::uint32_t best = hit.nodes[0];
        double bestD = 1e300;
        for (const std::uint32_t n : hit.nodes) {
            double d = 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                double v = 0.0;
                nodes->GetValue(n, 1, static_cast<std::int32_t>(c), v);
                double u = 0.0;
                nodes->GetValue(n, 2, static_cast<std::int32_t>(c), u);
                d += (v + u - hit.point[c]) * (v + u - hit.point[c]);
            }
            if (d < bestD) bestD = d, best = n;
        }
        return best;
    }

    void ExpectExact(const ProbeHit& hit)
    {
        const Point rest = RestAt(hit);
        ExpectRelativelyNear(Field(rest), FieldAt(hit));
        EXPECT_TRUE(InCell(hit.element, rest)) << "element " << hit.element;
        EXPECT_EQ(Nearest(hit), hit.nearestNode);
        // the drawn point is the rest point displaced
        ExpectRelativelyNear(rest[0] + shearOf * rest[2], hit.point[0]);
        ExpectRelativelyNear(rest[1], hit.point[1]);
        ExpectRelativelyNear(rest[2], hit.point[2]);
    }

    double shearOf = 0.25;
    grid::StructuredMesh mesh;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> elems;
    Scene scene;
    Frame frame;
};

// Beside the top face: the point straight below on it; the value there is
// the field's at the rest point, exactly.
TEST_P(ProbeBlock, OnTheOuterSurfaceGivesTheExactValue)
{
    Build(GetParam(), shearOf);
    // above the top face (z = 2, moved by 0.5 in x there)
    const std::optional<ProbeHit> hit = ProbeNearest(scene, frame.shown, {1.9, 1.3, 2.4});
    ASSERT_TRUE(hit);
    EXPECT_FALSE(hit->onSection);
    ExpectRelativelyNear(0.4, hit->distance);
    ExpectRelativelyNear(1.9, hit->point[0]);
    ExpectRelativelyNear(1.3, hit->point[1]);
    ExpectRelativelyNear(2.0, hit->point[2]);
    ExpectExact(*hit);
}

// Under a slice the section is searched too: a point inside the block
// near the plane finds the section, in the element that holds it.
TEST_P(ProbeBlock, OnTheSectionGivesTheExactValue)
{
    Build(GetParam(), shearOf);
    Plane plane;
    ASSERT_TRUE(MakePlane({0, 1, 0}, 0.7, plane));
    ApplyCut(scene, CutRequest{std::nullopt, plane, true});
    const std::optional<ProbeHit> hit = ProbeNearest(scene, frame.shown, {2.0, 0.75, 1.1});
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->onSection);
    ExpectRelativelyNear(0.05, hit->distance);
    ExpectRelativelyNear(0.7, hit->point[1]);
    ExpectExact(*hit);
}

// Under a clip the faces are the kept elements' outer faces: the point
// lies on the cut, in a kept element, which is named by its number in the
// whole array.
TEST_P(ProbeBlock, OnTheClippedSurfaceGivesTheExactValue)
{
    shearOf = 0.0;
    Build(GetParam(), shearOf);
    Plane plane;
    ASSERT_TRUE(MakePlane({1, 0, 0}, 1.6, plane));
    ApplyCut(scene, CutRequest{Clip{plane, KeptSide::Negative}, std::nullopt, false});
    // inside the part taken away, nearest to the cut at x = 2 (HEX cells
    // x < 2 stay) or on the tets' jagged cut
    const std::optional<ProbeHit> hit = ProbeNearest(scene, frame.shown, {2.9, 1.2, 0.7});
    ASSERT_TRUE(hit);
    ExpectExact(*hit);
    const Point rest = RestAt(*hit);
    EXPECT_LE(rest[0], 2.0 + 1e-12);
    if (GetParam() == ElemType::HEX) ExpectRelativelyNear(2.0, hit->point[0]);
    bool kept = false;
    for (const std::uint32_t e : scene.cuts->clippers[0]->Kept()) kept = kept || e == hit->element;
    EXPECT_TRUE(kept);
}

INSTANTIATE_TEST_SUITE_P(Types, ProbeBlock, testing::Values(ElemType::HEX, ElemType::TET),
                         [](const testing::TestParamInfo<ElemType>& type) {
                             return std::string(ElemTypeName(type.param));
                         });

// The pixel's point: on the surface nearest to the eye, where the pixel's
// centre projects; nothing over the background.
TEST(ProbePixel, FindsTheFrontFaceUnderThePixel)
{
    const grid::StructuredMesh mesh = grid::MakeHexGrid(2, 2, 2);
    auto nodes =
        testsupport::MakeNodeAry(mesh.nodeNum,
                                 {{1, 3, "pos", mesh.positions},
                                  {2, 3, "disp", std::vector<double>(mesh.positions.size(), 0.0)}});
    const auto elems = grid::MakeElemAry(mesh);
    Frame frame;
    Scene scene = AssembleScene({nodes.get(), {elems.get()}, 1, 2}, frame.view);
    frame.view.aspect = 1.0;
    // the default view: halfHeight 1.5 about (1, 1, 1); pixel (150, 100)
    // of 400 x 400 shows x = -0.5 + 150.5 * 3 / 400, y = 2.5 - 100.5 * 3 / 400
    const std::optional<Point> front = PointUnderPixel(scene, frame, 150, 100, 400, 400);
    ASSERT_TRUE(front);
    EXPECT_DOUBLE_EQ(-0.5 + 150.5 * 3 / 400, (*front)[0]);
    EXPECT_DOUBLE_EQ(2.5 - 100.5 * 3 / 400, (*front)[1]);
    EXPECT_DOUBLE_EQ(2.0, (*front)[2]);
    EXPECT_FALSE(PointUnderPixel(scene, frame, 5, 5, 400, 400));

    // from iso: the point lies on the surface and projects back to the pixel
    frame.view.camera = MakeCamera({StandardView::Iso, 0, 0, 1});
    FitView(scene, frame.view);
    const std::optional<Point> turned = PointUnderPixel(scene, frame, 210, 190, 400, 400);
    ASSERT_TRUE(turned);
    const std::optional<ProbeHit> hit = ProbeNearest(scene, frame.shown, *turned);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(0.0, hit->distance, 1e-12);
    const Rotation& r = frame.view.camera.rotation;
    const OrthoBox box = ProjectionBox(frame.view);
    const Point d{(*turned)[0] - frame.view.center.x, (*turned)[1] - frame.view.center.y,
                  (*turned)[2] - frame.view.center.z};
    const double across = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
    const double up = r[3] * d[0] + r[4] * d[1] + r[5] * d[2];
    EXPECT_NEAR(210.5, (across - box.left) / (box.right - box.left) * 400, 1e-9);
    EXPECT_NEAR(190.5, (box.top - up) / (box.top - box.bottom) * 400, 1e-9);
    // the face nearest to the eye: every corner of the block other than
    // the far one lies no nearer to the eye than the point does
    EXPECT_GE(r[6] * d[0] + r[7] * d[1] + r[8] * d[2], -1e-12);
}

// The lines: the point as --probe takes it, the element and its array, the
// nearest node, and every component of every variable.
TEST(ProbeText, TellsThePointTheElementTheNodeAndEveryValue)
{
    //  3 --- 2
    //  |     |   one QUAD, f = 10 x + 1, a displacement of (0.5, 0)
    //  0 --- 1
    auto nodes = testsupport::MakeNodeAry(4, {{1, 2, "pos", {0, 0, 2, 0, 2, 1, 0, 1}},
                                              {2, 2, "disp", {0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0}},
                                              {3, 1, "f", {1, 21, 21, 1}}});
    const auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    CViewState view;
    Scene scene = AssembleScene({nodes.get(), {quad.get()}, 1, 2}, view);
    const std::optional<ProbeHit> hit = ProbeNearest(scene, Shown{}, {2.0, 0.75, 1.0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(
        "probe: drawn point 2,0.75,0, 1 from 2,0.75,1\n"
        "probe: element 1 of array 4 (QUAD), on its outer surface\n"
        "probe: nearest node 3 at 2,1, displaced by 0.5,0\n"
        "probe: pos:1 = 1.5 (node 3: 2)\n"
        "probe: pos:2 = 0.75 (node 3: 1)\n"
        "probe: disp:1 = 0.5 (node 3: 0.5)\n"
        "probe: disp:2 = 0 (node 3: 0)\n"
        "probe: f = 16 (node 3: 21)\n",
        ProbeLines(scene, *hit, ", 1 from 2,0.75,1", {4}));
    EXPECT_EQ("element 1", ProbeLabel(scene, *hit));
    // nothing drawn: nothing found
    Shown hidden;
    hidden.surface = false;
    EXPECT_FALSE(ProbeNearest(scene, hidden, {2.0, 0.75, 1.0}));
}

}  // namespace
