// The colour path without a context: the maps, the number of each node, the
// range over the shown nodes, the face drawer's texture coordinates and
// face order, and the colour bar's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "draw/colour_bar.h"
#include "draw/colour_map.h"
#include "draw/drawer_face.h"
#include "draw/node_scalar.h"
#include "model_builders.h"

namespace {

using testsupport::MakeElems;
using testsupport::MakeNodeAry;
using testsupport::Var;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// CIE L* of an 8-bit sRGB colour, computed here from the standard's
// formulas (not from the generator of the tables).
double Lightness(const Rgb8& rgb)
{
    const auto linear = [](int level) {
        const double c = level / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

const ColourMap kMaps[] = {ColourMap::Viridis, ColourMap::Coolwarm, ColourMap::Gray};

TEST(ColourMaps, EndsAndMiddlesAreThePublishedColours)
{
    const auto& viridis = ColourMapTexels(ColourMap::Viridis);
    EXPECT_EQ((Rgb8{68, 1, 84}), viridis[0]);
    EXPECT_EQ((Rgb8{33, 145, 140}), viridis[128]);
    EXPECT_EQ((Rgb8{253, 231, 37}), viridis[255]);
    // Moreland's cool to warm: his end points and the light grey between
    const auto& coolwarm = ColourMapTexels(ColourMap::Coolwarm);
    EXPECT_EQ((Rgb8{59, 76, 192}), coolwarm[0]);
    EXPECT_EQ((Rgb8{180, 4, 38}), coolwarm[255]);
    for (int i : {127, 128}) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(221, coolwarm[i][c], 1) << i;
    }
    const auto& gray = ColourMapTexels(ColourMap::Gray);
    for (int i = 0; i < kColourMapSize; ++i)
        EXPECT_EQ((Rgb8{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}), gray[i]);
}

// What makes the maps read right: viridis and gray grow lighter all the
// way, coolwarm grows lighter to its middle and darker after it, about as
// much on both sides. In 8-bit entries a step may lose a few hundredths of
// L* to rounding, never more, and eight steps always gain; a wrong row of
// a table breaks that.
TEST(ColourMaps, LightnessRunsAsThePerceptualMapsPromise)
{
    const auto rising = [](const std::array<Rgb8, kColourMapSize>& texels, int from, int to) {
        for (int i = from + 1; i <= to; ++i) {
            EXPECT_GT(Lightness(texels[i]), Lightness(texels[i - 1]) - 0.1) << i;
            if (i - 8 >= from) {
                EXPECT_GT(Lightness(texels[i]), Lightness(texels[i - 8]) + 0.1) << i;
            }
        }
    };
    rising(ColourMapTexels(ColourMap::Viridis), 0, 255);
    rising(ColourMapTexels(ColourMap::Gray), 0, 255);
    const auto& coolwarm = ColourMapTexels(ColourMap::Coolwarm);
    rising(coolwarm, 0, 127);
    std::array<Rgb8, kColourMapSize> reversed = coolwarm;
    std::reverse(reversed.begin(), reversed.end());
    rising(reversed, 0, 127);
    EXPECT_NEAR(Lightness(coolwarm[0]), Lightness(coolwarm[255]), 2.0);
}

TEST(ColourMaps, NoValueColourIsNoColourOfTheMap)
{
    for (ColourMap map : kMaps) {
        SCOPED_TRACE(ColourMapName(map));
        const Rgb8 none = NoValueColour(map);
        int nearest = 3 * 255;
        for (const Rgb8& entry : ColourMapTexels(map)) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) distance += std::abs(entry[c] - none[c]);
            nearest = std::min(nearest, distance);
        }
        EXPECT_GT(nearest, 120);
    }
}

TEST(ColourMaps, NamesReadBack)
{
    for (ColourMap map : kMaps) {
        ColourMap read = ColourMap::Gray;
        ASSERT_TRUE(ParseColourMap(ColourMapName(map), read));
        EXPECT_EQ(map, read);
    }
    ColourMap unchanged = ColourMap::Coolwarm;
    for (const char* bad : {"", "Viridis", "grey", "jet", "viridis "}) {
        EXPECT_FALSE(ParseColourMap(bad, unchanged)) << bad;
    }
    EXPECT_EQ(ColourMap::Coolwarm, unchanged);
}

TEST(ColourMaps, EntryOfAValue)
{
    EXPECT_EQ(0, ColourMapEntry(0.0, 0.0, 1.0));
    EXPECT_EQ(0, ColourMapEntry(0.9 / 256, 0.0, 1.0));
    EXPECT_EQ(1, ColourMapEntry(1.1 / 256, 0.0, 1.0));
    EXPECT_EQ(128, ColourMapEntry(0.5, 0.0, 1.0));
    EXPECT_EQ(255, ColourMapEntry(1.0, 0.0, 1.0));
    // beyond the range: the nearer end
    EXPECT_EQ(0, ColourMapEntry(-5.0, 0.0, 1.0));
    EXPECT_EQ(255, ColourMapEntry(7.0, 0.0, 1.0));
    // a range across most of the doubles still has its middle
    EXPECT_EQ(128, ColourMapEntry(0.0, -1e308, 1e308));
}

// --- the number of each node --------------------------------------------

// Four nodes: a scalar, a vector, a name with a colon of its own and a
// second variable of the same name as the first.
std::unique_ptr<field::CNodeAry> Variables()
{
    return MakeNodeAry(4, {{1, 3, "position", std::vector<double>(12, 0.0)},
                           {2, 1, "temperature", {1, 2, 3, 4}},
                           {3, 3, "displacement", {3, 4, 0, 0, 0, 0, 1e200, 1e200, 0, 1, kNaN, 0}},
                           {4, 2, "a:1", {5, 6, 7, 8, 9, 10, 11, 12}},
                           {5, 1, "temperature", {9, 9, 9, 9}}});
}

struct ChoiceCase {
    std::string name;
    std::string text;
    bool chosen;
    std::uint32_t varId;
    std::uint32_t component;
    std::string labelOrError;
};

void PrintTo(const ChoiceCase& row, std::ostream* os) { *os << row.name; }

const ChoiceCase kChoiceCases[] = {
    {"Scalar", "temperature", true, 2, 0, "temperature"},
    {"VectorMagnitude", "displacement", true, 3, 0, "|displacement|"},
    {"VectorComponent", "displacement:2", true, 3, 2, "displacement:2"},
    {"LastComponent", "displacement:3", true, 3, 3, "displacement:3"},
    {"ScalarComponentOne", "temperature:1", true, 2, 1, "temperature:1"},
    {"WholeNameWinsOverComponent", "a:1", true, 4, 0, "|a:1|"},
    {"ComponentOfNameWithColon", "a:1:2", true, 4, 2, "a:1:2"},
    {"Unknown", "stress", false, 0, 0,
     "no node variable 'stress'; the model has position (3 components), temperature (1 "
     "component), displacement (3 components), a:1 (2 components), temperature (1 component)"},
    {"UnknownWithComponent", "stress:1", false, 0, 0, "no node variable 'stress:1'"},
    {"Empty", "", false, 0, 0, "no node variable ''"},
    {"ComponentZero", "displacement:0", false, 0, 0,
     "bad component '0' in 'displacement:0': node variable 'displacement' has 3 components (1 to "
     "3)"},
    {"ComponentBeyond", "displacement:4", false, 0, 0, "bad component '4'"},
    {"ComponentOfScalar", "temperature:2", false, 0, 0,
     "node variable 'temperature' has 1 component (1 to 1)"},
    {"ComponentNotANumber", "displacement:x", false, 0, 0, "bad component 'x'"},
    {"ComponentMissing", "displacement:", false, 0, 0, "bad component ''"},
    {"ComponentWithSign", "displacement:+1", false, 0, 0, "bad component '+1'"},
    {"ComponentTooLarge", "displacement:99999999999", false, 0, 0, "bad component '99999999999'"},
};

class NodeScalarChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(NodeScalarChoice, NameAndComponent)
{
    const ChoiceCase& row = GetParam();
    auto nodes = Variables();
    NodeScalar scalar;
    std::string error;
    ASSERT_EQ(row.chosen, ChooseNodeScalar(*nodes, row.text, scalar, error)) << error;
    if (row.chosen) {
        EXPECT_EQ(row.varId, scalar.varId);
        EXPECT_EQ(row.component, scalar.component);
        EXPECT_EQ(row.labelOrError, scalar.label);
    } else {
        EXPECT_NE(std::string::npos, error.find(row.labelOrError)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeScalarChoice, testing::ValuesIn(kChoiceCases),
                         testsupport::CaseName{});

TEST(NodeScalarValues, ValueMagnitudeOrComponent)
{
    auto nodes = Variables();
    const auto values = [&](std::uint32_t id, std::uint32_t component) {
        return NodeScalarValues(*nodes, NodeScalar{id, component, ""});
    };
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), values(2, 0));
    EXPECT_EQ((std::vector<double>{9, 9, 9, 9}), values(5, 0));
    const std::vector<double> magnitude = values(3, 0);
    ASSERT_EQ(4u, magnitude.size());
    EXPECT_EQ(5.0, magnitude[0]);
    EXPECT_EQ(0.0, magnitude[1]);
    // no overflow on the way: 1e200 * sqrt(2)
    EXPECT_DOUBLE_EQ(1e200 * std::sqrt(2.0), magnitude[2]);
    EXPECT_TRUE(std::isnan(magnitude[3]));
    const std::vector<double> second = values(3, 2);
    ASSERT_EQ(4u, second.size());
    EXPECT_EQ(4.0, second[0]);
    EXPECT_EQ(1e200, second[2]);
    EXPECT_TRUE(std::isnan(second[3]));
    EXPECT_EQ((std::vector<double>{6, 8, 10, 12}), values(4, 2));
}

TEST(NodeScalarValues, InfiniteComponentGivesAnInfiniteMagnitude)
{
    auto nodes = MakeNodeAry(2, {{1, 2, "v", {kInf, kNaN, -kInf, 1}}});
    const std::vector<double> values = NodeScalarValues(*nodes, NodeScalar{1, 0, ""});
    EXPECT_EQ(kInf, values[0]);  // the first component that is not finite decides
    EXPECT_EQ(kInf, values[1]);
}

// The range is taken over the nodes the elements use, finite values only.
TEST(UsedNodeRange, OnlyTheShownNodesCount)
{
    //  3 --- 2      node 4 and node 5 belong to no element
    //  |     |
    //  0 --- 1
    auto quad = MakeElems("QUAD", 4, {0, 1, 2, 3});
    ScalarRange range = UsedNodeRange({2, -1, kNaN, 5, -100, 100}, *quad);
    EXPECT_TRUE(range.hasValues);
    EXPECT_EQ(-1.0, range.min);
    EXPECT_EQ(5.0, range.max);
    EXPECT_EQ(4u, range.usedNodes);
    EXPECT_EQ(1u, range.noValueNodes);

    range = UsedNodeRange({kNaN, kInf, -kInf, kNaN}, *quad);
    EXPECT_FALSE(range.hasValues);
    EXPECT_EQ(4u, range.noValueNodes);

    // a node number beyond the values is passed over
    auto beyond = MakeElems("TRI", 3, {0, 1, 7});
    range = UsedNodeRange({3, 4}, *beyond);
    EXPECT_EQ(2u, range.usedNodes);
    EXPECT_EQ(3.0, range.min);
    EXPECT_EQ(4.0, range.max);
}

// --- the face drawer, coloured ------------------------------------------

//  6 --- 7 --- 8
//  |  2  |  3  |
//  3 --- 4 --- 5
//  |  0  |  1  |
//  0 --- 1 --- 2
class ColouredFaces : public testing::Test {
protected:
    ColouredFaces()
        : nodes(testsupport::MakePosDisp(2, {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1, 0, 2, 1, 2, 2, 2},
                                         2, std::vector<double>(18, 0.0))),
          quads(MakeElems("QUAD", 4, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7})),
          drawer(1, 2, *nodes, *quads)
    {
    }

    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> quads;
    CDrawerFace drawer;
};

TEST_F(ColouredFaces, TextureCoordinateOfEveryVertex)
{
    EXPECT_FALSE(drawer.IsColoured());
    drawer.SetColouring({0, 1, 2, 3, 4, 5, 6, 7, 8}, 2.0, 6.0, ColourMap::Coolwarm);
    EXPECT_TRUE(drawer.IsColoured());
    EXPECT_EQ(ColourMap::Coolwarm, drawer.Map());
    const std::vector<float> expected = {-0.5f, -0.25f, 0.0f,  0.25f, 0.5f,
                                         0.75f, 1.0f,   1.25f, 1.5f};
    ASSERT_EQ(expected.size(), drawer.TexCoords().size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i], drawer.TexCoords()[i], 1e-5) << i;
        // a value on the boundary of two entries lies within the upper one,
        // whatever way the rasteriser rounds
        if (i >= 2 && i <= 6) {
            EXPECT_GT(drawer.TexCoords()[i] * kColourMapSize, expected[i] * kColourMapSize + 1e-4)
                << i;
        }
    }
    // every face has values: the faces as they are
    EXPECT_EQ(4u, drawer.ValuedFaceNum());
    EXPECT_EQ(drawer.Indices(), drawer.ColouredFaces());
}

TEST_F(ColouredFaces, FacesWithoutValueComeLastInTheirOrder)
{
    const std::vector<std::uint32_t> faces = drawer.Indices();
    // node 5 touches faces 1 and 3
    drawer.SetColouring({0, 1, 2, 3, 4, kNaN, 6, 7, 8}, 0.0, 8.0, ColourMap::Viridis);
    EXPECT_EQ(2u, drawer.ValuedFaceNum());
    std::vector<std::uint32_t> expected;
    for (int f : {0, 2, 1, 3})
        expected.insert(expected.end(), faces.begin() + 4 * f, faces.begin() + 4 * f + 4);
    EXPECT_EQ(expected, drawer.ColouredFaces());
    EXPECT_EQ(faces, drawer.Indices());  // the face list itself stays

    drawer.SetColouring(std::vector<double>(9, kInf), 0.0, 8.0, ColourMap::Viridis);
    EXPECT_EQ(0u, drawer.ValuedFaceNum());
    EXPECT_EQ(faces, drawer.ColouredFaces());

    drawer.ClearColouring();
    EXPECT_FALSE(drawer.IsColoured());
    EXPECT_TRUE(drawer.TexCoords().empty());
    EXPECT_EQ(faces, drawer.Indices());
}

TEST_F(ColouredFaces, FarBeyondTheRangeIsHeld)
{
    drawer.SetColouring({-1e300, 1e300, 0.5, 0, 0, 0, 0, 0, 0}, 0.0, 1.0, ColourMap::Gray);
    EXPECT_EQ(-1e4f, drawer.TexCoords()[0]);
    EXPECT_EQ(1.0f + 1e4f, drawer.TexCoords()[1]);
    EXPECT_NEAR(0.5f, drawer.TexCoords()[2], 1e-5);
    // a range as wide as the doubles
    drawer.SetColouring({0, 1e308, -1e308, 0, 0, 0, 0, 0, 0}, -1.5e308, 1.5e308, ColourMap::Gray);
    EXPECT_NEAR(0.5f, drawer.TexCoords()[0], 1e-5);
    EXPECT_TRUE(std::isfinite(drawer.TexCoords()[1]));
}

// The lighter copy of the view's drags keeps the colouring: each corner of
// each face has the texture coordinate it had, the faces without a value
// still come last.
TEST_F(ColouredFaces, CompactCopyKeepsTheColouring)
{
    drawer.SetColouring({0, 1, 2, 3, 4, kNaN, 6, 7, 8}, 0.0, 8.0, ColourMap::Coolwarm);
    const std::unique_ptr<CDrawerFace> copy = drawer.CompactCopy();
    ASSERT_TRUE(copy->IsColoured());
    EXPECT_EQ(ColourMap::Coolwarm, copy->Map());
    EXPECT_EQ(drawer.ValuedFaceNum(), copy->ValuedFaceNum());
    const std::vector<std::uint32_t>& faces = drawer.ColouredFaces();
    const std::vector<std::uint32_t>& copied = copy->ColouredFaces();
    ASSERT_EQ(faces.size(), copied.size());
    ASSERT_EQ(copy->Vertices().vertexCount, copy->TexCoords().size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(drawer.TexCoords()[faces[k]], copy->TexCoords()[copied[k]]) << k;
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(drawer.Vertices().coords[2 * faces[k] + c],
                      copy->Vertices().coords[2 * copied[k] + c]);
        }
    }
    drawer.ClearColouring();
    EXPECT_FALSE(drawer.CompactCopy()->IsColoured());
}

// --- the colour bar's layout --------------------------------------------

// The texts of BarLabels on a bar of barHeight pixels with 8-pixel text.
std::string LabelTexts(double min, double max, int barHeight = 266)
{
    return JoinedLabels(BarLabels(min, max, barHeight, 8));
}

struct LabelCase {
    std::string name;
    double min;
    double max;
    int barHeight;
    std::string texts;
};

void PrintTo(const LabelCase& row, std::ostream* os) { *os << row.name; }

// The ends, then round steps of 1, 2 or 5 times a power of ten between
// them, as many as stand apart, five at the most.
const LabelCase kLabelCases[] = {
    {"Hundreds", 0, 200, 266, "0, 50, 100, 150, 200"},
    {"Halves", 0, 2.5, 266, "0, 0.5, 1, 1.5, 2, 2.5"},
    {"AboutZero", -1, 1, 266, "-1, -0.5, 0, 0.5, 1"},
    {"NarrowFarFromZero", 1000, 1001, 266, "1000, 1000.2, 1000.4, 1000.6, 1000.8, 1001"},
    {"Tiny", 1e-9, 2e-9, 266, "1e-09, 1.2e-09, 1.4e-09, 1.6e-09, 1.8e-09, 2e-09"},
    {"EndsNotRound", 0.3, 10.2, 266, "0.3, 2, 4, 6, 8, 10.2"},
    {"EndsDownToTheStep", 1.2345, 1.2355, 266,
     "1.2345, 1.2346, 1.2348, 1.235, 1.2352, 1.2354, 1.2355"},
    {"FewerOnAShortBar", 0, 10, 40, "0, 5, 10"},
    {"NoneBetweenOnATinyBar", 0, 1, 20, "0, 1"},
    {"NegativeZeroEnd", -0.0, 1, 266, "0, 0.2, 0.4, 0.6, 0.8, 1"},
    {"ZeroFromAlmostZero", -1e-17, 1, 266, "-1e-17, 0.2, 0.4, 0.6, 0.8, 1"},
    {"EndsToldApart", 1000, 1000.001, 20, "1000, 1000.001"},
    {"WholeRangeOfDoubles", -1e308, 1e308, 266, "-1e+308, -5e+307, 0, 5e+307, 1e+308"},
};

class BarLabelsCase : public testing::TestWithParam<LabelCase> {};

TEST_P(BarLabelsCase, EndsAndRoundValuesBetween)
{
    const LabelCase& row = GetParam();
    EXPECT_EQ(row.texts, LabelTexts(row.min, row.max, row.barHeight));
}

INSTANTIATE_TEST_SUITE_P(Cases, BarLabelsCase, testing::ValuesIn(kLabelCases),
                         testsupport::CaseName{});

// Every label stands at its value's place, from the bottom up, and never
// reads "-0".
TEST(BarLabels, StandWhereTheirValuesAre)
{
    for (const auto& [min, max] : {std::pair{-3.0, 1e-7}, std::pair{-1.5e9, 2e9},
                                   std::pair{20.0, 80.0}, std::pair{-7.0, -2.0}}) {
        const std::vector<BarLabel> labels = BarLabels(min, max, 500, 16);
        SCOPED_TRACE(JoinedLabels(labels));
        ASSERT_GE(labels.size(), 3u);
        EXPECT_EQ(0.0, labels.front().at);
        EXPECT_EQ(1.0, labels.back().at);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            EXPECT_NE("-0", labels[k].text);
            const double value = std::stod(labels[k].text);
            if (k > 0 && k + 1 < labels.size()) {
                EXPECT_NEAR((value - min) / (max - min), labels[k].at, 1e-12);
            }
            if (k > 0) {
                EXPECT_GE(labels[k].at - labels[k - 1].at, 1.5 * 16 / 500);
            }
        }
        EXPECT_LE(labels.size(), 7u);
    }
}

// Text grows in whole steps so that a digit (7 pixels of the font) stands
// at least an eightieth of the picture's height, and never below today's
// one step per 600 pixels.
TEST(ColourBarScale, AnEightiethOfTheHeightInWholeSteps)
{
    for (const auto& [width, height] :
         {std::pair{400, 400}, std::pair{800, 600}, std::pair{1920, 1080}, std::pair{1000, 300},
          std::pair{4000, 3000}, std::pair{300, 2000}}) {
        const int scale = ColourBarScale(width, height);
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        EXPECT_GE(7 * scale * 80, height);
        EXPECT_GE(scale, std::max(1, std::min(width, height) / 600));
        // no larger than either rule asks
        EXPECT_TRUE(scale == 1 || scale == std::min(width, height) / 600 ||
                    7 * (scale - 1) * 80 < height);
    }
    EXPECT_EQ(1, ColourBarScale(400, 400));
    EXPECT_EQ(2, ColourBarScale(1920, 1080));
}

bool Inside(const PixelBox& inner, const PixelBox& outer)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

bool Overlap(const PixelBox& a, const PixelBox& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

struct BarCase {
    std::string name;
    ColourBarSpec spec;
    int width;
    int height;
};

void PrintTo(const BarCase& row, std::ostream* os) { *os << row.name; }

const BarCase kBarCases[] = {
    {"Square", {"|displacement|", 0, 2.5, ColourMap::Viridis, false}, 400, 400},
    {"WithNoValue", {"t", -3, 1e-7, ColourMap::Coolwarm, true}, 400, 400},
    {"LongTitleIsCut", {std::string(200, 'x'), 0, 1, ColourMap::Gray, false}, 400, 400},
    {"Wide", {"stress:2", -1.5e9, 2e9, ColourMap::Viridis, true}, 1000, 300},
    {"LargeScaled", {"temperature", 20, 80, ColourMap::Viridis, false}, 1800, 1400},
};

class ColourBarLayout : public testing::TestWithParam<BarCase> {};

// Everything lies in the strip at the right side, inside the window, and
// no two pieces of text overlap each other or the bar.
TEST_P(ColourBarLayout, EverythingInTheStripApart)
{
    const BarCase& row = GetParam();
    const CColourBar bar(row.spec, row.width, row.height);
    ASSERT_TRUE(bar.Shown());
    const PixelBox strip{row.width - bar.StripWidth(), 0, row.width, row.height};
    EXPECT_LE(bar.StripWidth(), row.width * 2 / 5);
    EXPECT_TRUE(Inside(bar.Bar(), strip));
    EXPECT_GE(bar.Bar().Height(), row.height / 2);
    const std::size_t labelNum = bar.LabelNum();
    ASSERT_EQ(labelNum + (row.spec.noValue ? 2u : 1u), bar.Texts().size());
    const std::vector<BarLabel> labels =
        BarLabels(row.spec.min, row.spec.max, bar.Bar().Height(), 8 * bar.Scale());
    ASSERT_EQ(labels.size(), labelNum);
    EXPECT_GE(labelNum, 3u);
    EXPECT_EQ(ColourBarScale(row.width, row.height), bar.Scale());
    for (std::size_t k = 0; k < bar.Texts().size(); ++k) {
        const BarText& text = bar.Texts()[k];
        SCOPED_TRACE(text.text);
        if (k < labelNum) {
            EXPECT_EQ(labels[k].text, text.text);
        }
        EXPECT_TRUE(Inside(text.box, strip));
        EXPECT_FALSE(Overlap(text.box, bar.Bar()));
        for (std::size_t j = 0; j < k; ++j) EXPECT_FALSE(Overlap(text.box, bar.Texts()[j].box));
    }
    // the labels run up the bar, the title stands above it
    for (std::size_t k = 1; k < labelNum; ++k) {
        EXPECT_GT(bar.Texts()[k].box.y0, bar.Texts()[k - 1].box.y0);
    }
    EXPECT_GE(bar.Title().box.y0, bar.Bar().y1);
    EXPECT_EQ(bar.Title().text.size() * 8 * bar.Scale(),
              static_cast<std::size_t>(bar.Title().box.Width()));
    if (row.spec.noValue) {
        EXPECT_TRUE(Inside(bar.Swatch(), strip));
        EXPECT_LE(bar.Swatch().y1, bar.Bar().y0);
        EXPECT_EQ("no value", bar.Texts()[labelNum + 1].text);
    }
    // the ink is whole quads within the strip
    ASSERT_EQ(0u, bar.InkQuads().size() % 8);
    for (std::size_t i = 0; i < bar.InkQuads().size(); i += 2) {
        EXPECT_GE(bar.InkQuads()[i], strip.x0);
        EXPECT_LE(bar.InkQuads()[i], strip.x1);
    }
    EXPECT_EQ(0, bar.EntryOfRow(bar.Bar().y0));
    EXPECT_EQ(255, bar.EntryOfRow(bar.Bar().y1 - 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourBarLayout, testing::ValuesIn(kBarCases),
                         testsupport::CaseName{});

// A title wider than the labels widens the strip and stands whole; past a
// third of the width it is shortened with an ellipsis to that third.
TEST(ColourBarLayout, TitleWholeUpToAThirdOfTheWidth)
{
    const std::string title = "von_mises_stress";  // 16 characters, 128 pixels and margins
    const CColourBar whole({title, 0, 1, ColourMap::Gray, false}, 600, 400);
    EXPECT_EQ(title, whole.Title().text);
    EXPECT_EQ(16 + 128, whole.StripWidth());
    const CColourBar narrow({title, 0, 1, ColourMap::Gray, false}, 400, 400);
    EXPECT_EQ(400 / 3, narrow.StripWidth());
    EXPECT_EQ("von_mises_s...", narrow.Title().text);
    const CColourBar longest({std::string(200, 'x'), 0, 1, ColourMap::Gray, false}, 900, 600);
    EXPECT_EQ(900 / 3, longest.StripWidth());
    EXPECT_EQ("...", longest.Title().text.substr(longest.Title().text.size() - 3));
    EXPECT_LE(longest.Title().box.x1, 900 - 8 * longest.Scale());
}

TEST(ColourBarLayout, TooSmallAWindowShowsNoBar)
{
    const ColourBarSpec spec{"|displacement|", 0, 2.5, ColourMap::Viridis, false};
    EXPECT_FALSE(CColourBar(spec, 100, 400).Shown());
    EXPECT_FALSE(CColourBar(spec, 400, 100).Shown());
    EXPECT_EQ(0, CColourBar(spec, 100, 400).StripWidth());
    EXPECT_TRUE(CColourBar(spec, 400, 200).Shown());
}

}  // namespace
