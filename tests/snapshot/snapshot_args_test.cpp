#include "snapshot/snapshot_args.h"

#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"

namespace {

struct ArgsCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    bool ok;
    const char* model;
    const char* out;
    int width;
    int height;
    bool help;
    bool timings;
};

const ArgsCase kArgsCases[] = {
    {"DefaultSize", {"m.model", "o.png"}, true, "m.model", "o.png", 400, 400, false, false},
    {"SizeAfter",
     {"m.model", "o.png", "--size", "800x300"},
     true,
     "m.model",
     "o.png",
     800,
     300,
     false,
     false},
    {"SizeFirst",
     {"--size", "1x2", "m.model", "o.png"},
     true,
     "m.model",
     "o.png",
     1,
     2,
     false,
     false},
    {"SizeWithEquals",
     {"m.model", "o.png", "--size=640x480"},
     true,
     "m.model",
     "o.png",
     640,
     480,
     false,
     false},
    {"Timings", {"m.model", "--timings", "o.png"}, true, "m.model", "o.png", 400, 400, false, true},
    {"DashNameAfterDoubleDash",
     {"--", "-m.model", "o.png"},
     true,
     "-m.model",
     "o.png",
     400,
     400,
     false,
     false},
    {"LargestSide", {"m", "o", "--size", "16384x1"}, true, "m", "o", 16384, 1, false, false},
    {"Help", {"--help"}, true, "", "", 400, 400, true, false},
    {"HelpWinsOverErrors", {"x", "--bogus", "--help"}, true, "", "", 400, 400, true, false},
    {"ShortHelp", {"-h"}, true, "", "", 400, 400, true, false},
    {"NoArguments", {}, false, "", "", 0, 0, false, false},
    {"OnlyModel", {"m.model"}, false, "", "", 0, 0, false, false},
    {"ThreeFiles", {"m.model", "o.png", "p.png"}, false, "", "", 0, 0, false, false},
    {"UnknownOption", {"m.model", "o.png", "--colour"}, false, "", "", 0, 0, false, false},
    {"SizeMissingValue", {"m.model", "o.png", "--size"}, false, "", "", 0, 0, false, false},
    {"SizeWithoutCross", {"m.model", "o.png", "--size", "400"}, false, "", "", 0, 0, false, false},
    {"SizeZero", {"m.model", "o.png", "--size", "0x400"}, false, "", "", 0, 0, false, false},
    {"SizeNegative", {"m.model", "o.png", "--size", "-4x400"}, false, "", "", 0, 0, false, false},
    {"SizeSigned", {"m.model", "o.png", "--size", "+4x400"}, false, "", "", 0, 0, false, false},
    {"SizeTrailing", {"m.model", "o.png", "--size", "4x400px"}, false, "", "", 0, 0, false, false},
    {"SizeTooLarge", {"m.model", "o.png", "--size", "16385x10"}, false, "", "", 0, 0, false, false},
    {"SizeOverflow",
     {"m.model", "o.png", "--size", "99999999999x10"},
     false,
     "",
     "",
     0,
     0,
     false,
     false},
    {"SizeUpperCross", {"m.model", "o.png", "--size", "4X4"}, false, "", "", 0, 0, false, false},
    {"EmptyName", {"", "o.png"}, false, "", "", 0, 0, false, false},
};

class SnapshotArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(SnapshotArgs, Parses)
{
    const ArgsCase& row = GetParam();
    std::vector<const char*> argv{"quenmark-snapshot"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    SnapshotOptions options;
    std::string error;
    const bool ok = ParseSnapshotArgs(static_cast<int>(argv.size()), argv.data(), options, error);
    ASSERT_EQ(row.ok, ok) << error;
    if (!ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(row.help, options.help);
    if (row.help) return;
    EXPECT_EQ(row.model, options.modelPath);
    EXPECT_EQ(row.out, options.outPath);
    EXPECT_EQ(row.width, options.width);
    EXPECT_EQ(row.height, options.height);
    EXPECT_EQ(row.timings, options.timings);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotArgs, testing::ValuesIn(kArgsCases),
                         testsupport::CaseName{});

}  // namespace
