// The command line of every program, run as a user runs it: quenmark keeps
// its one-argument rule; every other program follows one convention
// (--help and --version on standard output with status 0, --opt value and
// --opt=value, --, a wrong command line as one line and the usage on
// standard error with status 2, a file that cannot be used named with its
// reason on standard error).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = QUENMARK_BIN_DIR;
const std::string kSource = QUENMARK_SOURCE_DIR;
const std::string kVersion = QUENMARK_VERSION;

// What a stream must hold: exactly a text, or a text somewhere in it, or at
// its start.
struct Match {
    enum Kind { Exactly, Has, Begins } kind = Exactly;
    std::string text;
};
Match Exactly(std::string text) { return {Match::Exactly, std::move(text)}; }
Match Has(std::string text) { return {Match::Has, std::move(text)}; }
Match Begins(std::string text) { return {Match::Begins, std::move(text)}; }
const Match kNothing = Exactly("");

// The words MODEL, NOVAR, MESH, OUT, MISSING, NOMESH and NODIR in arguments
// and expected texts stand for files of the case's folder: the bundled
// example, the example whose view block names node variable 7, a
// two-triangle Gmsh mesh, the output, a model file and a mesh that do not
// exist, and a file in a folder that does not exist.
struct Row {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    int status;
    Match out;
    Match err;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string Usage(const std::string& program) { return "usage: " + program + " "; }

// The rows every program but quenmark shares.
std::vector<Row> ConventionRows(const std::string& id, const std::string& program)
{
    return {
        {id + "Help", program, {"--help"}, 0, Begins(Usage(program)), kNothing},
        {id + "HelpAmongOthers",
         program,
         {"OUT", "--help", "--bogus"},
         0,
         Begins(Usage(program)),
         kNothing},
        {id + "Version",
         program,
         {"--version"},
         0,
         Exactly(program + " (Quenmark) " + kVersion + "\n"),
         kNothing},
        {id + "BadOption",
         program,
         {"--bogus", "MODEL", "OUT"},
         2,
         kNothing,
         Begins(program + ": unknown option '--bogus'\n" + Usage(program))},
        {id + "NoArguments", program, {}, 2, kNothing, Begins(program + ": ")},
    };
}

std::vector<Row> Rows()
{
    std::vector<Row> rows = {
        // quenmark: exactly one argument, a model path; anything else is
        // status 0 and no output
        {"QuenmarkNoArgument", "quenmark", {}, 0, kNothing, kNothing},
        {"QuenmarkTwoArguments", "quenmark", {"--help", "--version"}, 0, kNothing, kNothing},
        {"QuenmarkHelpIsAPath",
         "quenmark",
         {"--help"},
         1,
         Has("Error!-->Cannot Open File\nError!-->Cannot Open File\nError!-->Cannot Open File\n"),
         kNothing},
        {"QuenmarkMissingFile",
         "quenmark",
         {"MISSING"},
         1,
         Has("Error!-->Cannot Open File\n"),
         kNothing},

        // quenmark-gen
        {"GenDoubleDash", "quenmark-gen", {"--", "QUAD", "1", "1", "OUT"}, 0, kNothing, kNothing},
        {"GenBadCount",
         "quenmark-gen",
         {"HEX", "0", "1", "1", "OUT"},
         2,
         kNothing,
         Begins("quenmark-gen: cell count '0' is not from 1 to 100000\n" + Usage("quenmark-gen"))},
        {"GenCannotWrite",
         "quenmark-gen",
         {"QUAD", "1", "1", "NODIR"},
         1,
         Exactly("Error!-->Cannot Open File\n"),
         Exactly("quenmark-gen: cannot write 'NODIR': No such file or directory\n")},
        // a name's control characters come out escaped: no forged line, no
        // escape sequence reaches the terminal
        {"GenNameEscaped",
         "quenmark-gen",
         {"QUAD", "1", "1", "NODIR\nx\x1b[2J"},
         1,
         Exactly("Error!-->Cannot Open File\n"),
         Exactly("quenmark-gen: cannot write 'NODIR\\nx\\x1b[2J': No such file or directory\n")},
        {"GenArgumentEscaped",
         "quenmark-gen",
         {"QUAD", "1\n2", "1", "OUT"},
         2,
         kNothing,
         Begins("quenmark-gen: cell count '1\\n2' is not from 1 to 100000\n")},

        // quenmark-snapshot
        {"SnapshotOptEqualsValue",
         "quenmark-snapshot",
         {"--size=40x30", "MODEL", "OUT"},
         0,
         Has("VECTOR\n\n"),
         kNothing},
        {"SnapshotOptSpaceValue",
         "quenmark-snapshot",
         {"MODEL", "--size", "40x30", "OUT"},
         0,
         Has("VECTOR\n\n"),
         kNothing},
        {"SnapshotDoubleDash",
         "quenmark-snapshot",
         {"--", "MODEL", "OUT"},
         0,
         Has("VECTOR\n\n"),
         kNothing},
        {"SnapshotBadValue",
         "quenmark-snapshot",
         {"--size=0x0", "MODEL", "OUT"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad size '0x0'")},
        {"SnapshotValueMissing",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--size"},
         2,
         kNothing,
         Begins("quenmark-snapshot: option '--size' needs a value")},
        {"SnapshotInfo",
         "quenmark-snapshot",
         {"--info", "MODEL", "OUT"},
         0,
         Has("VECTOR\n\n"),
         Has("nodes: 99\n"
             "node variables: 1 (position, 3 components), 2 (displacement, 3 components), 3 "
             "(stress_xx, 1 component)\n"
             "element arrays: 1 (HEX, 40 elements)\n"
             "view block: element array 1, position 1 (position, 3 components), displacement 2 "
             "(displacement, 3 components)\n"
             "drawn arrays (top): 1 (HEX): 88 outer faces, 222 edges, 222 at rest\n"
             "edges: mesh, at rest: mesh\n"
             "light: off\n"
             "warp: 1\n"
             "scene box: x 0 to 10.375, y -2.5 to 2, z 0 to 2\n")},
        // planes, sides and points the cut options refuse
        {"SnapshotClipWithoutValue",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--clip", "x="},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad plane 'x=' (x=V, y=V, z=V or NX,NY,NZ,D, each a finite "
                "number)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotClipWithoutNormal",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--clip", "0,0,0,1"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad plane '0,0,0,1' (its normal NX,NY,NZ is zero)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotSliceNotANumber",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--slice", "nan,0,1,0"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad plane 'nan,0,1,0' (x=V, y=V, z=V or NX,NY,NZ,D, each a "
                "finite number)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotClipKeepBadSide",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--clip", "z=1", "--clip-keep", "above"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad side 'above' for --clip-keep (negative or positive)\n")},
        {"SnapshotClipKeepWithoutClip",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--clip-keep", "positive"},
         2,
         kNothing,
         Begins("quenmark-snapshot: --clip-keep needs --clip\n")},
        {"SnapshotSliceOnlyWithoutSlice",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--slice-only"},
         2,
         kNothing,
         Begins("quenmark-snapshot: --slice-only needs --slice\n")},
        {"SnapshotProbeBadPoint",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--probe", "1,2"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad point '1,2' for --probe (X,Y,Z, three finite numbers)\n")},
        {"SnapshotCutInfo",
         "quenmark-snapshot",
         {"--info", "MODEL", "OUT", "--clip", "x=5", "--slice", "0,1,0,0.5"},
         0,
         Has("VECTOR\n\n"),
         Has("clip: x=5, the negative side kept\n"
             "clip of array 1: 20 of 40 elements kept, 48 outer faces\n"
             "slice: y=0.5\n"
             "slice of array 1: 10 polygons\n"
             "slice outline: 14 segments\n")},
        // the viewer ends here without a word of its own, by design
        {"SnapshotMissingVariable",
         "quenmark-snapshot",
         {"NOVAR", "OUT"},
         1,
         Has("VECTOR\n\n"),
         Exactly("quenmark-snapshot: the view block names node variable 7; the node block has 1, "
                 "2 and 3\n")},
        // the scene options' bad values: one line (and the usage), status 2
        {"SnapshotBadArrays",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--arrays", "1,x"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad arrays '1,x' (top, all, view or array ids such as "
                "1,3)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotBadEdges",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--edges", "thin"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad edge mode 'thin' for --edges (mesh, surface, feature or "
                "none)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotBadWarp",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--warp", "-"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad warp '-' (a finite number, or auto)\n" +
                Usage("quenmark-snapshot"))},
        {"SnapshotNanWarp",
         "quenmark-snapshot",
         {"MODEL", "OUT", "--warp", "nan"},
         2,
         kNothing,
         Begins("quenmark-snapshot: bad warp 'nan' (a finite number, or auto)\n")},
        {"SnapshotCannotOpen",
         "quenmark-snapshot",
         {"MISSING", "OUT"},
         1,
         Has("Error!-->Cannot Open File\n"),
         Begins("quenmark-snapshot: cannot open 'MISSING': No such file or directory\n")},
        {"SnapshotNameEscaped",
         "quenmark-snapshot",
         {"MISSING\x1b]0;title\x07", "OUT"},
         1,
         Has("Error!-->Cannot Open File\n"),
         Begins("quenmark-snapshot: cannot open 'MISSING\\x1b]0;title\\x07': No such file or "
                "directory\n")},

        // quenmark-view: rows that end before a window would open
        {"ViewSliceNotANumber",
         "quenmark-view",
         {"MODEL", "--slice", "nan,0,1,0"},
         2,
         kNothing,
         Begins("quenmark-view: bad plane 'nan,0,1,0' (x=V, y=V, z=V or NX,NY,NZ,D, each a "
                "finite number)\n" +
                Usage("quenmark-view"))},
        {"ViewClipWithoutNormal",
         "quenmark-view",
         {"MODEL", "--clip=0,0,0,1"},
         2,
         kNothing,
         Begins("quenmark-view: bad plane '0,0,0,1' (its normal NX,NY,NZ is zero)\n")},
        {"ViewOptEqualsValue",
         "quenmark-view",
         {"--view=iso", "MISSING"},
         1,
         Has("Error!-->Cannot Open File\n"),
         Begins("quenmark-view: cannot open 'MISSING': No such file or directory\n")},
        {"ViewOptSpaceValue",
         "quenmark-view",
         {"MISSING", "--zoom", "2"},
         1,
         Has("Error!-->Cannot Open File\n"),
         Begins("quenmark-view: cannot open 'MISSING'")},
        {"ViewMissingVariable",
         "quenmark-view",
         {"NOVAR"},
         1,
         Has("VECTOR\n\n"),
         Exactly("quenmark-view: the view block names node variable 7; the node block has 1, "
                 "2 and 3\n")},
        {"ViewBadValue",
         "quenmark-view",
         {"--size=0x0", "MODEL"},
         2,
         kNothing,
         Begins("quenmark-view: bad size '0x0'")},
        {"ViewBadRest",
         "quenmark-view",
         {"--rest", "thin", "MODEL"},
         2,
         kNothing,
         Begins("quenmark-view: bad edge mode 'thin' for --rest (mesh, surface, feature or "
                "none)\n" +
                Usage("quenmark-view"))},

        // quenmark-import
        {"ImportOptEqualsValue",
         "quenmark-import",
         {"--show=TRI", "--scale=2", "MESH", "OUT"},
         0,
         Has("(shown, array 1)"),
         kNothing},
        {"ImportOptSpaceValue",
         "quenmark-import",
         {"MESH", "--show", "TRI", "OUT"},
         0,
         Has("(shown, array 1)"),
         kNothing},
        {"ImportDoubleDash",
         "quenmark-import",
         {"--", "MESH", "OUT"},
         0,
         Has("(shown, array 1)"),
         kNothing},
        {"ImportBadValue",
         "quenmark-import",
         {"--show=PYRAMID", "MESH", "OUT"},
         2,
         kNothing,
         Begins("quenmark-import: --show takes TRI, QUAD, TET or HEX, not 'PYRAMID'\n" +
                Usage("quenmark-import"))},
        {"ImportBadMemoryLimit",
         "quenmark-import",
         {"MESH", "OUT", "--memory-limit", "0"},
         2,
         kNothing,
         Begins("quenmark-import: --memory-limit takes a number of MB from 1 to 1048576, not "
                "'0'\n")},
        {"ImportBadTimeLimit",
         "quenmark-import",
         {"MESH", "OUT", "--time-limit=1.5"},
         2,
         kNothing,
         Begins("quenmark-import: --time-limit takes a number of seconds from 1 to 1000000, not "
                "'1.5'\n")},
        {"ImportVerbose",
         "quenmark-import",
         {"--verbose", "MESH", "OUT", "--memory-limit=64", "--time-limit", "5"},
         0,
         Has("Gmsh's limits: 64 MB of memory, 5 s of CPU time, 20 s of wall-clock time\n"),
         kNothing},
        // its input errors keep their "Error!-->" line, which names the file
        // and the reason
        {"ImportCannotOpen",
         "quenmark-import",
         {"NOMESH", "OUT"},
         1,
         Has("Error!-->Cannot open the input file 'NOMESH': No such file or directory\n"),
         kNothing},
    };
    for (const auto& [id, program] :
         {std::pair{"Gen", "quenmark-gen"}, std::pair{"Snapshot", "quenmark-snapshot"},
          std::pair{"Import", "quenmark-import"}, std::pair{"View", "quenmark-view"}}) {
        for (Row& row : ConventionRows(id, program)) rows.push_back(std::move(row));
    }
    return rows;
}

const std::string kMesh =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
    "$EndNodes\n$Elements\n2\n1 2 0 1 2 3\n2 2 0 1 3 4\n$EndElements\n";

// text with every placeholder word replaced by its path
std::string Placed(const std::string& text, const testsupport::TempFolder& folder)
{
    const std::pair<std::string, std::string> words[] = {
        {"MODEL", kSource + "/examples/cantilever.model"},
        {"NOVAR", folder.Path("novar.model")},
        {"MESH", folder.Path("square.msh")},
        {"MISSING", folder.Path("missing.model")},
        {"NOMESH", folder.Path("missing.msh")},
        {"NODIR", folder.Path("no/such/folder/out.model")},
        {"OUT", folder.Path("out")},
    };
    // one pass from left to right, so that no path is read for a word again
    std::string placed;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [word, path] : words) {
            if (text.compare(at, word.size(), word) == 0) {
                placed += path;
                at += word.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) placed += text[at++];
    }
    return placed;
}

void ExpectMatch(const char* stream, const Match& match, const std::string& actual)
{
    SCOPED_TRACE(stream);
    switch (match.kind) {
    case Match::Exactly: EXPECT_EQ(match.text, actual); break;
    case Match::Has: EXPECT_NE(std::string::npos, actual.find(match.text)) << actual; break;
    case Match::Begins: EXPECT_EQ(0u, actual.rfind(match.text, 0)) << actual; break;
    }
}

class ProgramCommandLine : public testing::TestWithParam<Row> {};

TEST_P(ProgramCommandLine, BehavesAsTheConventionSays)
{
    const Row& row = GetParam();
    const std::string program = kBin + "/" + row.program;
    if (!fs::exists(program)) GTEST_SKIP() << row.program << " is not built";

    const testsupport::TempFolder folder;
    std::string novar = testsupport::ReadText(kSource + "/examples/cantilever.model");
    const std::size_t view = novar.rfind("VECTOR\n");
    ASSERT_NE(std::string::npos, view);
    novar = novar.substr(0, view) + "VECTOR\n1\n1\n7\n";
    testsupport::WriteText(folder.Path("novar.model"), novar);
    testsupport::WriteText(folder.Path("square.msh"), kMesh);

    std::vector<std::string> args{program};
    for (const std::string& arg : row.args) args.push_back(Placed(arg, folder));
    const testsupport::RunResult run = testsupport::Run(args);
    EXPECT_EQ(row.status, run.status) << run.out << run.err;
    ExpectMatch("standard output", {row.out.kind, Placed(row.out.text, folder)}, run.out);
    ExpectMatch("standard error", {row.err.kind, Placed(row.err.text, folder)}, run.err);
    if (row.status == 2) {
        // a wrong command line: one line, then the usage
        EXPECT_NE(std::string::npos, run.err.find("\nusage: ")) << run.err;
        EXPECT_FALSE(fs::exists(folder.Path("out"))) << "a file was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine, testing::ValuesIn(Rows()),
                         testsupport::CaseName{});

// quenmark-view --info: the report comes before the window opens, the
// window then stays until the run's time is up.
TEST(ViewInfo, ReportsTheModelBeforeTheWindow)
{
    const std::string program = kBin + "/quenmark-view";
    if (!fs::exists(program)) GTEST_SKIP() << "quenmark-view is not built";
    const testsupport::CVirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    testsupport::ProcessOptions options;
    options.env = {"DISPLAY=" + display.Name()};
    const testsupport::RunResult run =
        testsupport::Run({program, "--info", kSource + "/examples/cantilever.model"}, options,
                         std::chrono::seconds(3));
    EXPECT_TRUE(run.timedOut) << "status " << run.status << ": " << run.err;
    EXPECT_EQ(0u, run.err.rfind("nodes: 99\n", 0)) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("drawn arrays (top): 1 (HEX): 88 outer faces, 222 edges, 222 at rest\n"
                           "edges: mesh, at rest: mesh\n"
                           "light: off\n"
                           "warp: 1\n"
                           "scene box: x 0 to 10.375, y -2.5 to 2, z 0 to 2\n"))
        << run.err;
}

// Every option that a program's --help lists is in its manual page.
TEST(ProgramManualPages, NameEveryOptionOfTheHelp)
{
    for (const char* program :
         {"quenmark-gen", "quenmark-snapshot", "quenmark-import", "quenmark-view"}) {
        SCOPED_TRACE(program);
        if (!fs::exists(kBin + "/" + program)) continue;
        const testsupport::RunResult help = testsupport::Run({kBin + "/" + program, "--help"});
        ASSERT_EQ(0, help.status);
        std::string page = testsupport::ReadText(kSource + "/man/" + program + ".1");
        ASSERT_FALSE(page.empty()) << "no manual page";
        // roff writes a hyphen as \-
        page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
        const std::regex option("--[a-z][a-z-]*");
        std::set<std::string> options;
        for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
             it != std::sregex_iterator(); ++it) {
            options.insert(it->str());
        }
        EXPECT_TRUE(options.contains("--version"));
        for (const std::string& name : options) {
            EXPECT_NE(std::string::npos, page.find(name)) << name << " is not in the page";
        }
    }
}

}  // namespace
