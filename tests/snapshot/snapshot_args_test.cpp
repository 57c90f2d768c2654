/*
 * Checks the command line of quenmark-snapshot through two tables, one for files, size, timings
 * and camera, the other for the colour options. Each row becomes a test that builds an argv, hands
 * a fresh SnapshotOptions to SnapshotCommandLine and calls Parse, which fills those options. The
 * outcome is compared first, because it decides what else has a meaning: an Error is judged by its
 * message, a Run by the options. Nothing is loaded or drawn, so the file names are plain text.
 */
#include "snapshot/snapshot_args.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "case_name.h"

namespace {

using cli::ParseOutcome;

// One command line and what it must give. The fields after outcome are compared for Run only; in
// the other rows they are fillers that complete the initialiser.
struct ArgsCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    ParseOutcome outcome;
    const char* model;
    const char* out;
    int width;
    int height;
    bool timings;
    CameraRequest camera;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const ArgsCase& row, std::ostream* os) { *os << row.name; }

// Holds whatever CameraRequest sets by itself, so rows without a camera option follow its
// defaults. The rows that set only some fields spell out the rest: view PlusZ, both angles 0, zoom
// 1.
const CameraRequest kDefaultCamera;

// The arguments stand in the order of CameraRequest's members, since the braces fill them by
// position.
CameraRequest Camera(StandardView view, double azimuth, double elevation, double zoom)
{
    return {view, azimuth, elevation, zoom};
}

// The accepted rows come first, then help and version, then the refusals. Several come in pairs
// that fix a limit: a side of 16384 is accepted and 16385 refused, a zoom of 0.000001 is accepted
// and 0 refused. A value may begin with a dash, as in "--view -y" or "--elevation -1e1", which
// gives -10, while a file name with a dash needs "--" before it. Of a repeated option the last one
// counts, and --help wins even after an unknown option.
const ArgsCase kArgsCases[] = {
    {"DefaultSize",
     {"m.model", "o.png"},
     ParseOutcome::Run,
     "m.model",
     "o.png",
     400,
     400,
     false,
     kDefaultCamera},
    {"SizeAfter",
     {"m.model", "o.png", "--size", "800x300"},
     ParseOutcome::Run,
     "m.model",
     "o.png",
     800,
     300,
     false,
     kDefaultCamera},
    {"SizeFirst",
     {"--size", "1x2", "m.model", "o.png"},
     ParseOutcome::Run,
     "m.model",
     "o.png",
     1,
     2,
     false,
     kDefaultCamera},
    {"SizeWithEquals",
     {"m.model", "o.png", "--size=640x480"},
     ParseOutcome::Run,
     "m.model",
     "o.png",
     640,
     480,
     false,
     kDefaultCamera},
    {"Timings",
     {"m.model", "--timings", "o.png"},
     ParseOutcome::Run,
     "m.model",
     "o.png",
     400,
     400,
     true,
     kDefaultCamera},
    {"DashNameAfterDoubleDash",
     {"--", "-m.model", "o.png"},
     ParseOutcome::Run,
     "-m.model",
     "o.png",
     400,
     400,
     false,
     kDefaultCamera},
    {"LargestSide",
     {"m", "o", "--size", "16384x1"},
     ParseOutcome::Run,
     "m",
     "o",
     16384,
     1,
     false,
     kDefaultCamera},
    {"EveryCameraOption",
     {"m", "--view", "iso", "o", "--azimuth=-30", "--elevation", "12.5", "--zoom", "2"},
     ParseOutcome::Run,
     "m",
     "o",
     400,
     400,
     false,
     Camera(StandardView::Iso, -30, 12.5, 2)},
    {"NegativeView",
     {"m", "o", "--view", "-y"},
     ParseOutcome::Run,
     "m",
     "o",
     400,
     400,
     false,
     Camera(StandardView::MinusY, 0, 0, 1)},
    {"LastViewCounts",
     {"m", "o", "--view=+x", "--view", "-z"},
     ParseOutcome::Run,
     "m",
     "o",
     400,
     400,
     false,
     Camera(StandardView::MinusZ, 0, 0, 1)},
    {"SignedAngles",
     {"m", "o", "--azimuth", "+400", "--elevation", "-1e1"},
     ParseOutcome::Run,
     "m",
     "o",
     400,
     400,
     false,
     Camera(StandardView::PlusZ, 400, -10, 1)},
    {"SmallZoom",
     {"m", "o", "--zoom", "0.000001"},
     ParseOutcome::Run,
     "m",
     "o",
     400,
     400,
     false,
     Camera(StandardView::PlusZ, 0, 0, 1e-6)},
    {"Help", {"--help"}, ParseOutcome::Help, "", "", 400, 400, false, kDefaultCamera},
    {"HelpWinsOverErrors",
     {"x", "--bogus", "--help"},
     ParseOutcome::Help,
     "",
     "",
     400,
     400,
     false,
     kDefaultCamera},
    {"ShortHelp", {"-h"}, ParseOutcome::Help, "", "", 400, 400, false, kDefaultCamera},
    {"Version", {"--version"}, ParseOutcome::Version, "", "", 400, 400, false, kDefaultCamera},
    {"NoArguments", {}, ParseOutcome::Error, "", "", 0, 0, false, kDefaultCamera},
    {"OnlyModel", {"m.model"}, ParseOutcome::Error, "", "", 0, 0, false, kDefaultCamera},
    {"ThreeFiles",
     {"m.model", "o.png", "p.png"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"UnknownOption",
     {"m.model", "o.png", "--colour"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeMissingValue",
     {"m.model", "o.png", "--size"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeWithoutCross",
     {"m.model", "o.png", "--size", "400"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeZero",
     {"m.model", "o.png", "--size", "0x400"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeNegative",
     {"m.model", "o.png", "--size", "-4x400"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeSigned",
     {"m.model", "o.png", "--size", "+4x400"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeTrailing",
     {"m.model", "o.png", "--size", "4x400px"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeTooLarge",
     {"m.model", "o.png", "--size", "16385x10"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeOverflow",
     {"m.model", "o.png", "--size", "99999999999x10"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"SizeUpperCross",
     {"m.model", "o.png", "--size", "4X4"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"EmptyName", {"", "o.png"}, ParseOutcome::Error, "", "", 0, 0, false, kDefaultCamera},
    {"ViewUnknown",
     {"m", "o", "--view", "top"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ViewWithoutSign",
     {"m", "o", "--view", "x"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ViewUpperCase",
     {"m", "o", "--view", "+X"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"AngleText",
     {"m", "o", "--azimuth", "left"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"AngleTrailing",
     {"m", "o", "--elevation", "30deg"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"AngleInfinite",
     {"m", "o", "--azimuth", "inf"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"AngleNan",
     {"m", "o", "--elevation", "nan"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"AngleEmpty",
     {"m", "o", "--azimuth="},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ZoomZero",
     {"m", "o", "--zoom", "0"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ZoomNegative",
     {"m", "o", "--zoom", "-2"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ZoomTooLarge",
     {"m", "o", "--zoom", "1e7"},
     ParseOutcome::Error,
     "",
     "",
     0,
     0,
     false,
     kDefaultCamera},
    {"ZoomMissing", {"m", "o", "--zoom"}, ParseOutcome::Error, "", "", 0, 0, false, kDefaultCamera},
};

// Adds nothing to the base class; it only gives the table below a suite name of its own, apart
// from that of the colour rows.
class SnapshotArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(SnapshotArgs, Parses)
{
    const ArgsCase& row = GetParam();
    // Parse expects the layout of main's argv, so the program name takes the first place. For
    // NoArguments it is the only entry.
    std::vector<const char*> argv{"quenmark-snapshot"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    SnapshotOptions options;
    // The options are declared before the command line that fills them, and so outlive it.
    cli::CCommandLine commandLine = SnapshotCommandLine(options);
    const ParseOutcome outcome = commandLine.Parse(static_cast<int>(argv.size()), argv.data());
    // A wrong outcome ends the test here, with the parser's reason in the message; the checks
    // below would only add noise.
    ASSERT_EQ(row.outcome, outcome) << commandLine.Error();
    if (outcome == ParseOutcome::Error) {
        EXPECT_FALSE(commandLine.Error().empty());
        // The reason has to stay on one line, so a line break anywhere in it fails the row.
        EXPECT_EQ(std::string::npos, commandLine.Error().find('\n'));
        return;
    }
    // Help and Version rows stop here; their sizes and empty names are never compared.
    if (outcome != ParseOutcome::Run) return;
    EXPECT_EQ(row.model, options.modelPath);
    EXPECT_EQ(row.out, options.outPath);
    EXPECT_EQ(row.width, options.width);
    EXPECT_EQ(row.height, options.height);
    EXPECT_EQ(row.timings, options.timings);
    EXPECT_EQ(row.camera.view, options.camera.view);
    // Exact comparison of doubles works because the text and the literal name the same number:
    // "0.000001" and 1e-6 round to the same double, and 12.5 has no rounding at all.
    EXPECT_EQ(row.camera.azimuth, options.camera.azimuth);
    EXPECT_EQ(row.camera.elevation, options.camera.elevation);
    EXPECT_EQ(row.camera.zoom, options.camera.zoom);
}

// CaseName supplies the last part of each test's name, which GoogleTest requires to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, SnapshotArgs, testing::ValuesIn(kArgsCases),
                         testsupport::CaseName{});

// The colour options: what they ask for, or the start of the reason they
// are refused.
struct ColourArgsCase {
    const char* name;
    std::vector<const char*> args;  // after "m o"
    ColourRequest colour;           // asked for, when refusal is empty
    // Empty for an accepted row. It must not be null, as the test reads its first character.
    const char* refusal;
};

// Does for the colour rows what the overload above does for ArgsCase.
void PrintTo(const ColourArgsCase& row, std::ostream* os) { *os << row.name; }

// A range needs two finite numbers without spaces, the first below the second: "-1.5,2e3" gives
// -1.5 and 2000, while "1,1" and "2,1" are called empty. --range and --colormap depend on
// --color-by but may stand before it, so the parser can refuse them only after it has seen all the
// arguments. "--colo" is ambiguous because both --color-by and --colormap begin with it.
const ColourArgsCase kColourArgsCases[] = {
    {"None", {}, {}, ""},
    {"Variable", {"--color-by", "stress"}, {"stress", false, 0, 0, ColourMap::Viridis, false}, ""},
    {"Component",
     {"--color-by=displacement:2"},
     {"displacement:2", false, 0, 0, ColourMap::Viridis, false},
     ""},
    {"RangeAndMap",
     {"--color-by", "t", "--range", "-1.5,2e3", "--colormap", "coolwarm"},
     {"t", true, -1.5, 2000, ColourMap::Coolwarm, true},
     ""},
    {"OptionsBeforeColorBy",
     {"--colormap=gray", "--range", "+0,1", "--color-by", "t"},
     {"t", true, 0, 1, ColourMap::Gray, true},
     ""},
    {"NegativeRange",
     {"--color-by", "t", "--range", "-3,-2"},
     {"t", true, -3, -2, ColourMap::Viridis, false},
     ""},
    {"EmptyVariable", {"--color-by", ""}, {}, "--color-by needs a node variable's name"},
    {"RangeEmpty", {"--color-by", "t", "--range", "1,1"}, {}, "empty range '1,1'"},
    {"RangeReversed", {"--color-by", "t", "--range", "2,1"}, {}, "empty range '2,1'"},
    {"RangeOneNumber", {"--color-by", "t", "--range", "1"}, {}, "bad range '1'"},
    {"RangeThreeNumbers", {"--color-by", "t", "--range", "1,2,3"}, {}, "bad range '1,2,3'"},
    {"RangeNotFinite", {"--color-by", "t", "--range", "0,inf"}, {}, "bad range '0,inf'"},
    {"RangeText", {"--color-by", "t", "--range", "low,high"}, {}, "bad range"},
    {"RangeSpaces", {"--color-by", "t", "--range", "0, 1"}, {}, "bad range"},
    {"MapUnknown", {"--color-by", "t", "--colormap", "jet"}, {}, "bad colour map 'jet'"},
    {"RangeWithoutVariable", {"--range", "0,1"}, {}, "--range needs --color-by"},
    {"MapWithoutVariable", {"--colormap", "gray"}, {}, "--colormap needs --color-by"},
    {"AmbiguousPrefix", {"--colo", "t"}, {}, "ambiguous option '--colo'"},
};

// A separate fixture, since a parameterised suite takes rows of one type.
class SnapshotColourArgs : public testing::TestWithParam<ColourArgsCase> {};

TEST_P(SnapshotColourArgs, Parses)
{
    const ColourArgsCase& row = GetParam();
    // The two file names are fixed and valid, so a refusal can only come from the row's options.
    std::vector<const char*> argv{"quenmark-snapshot", "m", "o"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    SnapshotOptions options;
    cli::CCommandLine commandLine = SnapshotCommandLine(options);
    const ParseOutcome outcome = commandLine.Parse(static_cast<int>(argv.size()), argv.data());
    // Looks at the first character: an empty refusal starts with the terminating 0 and marks a row
    // that must run.
    if (*row.refusal != 0) {
        ASSERT_EQ(ParseOutcome::Error, outcome);
        // Position 0 means that the message begins with the expected text; "bad range" thus also
        // accepts a message that goes on to quote the value. Text found later, or not at all,
        // fails.
        EXPECT_EQ(0u, commandLine.Error().find(row.refusal)) << commandLine.Error();
        return;
    }
    // From here on the row was accepted. For None, the empty braces in the table mean that the
    // options must still hold ColourRequest's defaults.
    ASSERT_EQ(ParseOutcome::Run, outcome) << commandLine.Error();
    EXPECT_EQ(row.colour.variable, options.colour.variable);
    EXPECT_EQ(row.colour.hasRange, options.colour.hasRange);
    // Without --range both sides must be 0, so the limits are compared whether or not hasRange is
    // set.
    EXPECT_EQ(row.colour.min, options.colour.min);
    EXPECT_EQ(row.colour.max, options.colour.max);
    EXPECT_EQ(row.colour.map, options.colour.map);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotColourArgs, testing::ValuesIn(kColourArgsCases),
                         testsupport::CaseName{});

}  // namespace
