// The coloured surface and its colour bar drawn offscreen and read back:
// the pixels against the colour map's table.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "draw/colour_bar.h"
#include "draw/colour_map.h"
#include "model_builders.h"
#include "offscreen/offscreen_context.h"
#include "offscreen_frame.h"
#include "picture.h"
#include "scene/colouring.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

using testsupport::kBackground;
using testsupport::kEdge;
using testsupport::Picture;
using testsupport::Rgb;
using testsupport::Var;

constexpr int kSize = 400;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Rgb ToRgb(const Rgb8& c) { return {c[0], c[1], c[2]}; }

Rgb Entry(ColourMap map, int i) { return ToRgb(ColourMapTexels(map)[static_cast<std::size_t>(i)]); }

class ColourRendering : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context = COffscreenContext::Create(kSize, kSize, error);
        ASSERT_NE(nullptr, context) << error;
    }

    // Positions (id 1, two components) and a zero displacement (id 2) of
    // the nodes, and the field f (id 3) on them.
    void Build(const std::vector<double>& pos, const std::vector<double>& field,
               const std::string& type, std::uint32_t perElem,
               const std::vector<std::uint32_t>& elems)
    {
        const auto nodeNum = static_cast<std::uint32_t>(pos.size() / 2);
        nodes =
            testsupport::MakeNodeAry(nodeNum, {{1, 2, "pos", pos},
                                               {2, 2, "disp", std::vector<double>(pos.size(), 0.0)},
                                               {3, 1, "f", field}});
        elemAry = testsupport::MakeElems(type, perElem, elems);
        scene = AssembleScene({nodes.get(), {elemAry.get()}, 1, 2}, frame.view);
    }

    // The unit square as one QUAD with f given at its corners.
    void UnitQuad(const std::vector<double>& field)
    {
        Build({0, 0, 1, 0, 1, 1, 0, 1}, field, "QUAD", 4, {0, 1, 2, 3});
    }

    void Colour(const ColourRequest& request)
    {
        Colouring colouring;
        std::string error;
        ASSERT_TRUE(PrepareColouring(request, *nodes, *elemAry, colouring, error)) << error;
        ApplyColouring(scene, colouring);
    }

    Picture Redraw(const std::string& name)
    {
        return testsupport::DrawnFrame(scene, frame, *context, kSize, kSize, name);
    }

    // The model x at the centre of picture column px, through the
    // projection Reshape set.
    double ModelX(int px) const
    {
        const OrthoBox box = ProjectionBox(frame.view);
        return frame.view.center.x + box.left + (px + 0.5) * (box.right - box.left) / kSize;
    }
    // The picture row of model y.
    int Row(double y) const
    {
        const OrthoBox box = ProjectionBox(frame.view);
        const double fromTop = (box.top - (y - frame.view.center.y)) / (box.top - box.bottom);
        return static_cast<int>(std::floor(fromTop * kSize));
    }
    int Column(double x) const
    {
        const OrthoBox box = ProjectionBox(frame.view);
        const double fromLeft = (x - frame.view.center.x - box.left) / (box.right - box.left);
        return static_cast<int>(std::floor(fromLeft * kSize));
    }

    std::unique_ptr<COffscreenContext> context;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> elemAry;
    Scene scene;
    Frame frame;
};

// f = x over the unit square: along the middle row every pixel between the
// black sides is the table's entry for its x, so the map's colours come in
// order from entry 0 to entry 255, not a blend of the corners' colours.
class ColourRenderingByMap : public ColourRendering,
                             public testing::WithParamInterface<ColourMap> {};

std::string MapName(const testing::TestParamInfo<ColourMap>& info)
{
    return ColourMapName(info.param);
}

TEST_P(ColourRenderingByMap, LinearFieldShowsTheMapInOrder)
{
    const ColourMap map = GetParam();
    {
        UnitQuad({0, 1, 1, 0});
        Colour({"f", false, 0, 0, map, true});
        const Picture shot = Redraw(std::string("LinearField_") + ColourMapName(map));
        const int y = Row(0.5);
        int previous = -1;
        int first = -1;
        int matched = 0;
        for (int x = Column(0.0) + 2; x <= Column(1.0) - 2; ++x) {
            const int expected = ColourMapEntry(ModelX(x), 0.0, 1.0);
            // the texel at the pixel's centre, or its neighbour where the
            // rasteriser's interpolation rounds the other way
            int found = -1;
            for (int e = std::max(0, expected - 1); e <= std::min(255, expected + 1); ++e) {
                if (shot.At(x, y) == Entry(map, e) && (found < 0 || e == expected)) found = e;
            }
            ASSERT_GE(found, 0) << "x " << x << ": " << testsupport::Describe(shot.At(x, y))
                                << ", entry " << expected << " is "
                                << testsupport::Describe(Entry(map, expected));
            EXPECT_GE(found, previous) << x;
            previous = found;
            if (first < 0) first = found;
            ++matched;
        }
        EXPECT_LE(first, 3);
        EXPECT_GE(previous, 252);
        EXPECT_GT(matched, 150);
        // the sides stay black
        EXPECT_TRUE(shot.NearBy(Column(0.0), y, 1, kEdge));
        EXPECT_TRUE(shot.NearBy(Column(1.0), y, 1, kEdge));
    }
}

// A field with one value everywhere: one colour, the map's middle.
TEST_F(ColourRendering, ConstantFieldGivesOneColour)
{
    UnitQuad({5, 5, 5, 5});
    Colour({"f", false, 0, 0, ColourMap::Viridis, false});
    const Picture shot = Redraw("ConstantField");
    const Rgb middle = Entry(ColourMap::Viridis, 128);
    int inside = 0;
    for (int y = Row(0.95); y <= Row(0.05); ++y) {
        for (int x = Column(0.05); x <= Column(0.95); ++x) {
            ASSERT_EQ(middle, shot.At(x, y)) << x << ", " << y;
            ++inside;
        }
    }
    EXPECT_GT(inside, 10000);
}

// Two QUADs side by side; the right one has a node without a value and is
// drawn in the no-value colour, the left one from the map. The bar gets its
// no-value swatch.
//  3 --- 4 --- 5
//  |     |     |
//  0 --- 1 --- 2   f: 0, 1, NaN / 0, 1, 2
TEST_F(ColourRendering, NodeWithoutValueGivesTheNoValueColour)
{
    Build({0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1}, {0, 1, kNaN, 0, 1, 2}, "QUAD", 4,
          {0, 1, 4, 3, 1, 2, 5, 4});
    Colour({"f", false, 0, 0, ColourMap::Viridis, false});
    const Picture shot = Redraw("NodeWithoutValue");
    const Rgb none = ToRgb(NoValueColour(ColourMap::Viridis));
    const int y = Row(0.5);
    EXPECT_EQ(none, shot.At(Column(1.5), y));
    EXPECT_EQ(none, shot.At(Column(1.9), Row(0.1)));
    // the left face from the map: range 0 to 2 over the valued nodes
    EXPECT_EQ(Entry(ColourMap::Viridis, ColourMapEntry(ModelX(Column(0.5)), 0.0, 2.0)),
              shot.At(Column(0.5), y));
    ASSERT_TRUE(frame.bar);
    const PixelBox swatch = frame.bar->Swatch();
    ASSERT_GT(swatch.Width(), 0);
    EXPECT_EQ(none, shot.At((swatch.x0 + swatch.x1) / 2, kSize - 1 - (swatch.y0 + swatch.y1) / 2));
}

// --range 0.25,0.75 on f = x: the values below it take entry 0, those above
// entry 255, those between the map; the bar is labelled with the range.
TEST_F(ColourRendering, RangeClipsToTheEndColours)
{
    UnitQuad({0, 1, 1, 0});
    Colour({"f", true, 0.25, 0.75, ColourMap::Coolwarm, true});
    const Picture shot = Redraw("RangeClips");
    const int y = Row(0.5);
    int below = 0;
    int above = 0;
    for (int x = Column(0.0) + 2; x <= Column(1.0) - 2; ++x) {
        const double modelX = ModelX(x);
        if (modelX < 0.24) {
            EXPECT_EQ(Entry(ColourMap::Coolwarm, 0), shot.At(x, y)) << x;
            ++below;
        } else if (modelX > 0.76) {
            EXPECT_EQ(Entry(ColourMap::Coolwarm, 255), shot.At(x, y)) << x;
            ++above;
        } else if (modelX > 0.26 && modelX < 0.74) {
            const int expected = ColourMapEntry(modelX, 0.25, 0.75);
            const Rgb pixel = shot.At(x, y);
            EXPECT_TRUE(pixel == Entry(ColourMap::Coolwarm, expected) ||
                        pixel == Entry(ColourMap::Coolwarm, std::max(0, expected - 1)) ||
                        pixel == Entry(ColourMap::Coolwarm, std::min(255, expected + 1)))
                << x << ": " << testsupport::Describe(pixel);
        }
    }
    EXPECT_GT(below, 30);
    EXPECT_GT(above, 30);
    ASSERT_TRUE(frame.bar);
    EXPECT_EQ("0.25", frame.bar->Texts().front().text);
    EXPECT_EQ("0.75", frame.bar->Texts()[frame.bar->LabelNum() - 1].text);
}

// The bar, row by row from the bottom, shows the table's entries in order;
// its frame, ticks and every pixel of its text are black, and the pixels of
// the text boxes that no glyph covers keep the background.
TEST_P(ColourRenderingByMap, BarMatchesTheTableAndItsLabelsAreDrawn)
{
    const ColourMap map = GetParam();
    {
        UnitQuad({0, 1, 1, 0});
        Colour({"f", false, 0, 0, map, true});
        const Picture shot = Redraw(std::string("Bar_") + ColourMapName(map));
        ASSERT_TRUE(frame.bar);
        const CColourBar& bar = *frame.bar;
        const PixelBox& box = bar.Bar();
        // picture rows run from the top, the bar's from the bottom
        const auto pixel = [&](int x, int glY) { return shot.At(x, kSize - 1 - glY); };
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x : {box.x0, (box.x0 + box.x1) / 2, box.x1 - 1}) {
                ASSERT_EQ(Entry(map, bar.EntryOfRow(y)), pixel(x, y)) << "row " << y << " x " << x;
            }
        }
        EXPECT_EQ(Entry(map, 0), pixel(box.x0, box.y0));
        EXPECT_EQ(Entry(map, 255), pixel(box.x0, box.y1 - 1));

        // the ink, quad by quad
        std::vector<std::uint8_t> inked(static_cast<std::size_t>(kSize * kSize), 0);
        const std::vector<float>& ink = bar.InkQuads();
        for (std::size_t q = 0; q < ink.size(); q += 8) {
            for (int y = static_cast<int>(ink[q + 1]); y < static_cast<int>(ink[q + 5]); ++y) {
                for (int x = static_cast<int>(ink[q]); x < static_cast<int>(ink[q + 2]); ++x) {
                    ASSERT_EQ(kEdge, pixel(x, y)) << x << ", " << y;
                    inked[static_cast<std::size_t>(y * kSize + x)] = 1;
                }
            }
        }
        for (const BarText& text : bar.Texts()) {
            SCOPED_TRACE(text.text);
            int black = 0;
            for (int y = text.box.y0; y < text.box.y1; ++y) {
                for (int x = text.box.x0; x < text.box.x1; ++x) {
                    if (inked[static_cast<std::size_t>(y * kSize + x)]) {
                        ++black;
                    } else {
                        ASSERT_EQ(kBackground, pixel(x, y)) << x << ", " << y;
                    }
                }
            }
            // every character leaves some ink
            EXPECT_GE(black, 6 * static_cast<int>(text.text.size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ColourRenderingByMap,
                         testing::Values(ColourMap::Viridis, ColourMap::Coolwarm, ColourMap::Gray),
                         MapName);

// The fit leaves the bar its strip: the model, however wide, ends left of
// it with background between, and the model's picture is the same size as
// its own fit allows in the part of the window that is left.
TEST_F(ColourRendering, FitLeavesRoomForTheBar)
{
    // a wide strip, 4 x 1
    Build({0, 0, 4, 0, 4, 1, 0, 1}, {0, 1, 2, 3}, "QUAD", 4, {0, 1, 2, 3});
    Colour({"f", false, 0, 0, ColourMap::Viridis, false});
    const Picture shot = Redraw("FitLeavesRoom");
    ASSERT_TRUE(frame.bar);
    const int stripStart = kSize - frame.bar->StripWidth();
    const int right = Column(4.0);
    const int left = Column(0.0);
    EXPECT_LT(right, stripStart - 10);
    EXPECT_GT(left, 10);
    // the model takes two thirds of the part left of the strip, centred
    EXPECT_NEAR(2.0 / 3.0 * stripStart, right - left, 2.0);
    EXPECT_NEAR(stripStart / 2.0, (left + right) / 2.0, 2.0);
    const int y = Row(0.5);
    for (int x = right + 2; x < stripStart; ++x) EXPECT_EQ(kBackground, shot.At(x, y)) << x;
}

// Zoomed in until the model fills the picture, the bar's strip still shows
// the bar alone: the same pixels as when the whole model stands left of it.
TEST_F(ColourRendering, BarNeverCoversTheModel)
{
    UnitQuad({0, 1, 1, 0});
    Colour({"f", false, 0, 0, ColourMap::Viridis, false});
    const Picture whole = Redraw("BarBesideTheModel");
    frame.view.camera.ZoomBy(20.0);
    const Picture zoomed = Redraw("BarBesideTheZoomedModel");
    ASSERT_TRUE(frame.bar);
    const int stripStart = kSize - frame.bar->StripWidth();
    int differing = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = stripStart; x < kSize; ++x)
            differing += whole.At(x, y) == zoomed.At(x, y) ? 0 : 1;
    }
    EXPECT_EQ(0, differing);
    // left of the strip the model fills the picture
    EXPECT_NE(kBackground, zoomed.At(stripStart - 2, kSize / 2));
    EXPECT_NE(kBackground, zoomed.At(2, kSize / 2));
}

// Colouring off again gives the grey picture exactly, and the edges are
// drawn untextured meanwhile.
TEST_F(ColourRendering, ClearingGivesTheGreyPictureBack)
{
    UnitQuad({0, 1, 1, 0});
    const Picture grey = Redraw("GreyBefore");
    Colour({"f", false, 0, 0, ColourMap::Viridis, false});
    const Picture coloured = Redraw("ColouredBetween");
    EXPECT_NE(grey, coloured);
    ClearColouring(scene);
    const Picture again = Redraw("GreyAfter");
    EXPECT_EQ(grey, again);
    EXPECT_EQ(0.0, frame.view.barShare);
    EXPECT_FALSE(frame.bar);
}

}  // namespace
