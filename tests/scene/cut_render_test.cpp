// Clipped and sliced scenes drawn offscreen and read back, against
// pictures worked out here: the kept cells' silhouette, the section's
// outline and its colours at the exact values of a linear field, the
// surface half-transparent over the section, the probe's mark.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "box_section.h"
#include "draw/colour_map.h"
#include "grid/mesh_grid.h"
#include "model_builders.h"
#include "offscreen/offscreen_context.h"
#include "offscreen_frame.h"
#include "picture.h"
#include "scene/colouring.h"
#include "scene/cut.h"
#include "scene/probe.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::kFace;
using testsupport::Picture;
using testsupport::Rgb;
using Point = std::array<double, 3>;
using Pixel = std::array<double, 2>;

constexpr int kSize = 400;

// The field the blocks carry: linear in the position.
double Field(const Point& p) { return p[0] + 2.0 * p[1] - p[2]; }

Rgb Entry(ColourMap map, int i)
{
    const Rgb8& c = ColourMapTexels(map)[static_cast<std::size_t>(i)];
    return {c[0], c[1], c[2]};
}

// Whether two colours differ by at most tolerance on every channel.
bool Close(const Rgb& a, const Rgb& b, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
}

// The convex hull's signed distance test, in pixels: how far inside the
// convex polygon (counter-clockwise) a point lies; negative outside.
double Inside(const std::vector<Pixel>& hull, const Pixel& p)
{
    double inside = 1e300;
    for (std::size_t k = 0; k < hull.size(); ++k) {
        const Pixel& a = hull[k];
        const Pixel& b = hull[(k + 1) % hull.size()];
        const double ex = b[0] - a[0];
        const double ey = b[1] - a[1];
        const double length = std::hypot(ex, ey);
        inside = std::min(inside, (ex * (p[1] - a[1]) - ey * (p[0] - a[0])) / length);
    }
    return inside;
}

// The convex hull of points, counter-clockwise (Andrew's monotone chain).
std::vector<Pixel> Hull(std::vector<Pixel> points)
{
    std::sort(points.begin(), points.end());
    const auto turn = [](const Pixel& o, const Pixel& a, const Pixel& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<Pixel> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

class CutRendering : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context = COffscreenContext::Create(kSize, kSize, error);
        ASSERT_NE(nullptr, context) << error;
    }

    // A grid of unit cells at rest carrying the field (id 3), its scene
    // fitted from view.
    void Build(ElemType type, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz,
               StandardView view)
    {
        mesh = grid::MakeGrid(type, nx, ny, nz);
        std::vector<double> field(mesh.nodeNum);
        for (std::uint32_t n = 0; n < mesh.nodeNum; ++n) {
            field[n] = Field(
                {mesh.positions[3 * n], mesh.positions[3 * n + 1], mesh.positions[3 * n + 2]});
        }
        nodes = testsupport::MakeNodeAry(mesh.nodeNum,
                                         {{1, 3, "pos", mesh.positions},
                                          {2, 3, "disp",
                                           std::vector<double>(mesh.positions.size(), 0.0)},
                                          {3, 1, "f", field}});
        elems = grid::MakeElemAry(mesh);
        frame.view.camera = MakeCamera({view, 0, 0, 1});
        scene = AssembleScene({nodes.get(), {elems.get()}, 1, 2}, frame.view);
    }

    void Colour()
    {
        Colouring colouring;
        std::string error;
        ASSERT_TRUE(
            PrepareColouring({"f", false, 0, 0, map, true}, *nodes, *elems, colouring, error))
            << error;
        ApplyColouring(scene, colouring);
    }

    Picture Redraw(const std::string& name)
    {
        return testsupport::DrawnFrame(scene, frame, *context, kSize, kSize, name);
    }

    // Where a model point lands, in picture pixels from the top left.
    Pixel PixelOf(const Point& p) const
    {
        const std::array<double, 2> at = WindowPoint(frame.view, p, kSize, kSize);
        return {at[0], kSize - at[1]};
    }

    // The point of plane that pixel (x, y)'s centre shows.
    Point OnPlane(const Plane& plane, int x, int y) const
    {
        const OrthoBox box = ProjectionBox(frame.view);
        const Rotation& r = frame.view.camera.rotation;
        const double across = box.left + (x + 0.5) * (box.right - box.left) / kSize;
        const double up = box.top - (y + 0.5) * (box.top - box.bottom) / kSize;
        const Point p0{frame.view.center.x + r[0] * across + r[3] * up,
                       frame.view.center.y + r[1] * across + r[4] * up,
                       frame.view.center.z + r[2] * across + r[5] * up};
        const Point eye{r[6], r[7], r[8]};
        const double s =
            -plane.Distance(p0) /
            (plane.normal[0] * eye[0] + plane.normal[1] * eye[1] + plane.normal[2] * eye[2]);
        return {p0[0] + s * eye[0], p0[1] + s * eye[1], p0[2] + s * eye[2]};
    }

    int EntryOf(double value) const
    {
        return ColourMapEntry(value, scene.bar->min, scene.bar->max);
    }

    ColourMap map = ColourMap::Viridis;
    grid::StructuredMesh mesh;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> elems;
    Scene scene;
    Frame frame;
    std::unique_ptr<COffscreenContext> context;
};

Plane MakeTestPlane(const Point& normal, double offset)
{
    Plane plane;
    EXPECT_TRUE(MakePlane(normal, offset, plane));
    return plane;
}

// The kept cells of a 4 x 3 x 2 block, seen from iso: the picture's
// silhouette is their box's, whichever side is kept, and the fit stays the
// whole block's.
TEST_F(CutRendering, ClipShowsTheKeptCellsSilhouette)
{
    for (const KeptSide keep : {KeptSide::Negative, KeptSide::Positive}) {
        SCOPED_TRACE(keep == KeptSide::Negative ? "negative" : "positive");
        Build(ElemType::HEX, 4, 3, 2, StandardView::Iso);
        const CViewState fitted = frame.view;
        // centroids at x = 0.5, 1.5 stay below x = 2.2, those at 2.5, 3.5 above
        ApplyCut(scene, {Clip{MakeTestPlane({1, 0, 0}, 2.2), keep}, std::nullopt, false});
        const Picture shot = Redraw(std::string("ClipSilhouette_") +
                                    (keep == KeptSide::Negative ? "below" : "above"));
        EXPECT_EQ(fitted.center.x, frame.view.center.x);
        EXPECT_EQ(fitted.halfHeight, frame.view.halfHeight);
        const double x0 = keep == KeptSide::Negative ? 0.0 : 2.0;
        std::vector<Pixel> corners;
        for (int c = 0; c < 8; ++c) {
            corners.push_back(
                PixelOf({x0 + (c & 1 ? 2.0 : 0.0), c & 2 ? 3.0 : 0.0, c & 4 ? 2.0 : 0.0}));
        }
        const std::vector<Pixel> hull = Hull(corners);
        long inside = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double at = Inside(hull, {x + 0.5, y + 0.5});
                if (at > 1.5) {
                    ASSERT_FALSE(shot.Is(x, y, kBackground)) << x << ", " << y;
                    ++inside;
                } else if (at < -1.5) {
                    ASSERT_TRUE(shot.Is(x, y, kBackground)) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(inside, 5000);
    }
}

// The section of a 3 x 3 x 3 block by x + y + z = 4, seen along its
// normal with the section alone: inside its outline every pixel has the
// map's colour of the field's exact value at the pixel's point of the
// plane, the outline is black, beyond it the background.
class SliceRendering : public CutRendering, public testing::WithParamInterface<ElemType> {};

TEST_P(SliceRendering, SectionHasTheFieldsColoursInsideItsOutline)
{
    Build(GetParam(), 3, 3, 3, StandardView::Iso);
    Colour();
    const Plane plane = MakeTestPlane({1, 1, 1}, 4.0);
    ApplyCut(scene, {std::nullopt, plane, true});
    const Picture shot = Redraw(std::string("SliceColours_") + ElemTypeName(GetParam()));

    std::vector<Pixel> outline;
    for (const Point& p : testsupport::BoxSection(plane, {0, 0, 0}, {3, 3, 3}))
        outline.push_back(PixelOf(p));
    const std::vector<Pixel> hull = Hull(outline);
    ASSERT_EQ(6u, hull.size());
    long checked = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize - frame.bar->StripWidth(); ++x) {
            const double at = Inside(hull, {x + 0.5, y + 0.5});
            if (at < -1.5) {
                ASSERT_TRUE(shot.Is(x, y, kBackground)) << x << ", " << y;
            } else if (at > 1.5) {
                const int expected = EntryOf(Field(OnPlane(plane, x, y)));
                const Rgb pixel = shot.At(x, y);
                bool found = false;
                for (int e = std::max(0, expected - 1); e <= std::min(255, expected + 1); ++e) {
                    found = found || pixel == Entry(map, e);
                }
                ASSERT_TRUE(found) << x << ", " << y << ": " << testsupport::Describe(pixel)
                                   << ", entry " << expected;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
    // the outline in black along every side of the hexagon
    for (std::size_t k = 0; k < hull.size(); ++k) {
        const Pixel& a = hull[k];
        const Pixel& b = hull[(k + 1) % hull.size()];
        for (const double t : {0.25, 0.5, 0.75}) {
            const int x = static_cast<int>(a[0] + t * (b[0] - a[0]));
            const int y = static_cast<int>(a[1] + t * (b[1] - a[1]));
            EXPECT_TRUE(shot.NearBy(x, y, 1, kEdge)) << "side " << k << " at " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SliceRendering, testing::Values(ElemType::HEX, ElemType::TET),
                         [](const testing::TestParamInfo<ElemType>& type) {
                             return std::string(ElemTypeName(type.param));
                         });

// Seen from +x through the block's front face, the section at x = 1.5
// shows through the surface, each of the two at half its colour; the back
// faces behind the section are hidden by it.
TEST_F(CutRendering, SurfaceIsHalfTransparentOverTheSection)
{
    Build(ElemType::HEX, 3, 2, 2, StandardView::PlusX);
    Colour();
    const Plane plane = MakeTestPlane({1, 0, 0}, 1.5);
    ApplyCut(scene, {std::nullopt, plane, false});
    const Picture shot = Redraw("Glass");
    long checked = 0;
    // cell centres, clear of the edges at whole y and z
    for (const double y : {0.5, 1.5}) {
        for (const double z : {0.5, 1.5}) {
            const Pixel p = PixelOf({3, y, z});
            const int px = static_cast<int>(p[0]);
            const int py = static_cast<int>(p[1]);
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    const Point section = OnPlane(plane, px + dx, py + dy);
                    const Point front{3.0, section[1], section[2]};
                    const Rgb s = Entry(map, EntryOf(Field(section)));
                    const Rgb f = Entry(map, EntryOf(Field(front)));
                    const Rgb expected{(s[0] + f[0]) / 2, (s[1] + f[1]) / 2, (s[2] + f[2]) / 2};
                    EXPECT_TRUE(Close(expected, shot.At(px + dx, py + dy), 3))
                        << px + dx << ", " << py + dy << ": "
                        << testsupport::Describe(shot.At(px + dx, py + dy)) << " for "
                        << testsupport::Describe(expected);
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(4 * 49, checked);
}

// Coloured flat by an element variable (a mesh's element data), the cut
// shows the elements' own values: seen from +x, the clip's cut face at
// x = 2 is the kept cell 1's colour, the section at x = 2.5 (drawn alone)
// cell 2's, whatever the nodes hold.
TEST_F(CutRendering, FlatColouringColoursTheCutByItsElements)
{
    Build(ElemType::HEX, 3, 1, 1, StandardView::PlusX);
    Colouring colouring;
    colouring.scalar.label = "pressure";
    colouring.perElement = true;
    colouring.values = {10.0, 20.0, 30.0};
    colouring.min = 0.0;
    colouring.max = 40.0;
    colouring.map = map;
    scene.source.viewArray = elems.get();
    ApplyColouring(scene, colouring);
    const auto middle = [&](const Picture& shot) {
        const Pixel p = PixelOf({3, 0.5, 0.5});
        return shot.At(static_cast<int>(p[0]), static_cast<int>(p[1]));
    };
    ApplyCut(scene, {Clip{MakeTestPlane({1, 0, 0}, 2.2), KeptSide::Negative}, std::nullopt, false},
             frame.shown);
    EXPECT_EQ(Entry(map, ColourMapEntry(20.0, 0.0, 40.0)), middle(Redraw("FlatClip")));
    ApplyCut(scene, {std::nullopt, MakeTestPlane({1, 0, 0}, 2.5), true}, frame.shown);
    EXPECT_EQ(Entry(map, ColourMapEntry(30.0, 0.0, 40.0)), middle(Redraw("FlatSlice")));
    // and grey again without the colouring
    ClearColouring(scene);
    EXPECT_EQ(kFace, middle(Redraw("GreySlice")));
}

// The probe's mark: a black cross centred on the probed point's pixel, its
// label on a white box to the upper right.
TEST_F(CutRendering, ProbeMarksItsPointWithACross)
{
    Build(ElemType::HEX, 2, 2, 1, StandardView::PlusZ);
    Reshape(scene, frame, kSize, kSize);
    const std::string lines = ProbeAndMark(scene, frame, {0.71, 1.31, 5.0}, {1});
    ASSERT_TRUE(frame.probe) << lines;
    EXPECT_EQ("element 3", frame.probe->label);
    const Picture shot = Redraw("ProbeMark");
    const auto at = testsupport::ToPixel(0.71, 1.31, frame.view.center.x, frame.view.center.y,
                                         frame.view.halfHeight, kSize, kSize);
    const int x = at[0];
    const int y = at[1];
    for (int d = -4; d <= 4; ++d) {
        EXPECT_TRUE(shot.Is(x + d, y, kEdge)) << d;
        EXPECT_TRUE(shot.Is(x, y + d, kEdge)) << d;
    }
    // the rim, and the face beyond the arms
    EXPECT_TRUE(shot.Is(x - 5, y, {255, 255, 255}));
    EXPECT_TRUE(shot.Is(x + 2, y + 2, kFace));
    // the label: a white box with black text, up and to the right
    long white = 0;
    long black = 0;
    for (int dy = -14; dy < 0; ++dy) {
        for (int dx = 7; dx < 7 + 9 * 8 + 2; ++dx) {
            white += shot.Is(x + dx, y + dy, {255, 255, 255}) ? 1 : 0;
            black += shot.Is(x + dx, y + dy, kEdge) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 300);
    EXPECT_GT(black, 100);
}

}  // namespace
