// The clip, slice and probe options: the planes and points they take, the
// reasons they give for what they refuse, and a plane's text read back.
#include "startup/cut_options.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

struct PlaneCase {
    const char* text;
    std::array<double, 3> normal;
    double offset;
};

TEST(PlaneOption, ReadsTheAxisFormsAndTheGeneralForm)
{
    const PlaneCase rows[] = {
        {"x=1.5", {1, 0, 0}, 1.5},
        {"y=-2", {0, 1, 0}, -2},
        {"z=+0.25", {0, 0, 1}, 0.25},
        {"z=1e-3", {0, 0, 1}, 0.001},
        {"1,1,1,3", {1, 1, 1}, 3},
        {"0,0,-1,-2.5", {0, 0, -1}, -2.5},
        {"1e-300,0,0,1e-300", {1e-300, 0, 0}, 1e-300},
    };
    for (const PlaneCase& row : rows) {
        SCOPED_TRACE(row.text);
        Plane plane;
        std::string error;
        ASSERT_TRUE(ParsePlane(row.text, plane, error)) << error;
        EXPECT_EQ(row.normal, plane.normal);
        EXPECT_EQ(row.offset, plane.offset);
        // its text gives the same plane back
        Plane again;
        ASSERT_TRUE(ParsePlane(PlaneText(plane), again, error)) << PlaneText(plane);
        EXPECT_EQ(plane, again);
    }
    Plane plane;
    std::string error;
    ASSERT_TRUE(ParsePlane("0.1,0.2,0.30000000000000004,1", plane, error));
    EXPECT_EQ("0.1,0.2,0.30000000000000004,1", PlaneText(plane));
    ASSERT_TRUE(ParsePlane("1,0,0,0.1", plane, error));
    EXPECT_EQ("x=0.1", PlaneText(plane));
}

TEST(PlaneOption, RefusesWithTheReason)
{
    const std::string forms = "x=V, y=V, z=V or NX,NY,NZ,D, each a finite number)";
    const std::pair<const char*, std::string> rows[] = {
        {"x=", "bad plane 'x=' (" + forms},
        {"x=nan", "bad plane 'x=nan' (" + forms},
        {"w=1", "bad plane 'w=1' (" + forms},
        {"X=1", "bad plane 'X=1' (" + forms},
        {"", "bad plane '' (" + forms},
        {"1,2,3", "bad plane '1,2,3' (" + forms},
        {"1,2,3,4,5", "bad plane '1,2,3,4,5' (" + forms},
        {"nan,0,1,0", "bad plane 'nan,0,1,0' (" + forms},
        {"0,inf,1,0", "bad plane '0,inf,1,0' (" + forms},
        {"0,1,0,1e999", "bad plane '0,1,0,1e999' (" + forms},
        {"0,0,1,", "bad plane '0,0,1,' (" + forms},
        {"0,0,0,1", "bad plane '0,0,0,1' (its normal NX,NY,NZ is zero)"},
        {"-0,0,0,0", "bad plane '-0,0,0,0' (its normal NX,NY,NZ is zero)"},
    };
    for (const auto& [text, message] : rows) {
        SCOPED_TRACE(text);
        Plane plane{{0, 1, 0}, 7};
        std::string error;
        EXPECT_FALSE(ParsePlane(text, plane, error));
        EXPECT_EQ(message, error);
        EXPECT_EQ((Plane{{0, 1, 0}, 7}), plane);
    }
}

TEST(PlaneOption, MovesAlongItsNormalByTheStep)
{
    const Plane plane{{0, 3, 4}, 10};
    EXPECT_EQ(5.0, plane.NormalLength());
    EXPECT_EQ((Plane{{0, 3, 4}, 20}), plane.Moved(2.0));
    EXPECT_EQ((Plane{{0, 3, 4}, 5}), plane.Moved(-1.0));
    // no overflow on the way for a huge normal
    EXPECT_EQ(5e300, (Plane{{0, 3e300, 4e300}, 0}).NormalLength());
}

TEST(PointOption, TakesThreeFiniteNumbers)
{
    std::array<double, 3> point{9, 9, 9};
    EXPECT_TRUE(ParsePoint("1,-2.5,+3e2", point));
    EXPECT_EQ((std::array<double, 3>{1, -2.5, 300}), point);
    for (const char* bad : {"1,2", "1,2,3,4", "1,,3", "1,2,nan", "a,b,c", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParsePoint(bad, point));
        EXPECT_EQ((std::array<double, 3>{1, -2.5, 300}), point);
    }
}

}  // namespace
