// The colouring of the scene without a context: the cycle of quenmark-view's
// c key through the node variables, and the lines it writes.
#include "scene/colouring.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "draw/drawer_face.h"
#include "model_builders.h"
#include "scene/scene.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The unit square as one QUAD: positions (id 1) and a zero displacement
// (id 2), then t = x + 2y (id 7), a variable without a value (id 4) and
// v = (x, y) (id 5).
class ColourCycle : public testing::Test {
protected:
    void SetUp() override
    {
        nodes = testsupport::MakeNodeAry(4, {{1, 2, "pos", {0, 0, 1, 0, 1, 1, 0, 1}},
                                             {2, 2, "disp", std::vector<double>(8, 0.0)},
                                             {7, 1, "t", {0, 1, 3, 2}},
                                             {4, 1, "none", {kNaN, kNaN, kNaN, kNaN}},
                                             {5, 2, "v", {0, 0, 1, 0, 1, 1, 0, 1}}});
        quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
        CViewState view;
        scene = AssembleScene({nodes.get(), {quad.get()}, 1, 2}, view);
    }

    const CDrawerFace& Faces() const { return *scene.surface; }

    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> quad;
    Scene scene;
};

TEST_F(ColourCycle, EveryVariableThenGreyAndRoundAgain)
{
    CColourCycle cycle(scene, ColourMap::Coolwarm);
    const std::string expected[] = {
        "colour by |pos|: range 0 to 1.41421 (the values of the shown nodes), coolwarm\n",
        "colour by |disp|: range -1 to 1 (every shown node has 0), coolwarm\n",
        "colour by t: range 0 to 3 (the values of the shown nodes), coolwarm\n",
        "colour by none: no finite value at the shown nodes, passed over\n"
        "colour by |v|: range 0 to 1.41421 (the values of the shown nodes), coolwarm\n",
        "colour off\n",
        "colour by |pos|: range 0 to 1.41421 (the values of the shown nodes), coolwarm\n",
    };
    for (const std::string& line : expected) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line, cycle.Next());
        const bool on = line != "colour off\n";
        EXPECT_EQ(on, scene.IsColoured());
        EXPECT_EQ(on, Faces().IsColoured());
        if (on) {
            EXPECT_EQ(ColourMap::Coolwarm, Faces().Map());
        }
    }
}

// Started on a variable, the first step goes on from it.
TEST_F(ColourCycle, GoesOnFromTheStartingVariable)
{
    CColourCycle cycle(scene, ColourMap::Viridis);
    cycle.StartAt(7);
    EXPECT_EQ(
        "colour by none: no finite value at the shown nodes, passed over\n"
        "colour by |v|: range 0 to 1.41421 (the values of the shown nodes), viridis\n",
        cycle.Next());
    const std::vector<float> expected = {0.0f, 0.70710677f, 1.0f, 0.70710677f};
    ASSERT_EQ(expected.size(), Faces().TexCoords().size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i], Faces().TexCoords()[i], 1e-5) << i;
    }
    cycle.StartAt(0);
    EXPECT_EQ(0u, cycle.Next().find("colour by |pos|"));
}

// A model whose variables all lack values: the cycle only ever turns the
// colouring off.
TEST(ColourCycleAlone, NothingToColourBy)
{
    auto nodes = testsupport::MakeNodeAry(3, {{1, 1, "p", {kNaN, kNaN, -kNaN}}});
    auto tri = testsupport::MakeElems("TRI", 3, {0, 1, 2});
    // no layers to colour: a position of one component draws nothing
    Scene scene;
    scene.source = {nodes.get(), {tri.get()}, 1, 1};
    CColourCycle cycle(scene, ColourMap::Gray);
    EXPECT_EQ(
        "colour by p: no finite value at the shown nodes, passed over\n"
        "colour off\n",
        cycle.Next());
    EXPECT_FALSE(scene.IsColoured());
}

// Values near the largest double: a range of one such value widens the way
// that stays finite, and a range across them all has finite ends; a name
// with control characters is written escaped in every line.
TEST(ColourLines, RangesStayFiniteAndNamesPrintable)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    const auto nodes = testsupport::MakeNodeAry(4, {{1, 2, "pos", {0, 0, 1, 0, 1, 1, 0, 1}},
                                                    {2, 2, "disp", std::vector<double>(8, 0.0)},
                                                    {3, 1, "top", {kMax, kMax, kMax, kMax}},
                                                    {4, 1, "across", {-kMax, kMax, -kMax, kMax}},
                                                    {5, 1, "esc\x1b[2Japed", {0, 1, 2, 3}}});
    const auto quad = testsupport::MakeElems("QUAD", 4, {0, 1, 2, 3});
    CViewState view;
    Scene scene = AssembleScene({nodes.get(), {quad.get()}, 1, 2}, view);
    CColourCycle cycle(scene, ColourMap::Viridis);
    cycle.StartAt(2);
    EXPECT_EQ(
        "colour by top: range 1.61792e+308 to 1.79769e+308 (every shown node has "
        "1.79769e+308), viridis\n",
        cycle.Next());
    EXPECT_EQ(
        "colour by across: range -1.79769e+308 to 1.79769e+308 (the values of the shown "
        "nodes), viridis\n",
        cycle.Next());
    EXPECT_EQ(
        "colour by esc\\x1b[2Japed: range 0 to 3 (the values of the shown nodes), "
        "viridis\n",
        cycle.Next());
}

}  // namespace
