/*
 * Checks how quenmark-view turns its command line into a ViewOptions. Each test hands an options
 * object to ViewCommandLine, lets the returned parser fill it, and then reads the results from
 * that same object. A table of argument lists covers the possible outcomes and the plain options,
 * while two separate tests cover the colour options with their exact error texts and the end of
 * the help text.
 */
#include "view/view_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace {

using cli::ParseOutcome;

// One command line and what parsing it must give. The fields after outcome are compared only when
// the outcome is Run, so the rows for help, version and errors leave them empty or zero.
struct ArgsCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    ParseOutcome outcome;
    const char* model;
    int width;
    int height;
    CameraRequest camera;
    bool timings;
};

// The rows sit on the edges of the rules: 8192x8192 is accepted and 8193x10 refused, "--" lets a
// model's name begin with a dash, and -h wins even after the unknown --bad. A value that itself
// begins with a dash is joined to its option, as in --view=-z.
const ArgsCase kArgsCases[] = {
    {"ModelOnly", {"m.model"}, ParseOutcome::Run, "m.model", 400, 400, {}, false},
    {"EveryOption",
     {"--zoom", "3", "m", "--view=-z", "--azimuth", "15", "--elevation=-5", "--size", "640x480",
      "--timings"},
     ParseOutcome::Run,
     "m",
     640,
     480,
     {StandardView::MinusZ, 15, -5, 3},
     true},
    {"DashName", {"--", "-m"}, ParseOutcome::Run, "-m", 400, 400, {}, false},
    {"LargestWindow", {"m", "--size=8192x8192"}, ParseOutcome::Run, "m", 8192, 8192, {}, false},
    {"Help", {"m", "--bad", "-h"}, ParseOutcome::Help, "", 0, 0, {}, false},
    {"Version", {"--version"}, ParseOutcome::Version, "", 0, 0, {}, false},
    {"NoModel", {}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"TwoModels", {"a", "b"}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"EmptyName", {""}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"WindowTooLarge", {"m", "--size", "8193x10"}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"BadView", {"m", "--view", "front"}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"BadZoom", {"m", "--zoom", "many"}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"UnknownOption", {"m", "--colour"}, ParseOutcome::Error, "", 0, 0, {}, false},
    {"SnapshotsOutputIsNoOption", {"m", "o.png"}, ParseOutcome::Error, "", 0, 0, {}, false},
};

class ViewArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(ViewArgs, Parses)
{
    const ArgsCase& row = GetParam();
    // Parse expects the program's name first, as main gets it; the rows leave it out.
    std::vector<const char*> argv{"quenmark-view"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    ViewOptions options;
    cli::CCommandLine commandLine = ViewCommandLine(options);
    const ParseOutcome outcome = commandLine.Parse(static_cast<int>(argv.size()), argv.data());
    // A wrong outcome ends the row here, because the checks below depend on it.
    ASSERT_EQ(row.outcome, outcome) << commandLine.Error();
    if (outcome == ParseOutcome::Error) {
        EXPECT_FALSE(commandLine.Error().empty());
        return;
    }
    if (outcome != ParseOutcome::Run) return;
    EXPECT_EQ(row.model, options.modelPath);
    EXPECT_EQ(row.width, options.width);
    EXPECT_EQ(row.height, options.height);
    EXPECT_EQ(row.camera.view, options.camera.view);
    EXPECT_EQ(row.camera.azimuth, options.camera.azimuth);
    EXPECT_EQ(row.camera.elevation, options.camera.elevation);
    EXPECT_EQ(row.camera.zoom, options.camera.zoom);
    EXPECT_EQ(row.timings, options.timings);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewArgs, testing::ValuesIn(kArgsCases), testsupport::CaseName());

// The colour options are quenmark-snapshot's: the same values, the same
// refusals.
TEST(ViewArgs, ColourOptionsAsTheSnapshotsOnes)
{
    // Takes args by value, so that the program's name can be put in front. A run gives an empty
    // string, so one comparison checks both success and error text.
    const auto parse = [](std::vector<const char*> args, ViewOptions& options) {
        args.insert(args.begin(), "quenmark-view");
        cli::CCommandLine commandLine = ViewCommandLine(options);
        const ParseOutcome outcome = commandLine.Parse(static_cast<int>(args.size()), args.data());
        return outcome == ParseOutcome::Run ? std::string() : commandLine.Error();
    };
    ViewOptions options;
    EXPECT_EQ("", parse({"m", "--color-by", "stress:2", "--range=-1,2", "--colormap", "gray"},
                        options));
    EXPECT_EQ("stress:2", options.colour.variable);
    EXPECT_TRUE(options.colour.hasRange);
    EXPECT_EQ(-1.0, options.colour.min);
    EXPECT_EQ(2.0, options.colour.max);
    EXPECT_EQ(ColourMap::Gray, options.colour.map);
    const std::pair<std::vector<const char*>, const char*> refused[] = {
        {{"m", "--color-by", "t", "--range", "3,3"}, "empty range '3,3' (MIN must be below MAX)"},
        {{"m", "--color-by", "t", "--colormap", "jet"},
         "bad colour map 'jet' (viridis, coolwarm or gray)"},
        {{"m", "--range", "0,1"}, "--range needs --color-by"},
        {{"m", "--colormap", "gray"}, "--colormap needs --color-by"},
    };
    for (const auto& [args, error] : refused) {
        SCOPED_TRACE(error);
        // Fresh for each row, so that nothing set by one refused line reaches the next.
        ViewOptions refusedOptions;
        EXPECT_EQ(error, parse(args, refusedOptions));
    }
}

// The help ends with the bindings, which the h key prints as well.
TEST(ViewHelp, EndsWithTheBindings)
{
    ViewOptions options;
    const std::string help = ViewCommandLine(options).HelpText();
    // The two line breaks demand a blank line between the options and the bindings.
    EXPECT_TRUE(help.ends_with(std::string("\n\n") + ViewBindingsText())) << help;
    // The spaces around the single letters keep them from matching inside a word.
    for (const char* key : {"left drag", "shift+left", "wheel", "  r ", "x y z i", "X Y Z", "  e ",
                            "  u ", "  f ", "  c ", "  s ", "  h ", "q, Escape"}) {
        EXPECT_NE(std::string::npos, help.find(key)) << key;
    }
}

}  // namespace
