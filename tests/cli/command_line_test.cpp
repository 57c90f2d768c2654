/*
 * Checks the command-line parser, its help and version texts, and the reading of a WIDTHxHEIGHT
 * picture size. A small sample program registers options whose handlers write to a log, so a test
 * can see which handlers ran, in what order and with what values. A table of command lines drives
 * the parser through that program, with a fresh instance for each row. The size tests start from
 * known numbers, which shows both what an accepted value writes and that a refused one writes
 * nothing.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using cli::ParseOutcome;

// A command line with a value option (--size, also -s), a flag (--quiet)
// and two options that share a beginning (--scale, --scalar); what the
// handlers saw is logged in order.
struct Program {
    // The handlers capture this, so they write to the object that registered them. A copied
    // Program would still log into the original; the tests build each one in place.
    Program() : commandLine("prog", "usage: prog IN OUT [--size N]\n", "Does things.\n")
    {
        commandLine.AddValue("size", 's', "N", "a size",
                             [this](const std::string& v, std::string& e) {
                                 // A handler refuses by filling e and returning false. The text
                                 // reaches Error() as it stands, and the refused value is not
                                 // logged.
                                 if (v == "bad") {
                                     e = "bad size '" + v + "'";
                                     return false;
                                 }
                                 log.push_back("size=" + v);
                                 return true;
                             });
        // The 0 means no short letter; the help text then leaves blanks where "-s, " would stand.
        commandLine.AddFlag("quiet", 0, "say less", [this] { log.push_back("quiet"); });
        commandLine.AddFlag("scale", 0, "scale it", [this] { log.push_back("scale"); });
        commandLine.AddFlag("scalar", 0, "one value", [this] { log.push_back("scalar"); });
        commandLine.SetArguments([this](const std::vector<std::string>& a, std::string& e) {
            // The copy is made before the count is checked, so arguments also holds a list that is
            // then refused.
            arguments = a;
            if (a.size() > 2) {
                e = "too many arguments";
                return false;
            }
            return true;
        });
    }

    // Puts the program name in front, since parsing starts after argv[0]. The vector is taken by
    // value, so the insertion leaves the table row unchanged. No null pointer follows the last
    // entry: the parser has to go by the count.
    ParseOutcome Parse(std::vector<const char*> args)
    {
        args.insert(args.begin(), "prog");
        return commandLine.Parse(static_cast<int>(args.size()), args.data());
    }

    cli::CCommandLine commandLine;
    std::vector<std::string> log;
    std::vector<std::string> arguments;
};

struct ParseCase {
    const char* name;
    std::vector<const char*> args;
    ParseOutcome outcome;
    std::string error;  // the whole error line for Error
    // For Error, what was logged before the first error; for Help and Version it is not compared.
    std::vector<std::string> log;
    // Compared only when the outcome is Run.
    std::vector<std::string> arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Failures then show the row's name instead of its raw bytes.
void PrintTo(const ParseCase& row, std::ostream* os) { *os << row.name; }

// A shortened long option must fit exactly one name: "--si" can only be --size, while "--sca" fits
// both --scale and --scalar and is an error. In FirstErrorKept the first --quiet is logged and
// "bad" sets the error; after that --bogus does not replace the message and the second --quiet
// logs nothing. Help beats version, and both beat errors wherever they stand, unless "--" came
// before.
const ParseCase kParseCases[] = {
    {"ValueApart", {"a", "--size", "3", "b"}, ParseOutcome::Run, "", {"size=3"}, {"a", "b"}},
    {"ValueJoined", {"--size=3", "a"}, ParseOutcome::Run, "", {"size=3"}, {"a"}},
    {"ShortValue", {"-s", "4", "-s5"}, ParseOutcome::Run, "", {"size=4", "size=5"}, {}},
    {"ValueMayStartWithDash", {"--size", "-x"}, ParseOutcome::Run, "", {"size=-x"}, {}},
    {"EmptyJoinedValue", {"--size="}, ParseOutcome::Run, "", {"size="}, {}},
    {"HandlersInOrder",
     {"--quiet", "x", "--size", "1", "--quiet"},
     ParseOutcome::Run,
     "",
     {"quiet", "size=1", "quiet"},
     {"x"}},
    {"UniqueBeginning", {"--qu", "--si", "2"}, ParseOutcome::Run, "", {"quiet", "size=2"}, {}},
    {"DoubleDashEndsOptions",
     {"-s", "1", "--", "--quiet", "-s"},
     ParseOutcome::Run,
     "",
     {"size=1"},
     {"--quiet", "-s"}},
    {"LoneDashIsAnArgument", {"-", "--quiet"}, ParseOutcome::Run, "", {"quiet"}, {"-"}},
    {"EmptyArgument", {""}, ParseOutcome::Run, "", {}, {""}},
    {"UnknownLong", {"--bogus", "a"}, ParseOutcome::Error, "unknown option '--bogus'", {}, {}},
    {"UnknownLongWithValue",
     {"--bogus=1"},
     ParseOutcome::Error,
     "unknown option '--bogus'",
     {},
     {}},
    {"UnknownShort", {"-x"}, ParseOutcome::Error, "unknown option '-x'", {}, {}},
    {"Ambiguous",
     {"--sca"},
     ParseOutcome::Error,
     "ambiguous option '--sca' (--scale, --scalar)",
     {},
     {}},
    {"MissingValue",
     {"a", "--size"},
     ParseOutcome::Error,
     "option '--size' needs a value (N)",
     {},
     {}},
    {"MissingShortValue", {"-s"}, ParseOutcome::Error, "option '-s' needs a value (N)", {}, {}},
    {"FlagWithValue",
     {"--quiet=yes"},
     ParseOutcome::Error,
     "option '--quiet' takes no value",
     {},
     {}},
    {"HandlerRefuses", {"--size", "bad"}, ParseOutcome::Error, "bad size 'bad'", {}, {}},
    {"FirstErrorKept",
     {"--quiet", "--size", "bad", "--bogus", "--quiet"},
     ParseOutcome::Error,
     "bad size 'bad'",
     {"quiet"},
     {}},
    {"ArgumentsRefused", {"a", "b", "c"}, ParseOutcome::Error, "too many arguments", {}, {}},
    {"Help", {"--help"}, ParseOutcome::Help, "", {}, {}},
    {"ShortHelp", {"a", "-h"}, ParseOutcome::Help, "", {}, {}},
    {"HelpWinsOverErrors", {"--bogus", "--size", "bad", "--help"}, ParseOutcome::Help, "", {}, {}},
    {"HelpWinsOverVersion", {"--version", "--help"}, ParseOutcome::Help, "", {}, {}},
    {"Version", {"a", "--version"}, ParseOutcome::Version, "", {}, {}},
    {"VersionWinsOverErrors", {"--bogus", "--version"}, ParseOutcome::Version, "", {}, {}},
    {"HelpAfterDoubleDashIsAnArgument", {"--", "--help"}, ParseOutcome::Run, "", {}, {"--help"}},
};

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ReadsAsGnuToolsDo)
{
    const ParseCase& row = GetParam();
    Program program;
    const ParseOutcome outcome = program.Parse(row.args);
    EXPECT_EQ(row.outcome, outcome) << program.commandLine.Error();
    // Checked for every outcome, so a Help or Version result must also leave the error empty, even
    // after --bogus.
    EXPECT_EQ(row.error, program.commandLine.Error());
    if (row.outcome == ParseOutcome::Run) {
        EXPECT_EQ(row.log, program.log);
        EXPECT_EQ(row.arguments, program.arguments);
    } else if (row.outcome == ParseOutcome::Error) {
        // handlers stop at the first error
        EXPECT_EQ(row.log, program.log);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& row) {
                             // Names must be unique in the table and hold only letters, digits and
                             // underscores, or GoogleTest rejects them.
                             return std::string(row.param.name);
                         });

// Parsing twice starts afresh each time (getopt_long keeps global state).
TEST(CommandLine, ParsesAgainFromTheStart)
{
    Program first;
    // Fails on the missing value, so the first scan ends early. If the second one resumed at index
    // 2, it would skip "-s" and take "7" for an argument.
    EXPECT_EQ(ParseOutcome::Error, first.Parse({"-s"}));
    Program second;
    EXPECT_EQ(ParseOutcome::Run, second.Parse({"-s", "7", "a"}));
    EXPECT_EQ(std::vector<std::string>{"size=7"}, second.log);
    EXPECT_EQ(std::vector<std::string>{"a"}, second.arguments);
}

TEST(CommandLine, HelpListsEveryOptionInColumns)
{
    Program program;
    program.commandLine.SetEpilogue("Keys:\n  q  quit\n");
    const std::string help = program.commandLine.HelpText();
    EXPECT_EQ(0u, help.find("usage: prog IN OUT [--size N]\n\nDoes things.\n\nOptions:\n")) << help;
    // Descriptions start after 17 characters: the longest entry, "      --version", takes 15 and
    // two blanks follow. Here 14 characters are padded by three.
    EXPECT_NE(std::string::npos, help.find("\n  -s, --size N   a size\n")) << help;
    EXPECT_NE(std::string::npos, help.find("\n      --quiet    say less\n")) << help;
    EXPECT_NE(std::string::npos, help.find("\n  -h, --help     print this text and exit\n"))
        << help;
    EXPECT_NE(std::string::npos, help.find("\n      --version  print the version and exit\n"))
        << help;
    // The version line comes last among the options, then an empty line and the epilogue
    // unchanged.
    EXPECT_TRUE(help.ends_with("exit\n\nKeys:\n  q  quit\n")) << help;
}

TEST(CommandLine, VersionNamesProgramAndProject)
{
    Program program;
    EXPECT_EQ(std::string("prog (Quenmark) ") + cli::ProjectVersion() + "\n",
              program.commandLine.VersionText());
    // Compares the characters, not the pointers.
    EXPECT_STREQ(QUENMARK_VERSION, cli::ProjectVersion());
}

TEST(PictureSize, TakesOnlyTwoPlainSides)
{
    struct Row {
        const char* text;
        bool ok;
        int width;
        int height;
    };
    // The limit passed below is 1000, so 1001 is just over it. The last row has a side too large
    // for a 32-bit int, which must be refused and not wrap round to a small number. Refused rows
    // expect 0 and 0, the starting values.
    const Row rows[] = {
        {"800x600", true, 800, 600}, {"1x1", true, 1, 1},
        {"100x100", true, 100, 100}, {"1001x100", false, 0, 0},
        {"0x4", false, 0, 0},        {"4x0", false, 0, 0},
        {"-4x4", false, 0, 0},       {"+4x4", false, 0, 0},
        {"4X4", false, 0, 0},        {"4x4x4", false, 0, 0},
        {"4x", false, 0, 0},         {"x4", false, 0, 0},
        {"4", false, 0, 0},          {"", false, 0, 0},
        {"4 x4", false, 0, 0},       {"99999999999x1", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int width = 0;
        int height = 0;
        EXPECT_EQ(row.ok, cli::ParsePictureSize(row.text, 1000, width, height));
        EXPECT_EQ(row.width, width);
        EXPECT_EQ(row.height, height);
    }
}

// The --size option of the programs that draw: a size it takes lands in
// width and height; one it refuses leaves them and says why, with the
// largest side.
TEST(SizeOption, SetsTheSizeOrSaysWhy)
{
    struct Row {
        const char* value;
        const char* error;  // empty: taken
        int width;
        int height;
    };
    const Row rows[] = {
        {"640x480", "", 640, 480},
        {"1000x1", "", 1000, 1},
        {"1001x1", "bad size '1001x1' (WIDTHxHEIGHT, each 1 to 1000)", 400, 300},
        {"0x0", "bad size '0x0' (WIDTHxHEIGHT, each 1 to 1000)", 400, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Starting values that differ from every accepted size, so a refused option shows by
        // leaving 400 and 300. The option writes to these variables during Parse, so they must
        // live at least that long.
        int width = 400;
        int height = 300;
        cli::CCommandLine commandLine("prog", "usage: prog\n", "Draws.\n");
        cli::AddSizeOption(commandLine, 1000, "picture size in pixels", width, height);
        const char* argv[] = {"prog", "--size", row.value};
        const ParseOutcome outcome = commandLine.Parse(3, argv);
        // An empty error text begins with the terminating zero, which marks the row as accepted.
        EXPECT_EQ(*row.error == 0 ? ParseOutcome::Run : ParseOutcome::Error, outcome);
        EXPECT_EQ(row.error, commandLine.Error());
        EXPECT_EQ(row.width, width);
        EXPECT_EQ(row.height, height);
        EXPECT_NE(std::string::npos, commandLine.HelpText().find("picture size in pixels"));
    }
}

}  // namespace
