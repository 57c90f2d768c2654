// Whole model files, from inline text, with the exact standard output they
// give and the way the run ends. Files that load are loaded in-process by
// the entry's loading sequence and torn down (the program would go on to
// open its window); files that end the run are given to the built program.
#include "model/model_file.h"
#include "model/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "case_name.h"
#include "fatal.h"
#include "loader.h"
#include "model_builders.h"
#include "node_ary_messages.h"
#include "process.h"
#include "temp_folder.h"

using testsupport::NodeAryCreatedLine;
using testsupport::NodeAryDestroyedLine;
using testsupport::TempModelFile;

namespace {

// The lines of the base model, numbered from 1.
const std::vector<std::string> kBaseLines = {
    // node block, lines 1-10
    "$$$$$$",
    "NODE",
    "1",
    "3 4",
    "2",
    "1 1 2 pos",
    "2 2 2 disp",
    "1 0 0 0 0",
    "2 1 0 0 0",
    "3 0 1 0 0",
    // element block, lines 11-18
    "$$$$$$",
    "ELEM_ARY_UNS",
    "1",
    "TRI",
    "1",
    "1 1 3 CORNER",
    "1 3",
    "1 1 2 3 ",
    // view block, lines 19-26
    "$$$$$$",
    "VIEW",
    "1",
    "label",
    "SCALAR",
    "1",
    "1",
    "2",
};

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::string kBase = Join(kBaseLines);

// The base model with some of its lines replaced: each edit puts text (any
// number of lines, each with its newline, or nothing) in place of line n.
std::string Edit(std::vector<std::pair<int, std::string>> edits)
{
    std::vector<std::string> lines;
    for (const std::string& line : kBaseLines) lines.push_back(line + "\n");
    for (const auto& [n, with] : edits) lines.at(static_cast<std::size_t>(n - 1)) = with;
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// Lines first to last of the base model.
std::string Lines(int first, int last)
{
    return Join(
        std::vector<std::string>(kBaseLines.begin() + first - 1, kBaseLines.begin() + last));
}

// The text with every newline from line first on turned into a carriage
// return and a newline, as Windows writes it.
std::string WindowsLineEnds(const std::string& text, int first = 1)
{
    std::string result;
    int line = 1;
    for (char c : text) {
        if (c == '\n' && line++ >= first) result += '\r';
        result += c;
    }
    return result;
}

// What a run of a loading model leaves in ViewSettings and which array it
// picks. An unrecognised kind line leaves valueKind at its creation value 0.
struct Loaded {
    std::int32_t elemAryId;
    std::int32_t posVarId;
    std::int32_t dispVarId;
    std::int32_t valueKind;
    std::string label;
    ElemType picked;
};

struct ModelCase {
    const char* name;
    std::optional<std::string> text;  // none: the file does not exist
    std::string output;               // between the node array's two message lines
    std::optional<Loaded> loaded;     // none: the run ends with EXIT_FAILURE
};

void PrintTo(const ModelCase& row, std::ostream* os) { *os << row.name; }

const std::string kLongLabel(600, 'x');

const ModelCase kCases[] = {
    // loading models
    {"Base", kBase, "SCALAR\n\n", Loaded{1, 1, 2, 0, "label\n", ElemType::TRI}},
    {"VectorKindEchoedWithAnEmptyLine", Edit({{23, "VECTOR\n"}}), "VECTOR\n\n",
     Loaded{1, 1, 2, 1, "label\n", ElemType::TRI}},
    {"KindWithTrailingBlankNotRecognised", Edit({{23, "SCALAR \n"}}), "SCALAR \n\n",
     Loaded{1, 1, 2, 0, "label\n", ElemType::TRI}},
    {"KindInLowerCaseNotRecognised", Edit({{23, "vector\n"}}), "vector\n\n",
     Loaded{1, 1, 2, 0, "label\n", ElemType::TRI}},
    {"KindWithCarriageReturnNotRecognised", Edit({{23, "SCALAR\r\n"}}), "SCALAR\r\n\n",
     Loaded{1, 1, 2, 0, "label\n", ElemType::TRI}},
    {"CommentsAndBlanksWhereverTheyMayStand",
     Edit({{1, "# head\n\n$$$$$$\n  \n"},
           {2, "NODE\n#\n"},
           {3, "1\n \n"},
           {4, "#\n3 4\n"},
           {5, "\n2\n#\n"},
           {8, "# c\n9 0 0 0 0 77\n"},  // node numbers and values beyond X are not read
           {9, "9 1 0 0 0\n"},
           {10, "9 0 1 0 0\n# between blocks\n\n"},
           {18, "1 1 2 3 \n\n# before the view block\n"},
           {20, "# c\nVIEW\n"},
           {22, "\n  # a label, not a comment\n"},
           {23, "#\n\t\n"},  // a tab-only line is a content line
           {24, "  \n1\n"},
           {26, "# c\n2\n"}}),
     "\t\n\n", Loaded{1, 1, 2, 0, "  # a label, not a comment\n", ElemType::TRI}},
    {"ChangedVariableIdsWritten",
     Edit({{4, "3 5\n"},
           {5, "3\n"},
           {6, "1 3 2 pos\n"},
           {7, "2 3 2 disp\n3 -1 1 t\n"},
           {8, "1 0 0 0 0 0\n"},
           {9, "2 1 0 0 0 0\n"},
           {10, "3 0 1 0 0 0\n"},
           {25, "3\n"},
           {26, "1\n"}}),
     "1 3\n2 4294967295\nSCALAR\n\n", Loaded{1, 3, 1, 0, "label\n", ElemType::TRI}},
    {"OneNodeOneVariable",
     Edit({{4, "1 2\n"},
           {5, "1\n"},
           {6, "1 1 2 pos\n"},
           {7, ""},
           {9, ""},
           {10, ""},
           {14, "POINT\n"},
           {17, "1 1\n"},
           {18, "1 1\n"},
           {26, "1\n"}}),
     "SCALAR\n\n", Loaded{1, 1, 1, 0, "label\n", ElemType::POINT}},
    {"BlockIdsByTheIdRule",
     Edit({{13, "3\n"},
           {18,
            "1 1 2 3\n$$$$$$\nELEM_ARY_UNS\n3\nLINE\n1\n1 1 2 CORNER\n1 2\n1 1 2\n"
            "$$$$$$\nELEM_ARY_UNS\n0\nQUAD\n1\n1 1 4 CORNER\n1 4\n1 1 2 3 1\n"},
           {24, "2\n"}}),
     "SCALAR\n\n", Loaded{2, 1, 2, 0, "label\n", ElemType::QUAD}},
    {"NameWithTrailingBlankEndsTheElementBlocks",
     Edit({{18, "1 1 2 3\n$$$$$$\nELEM_ARY_UNS \n1\nQUAD\n1\n1 1 4 CORNER\n2 4\n1 3 2 1 1\n"}}),
     "1\n\n", Loaded{1, 2, 1, 0, "QUAD\n", ElemType::TRI}},
    {"ContentAfterTheViewBlockIgnored", kBase + "garbage\n$$$$$$\nELEM_ARY_UNS\n", "SCALAR\n\n",
     Loaded{1, 1, 2, 0, "label\n", ElemType::TRI}},
    {"ViewBlockCutShortRepeatsItsLastLine", Lines(1, 22) + "VECTOR\n1\n", "VECTOR\n\n",
     Loaded{1, 1, 1, 1, "label\n", ElemType::TRI}},
    {"LongLabelCutAt511Bytes", Edit({{22, kLongLabel + "\n"}, {23, ""}}),
     std::string(89, 'x') + "\n\n", Loaded{1, 1, 2, 0, std::string(511, 'x'), ElemType::TRI}},

    // fatal ends
    {"MissingFile", std::nullopt,
     "Error!-->Cannot Open File\nError!-->Cannot Open File\nError!-->Cannot Open File\n",
     std::nullopt},
    // loading goes on, and the view's variables are then missing
    {"ColumnsNotMattchingAddNoVariable", Edit({{4, "3 3\n"}}),
     "3 3\nError!-->Not Mattching\nSCALAR\n\n", std::nullopt},
    {"EmptyFile", "",
     "Error!-->The file ends inside the node block, before its separator line (line 1)\n",
     std::nullopt},
    {"EndsInsideTheVariableLines", Lines(1, 6),
     "Error!-->The file ends inside the node block, after 1 of 2 variable lines (line 6)\n",
     std::nullopt},
    // rows long enough that the count passes the check against the file size
    {"EndsInsideTheNodeRows", Lines(1, 7) + "1 0.0 0.0 0.0 0.0\n2 1.0 0.0 0.0 0.0\n",
     "Error!-->The file ends inside the node block, after 2 of 3 node rows (line 9)\n",
     std::nullopt},
    {"EndsAfterAnElementBlockName", Lines(1, 12) + "# c\n",
     "Error!-->The file ends inside an element block, before its id line (line 13)\n",
     std::nullopt},
    {"EndsInsideAnElementBlock", Lines(1, 16) + "2 3\n1 00001 00002 00003\n",
     "Error!-->The file ends inside an element block, after 1 of 2 element lines (line 18)\n",
     std::nullopt},
    {"NoViewBlock", Lines(1, 18), "Error!-->The file ends before the view block (line 19)\n",
     std::nullopt},
    {"OnlyACommentBehindTheElementBlocks", Lines(1, 18) + "# end\n",
     "# end\n\nError!-->View block element array id line holds no integer (line 19)\n",
     std::nullopt},
    {"NodeCountBelowOne", Edit({{4, "0 4\n"}}),
     "Error!-->Node block node count 0 is not from 1 to 2147483647 (line 4)\n", std::nullopt},
    {"VariableCountBelowOne", Edit({{5, "0\n"}}),
     "Error!-->Node block variable count 0 is below 1 (line 5)\n", std::nullopt},
    {"DescriptorCountBelowOne", Edit({{15, "-1\n"}}),
     "Error!-->Element block descriptor count -1 is below 1 (line 15)\n", std::nullopt},
    {"ElementCountBelowOne", Edit({{17, "0 3\n"}}),
     "Error!-->Element block element count 0 is not from 1 to 2147483647 (line 17)\n",
     std::nullopt},
    {"SizeLineWithoutTwoIntegers", Edit({{4, "3\n"}}),
     "Error!-->Node block size line does not hold two integers (line 4)\n", std::nullopt},
    {"VariableCountLineWithoutInteger", Edit({{5, "two\n"}}),
     "Error!-->Node block variable count line holds no integer (line 5)\n", std::nullopt},
    {"VariableLineWithoutThreeIntegers", Edit({{7, "2 disp 2\n"}}),
     "Error!-->Variable line does not begin with three integers (line 7)\n", std::nullopt},
    {"ElementIdLineWithoutInteger", Edit({{13, "first\n"}}),
     "Error!-->Element block id line holds no integer (line 13)\n", std::nullopt},
    {"DescriptorCountLineWithoutInteger", Edit({{15, "one\n"}}),
     "Error!-->Element block descriptor count line holds no integer (line 15)\n", std::nullopt},
    {"ElementSizeLineWithoutTwoIntegers", Edit({{17, "1 three\n"}}),
     "Error!-->Element block size line does not hold two integers (line 17)\n", std::nullopt},
    {"ViewIntegerLineWithoutInteger", Edit({{25, "pos\n"}}),
     "SCALAR\n\nError!-->View block position variable id line holds no integer (line 25)\n",
     std::nullopt},
    {"NodeRowWithTooFewValues", Edit({{9, "2 1 0 0\n"}}),
     "Error!-->Node row holds 3 of 4 values (line 9)\n", std::nullopt},
    {"NodeRowValueNotANumber", Edit({{9, "2 1 zero 0 0\n"}}),
     "Error!-->Node row holds 1 of 4 values (line 9)\n", std::nullopt},
    {"NodeRowSeparatedByTabs", Edit({{9, "2\t1\t0\t0\t0\n"}}),
     "Error!-->Node row holds 0 of 4 values (line 9)\n", std::nullopt},
    {"CommentLineAmongNodeRows", Edit({{9, "# c\n2 1 0 0 0\n"}}),
     "Error!-->Node row holds 0 of 4 values (line 9)\n", std::nullopt},
    {"ValuesPerNodeBeyondALine", Edit({{4, "3 300\n"}}),
     "Error!-->Node block of 300 values per node: a node row holds 0 to 255 values (line 4)\n",
     std::nullopt},
    {"VariableWithoutName", Edit({{7, "2 2 2   \n"}}),
     "Error!-->Variable line has no variable name (line 7)\n", std::nullopt},
    {"VariableNameLongerThan255", Edit({{7, "2 2 2 " + std::string(256, 'd') + "\n"}}),
     "Error!-->Variable name of 256 characters is longer than 255 (line 7)\n", std::nullopt},
    {"NodeCountBeyondTheFile", Edit({{4, "100000 4\n"}}),
     "Error!-->Node block of 100000 nodes cannot fit in the rest of the file (line 4)\n",
     std::nullopt},
    {"ElementCountBeyondTheFile", Edit({{17, "100 3\n"}}),
     "Error!-->Element block of 100 elements cannot fit in the rest of the file (line 17)\n",
     std::nullopt},
    {"UnknownElementType", Edit({{14, "tri\n"}}), "Error!-->Not Implimented (Elem Type:tri)\n",
     std::nullopt},
    {"NodesPerElementNotTheTypes", Edit({{17, "1 4\n"}, {18, "1 1 2 3 3\n"}}),
     "Error!-->Element block gives 4 nodes per element, but a TRI has 3 (line 17)\n", std::nullopt},
    {"ElementLineWithTooFewNodes", Edit({{18, "1 1 2 \n"}}),
     "Error!-->Element line has 2 of 3 node numbers (line 18)\n", std::nullopt},
    {"ElementNodeNumberBelowOne", Edit({{18, "1 1 0 3\n"}}),
     "Error!-->Element line node number \"0\" is not a node number from 1 to 2147483647 "
     "(line 18)\n",
     std::nullopt},
    {"CommentLineAmongElementLines", Edit({{17, "2 3\n"}, {18, "1 1 2 3\n# c\n2 3 2 1\n"}}),
     "Error!-->Element line node number \"c\" is not a node number from 1 to 2147483647 "
     "(line 19)\n",
     std::nullopt},
    {"NodeNumberBeyondTheNodeBlock", Edit({{18, "1 1 2 4\n"}}),
     "SCALAR\n\nError!-->Node number 4 is beyond the 3 nodes of the node block (line 18)\n",
     std::nullopt},
    // Windows line ends: refused where the element blocks begin, as
    // before, but the line names the cause and the first line it shows on
    {"WindowsLineEnds", WindowsLineEnds(kBase),
     "Error!-->The file has Windows line ends (carriage returns) (line 1)\n", std::nullopt},
    {"WindowsLineEndsFromTheElementBlockOn", WindowsLineEnds(kBase, 11),
     "Error!-->The file has Windows line ends (carriage returns) (line 11)\n", std::nullopt},
    {"WindowsLineEndsFirstSeenInTheNodeBlock", Edit({{2, "NODE\r\n"}, {12, "ELEM_ARY_UNS\r\n"}}),
     "Error!-->The file has Windows line ends (carriage returns) (line 2)\n", std::nullopt},
    {"WindowsLineEndsInASecondElementBlock",
     Edit({{18, "1 1 2 3\n" + WindowsLineEnds(Lines(11, 18))}}),
     "Error!-->The file has Windows line ends (carriage returns) (line 19)\n", std::nullopt},
    {"ElementArrayIdZero", Edit({{24, "0\n"}}),
     "SCALAR\n\nError!-->The view block names element array 0, which the model does not hold "
     "(line 24)\n",
     std::nullopt},
};

// Loads in-process through the entry's own loading sequence, then tears
// the model down in its order.
struct InProcessRun {
    std::string output;
    bool failed = false;
    ViewSettings view;
    ElemType picked = ElemType::POINT;
};

InProcessRun LoadInProcess(const std::string& path)
{
    testsupport::QuietLoad load = testsupport::LoadQuietly(path);
    InProcessRun run;
    run.failed = load.model == nullptr;
    if (load.model) {
        run.picked = load.model->elemAry->GetElemType();
        run.view = *load.model->view;
    }
    load.TearDown();
    run.output = load.output;
    return run;
}

// Runs the built program on the arguments. The display is taken away and
// a timeout set, so that a run that should have ended never leaves a
// window behind.
testsupport::RunResult RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args{QUENMARK_VIEWER_EXE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    testsupport::ProcessOptions options;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    return testsupport::Run(args, options, std::chrono::seconds(60));
}

class ModelFileCases : public testing::TestWithParam<ModelCase> {};

}  // namespace

TEST_P(ModelFileCases, GiveTheirOutputAndEnd)
{
    const ModelCase& row = GetParam();
    TempModelFile file(row.text.value_or(""));
    const std::string path = row.text ? file.path : file.path + ".missing";

    if (row.loaded) {
        const InProcessRun run = LoadInProcess(path);
        EXPECT_FALSE(run.failed);
        EXPECT_EQ(NodeAryCreatedLine() + row.output + NodeAryDestroyedLine(), run.output);
        EXPECT_EQ(row.loaded->elemAryId, run.view.elemAryId);
        EXPECT_EQ(row.loaded->posVarId, run.view.posVarId);
        EXPECT_EQ(row.loaded->dispVarId, run.view.dispVarId);
        EXPECT_EQ(row.loaded->valueKind, run.view.valueKind);
        EXPECT_EQ(row.loaded->label, run.view.label);
        EXPECT_EQ(row.loaded->picked, run.picked);
    } else {
        const testsupport::RunResult run = RunProgram({path});
        EXPECT_EQ(EXIT_FAILURE, run.status);
        EXPECT_EQ(NodeAryCreatedLine() + row.output, run.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelFileCases, testing::ValuesIn(kCases), testsupport::CaseName{});

TEST(ReadModelFile, KindLineSetsValueKindOnlyForTheTwoWords)
{
    const struct {
        const char* line;
        std::int32_t valueKind;
    } cases[] = {
        {"SCALAR\n", 0}, {"VECTOR\n", 1}, {"SCALAR \n", 7}, {"vector\n", 7}, {"SCALAR\r\n", 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        TempModelFile file(Edit({{23, row.line}}));
        testing::internal::CaptureStdout();
        {
            field::CNodeAry nodes;
            field::CElemAryRegistry registry;
            ViewSettings view;
            view.valueKind = 7;
            ReadModelFile(file.path, nodes, registry, view);
            EXPECT_EQ(row.valueKind, view.valueKind);
        }
        EXPECT_EQ(NodeAryCreatedLine() + row.line + "\n" + NodeAryDestroyedLine(),
                  testing::internal::GetCapturedStdout());
    }
}

TEST(QuenmarkProgram, AnyArgumentCountButOneEndsAtOnceWithoutOutput)
{
    TempModelFile file(kBase);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{file.path, file.path}}) {
        SCOPED_TRACE(arguments.size());
        const testsupport::RunResult run = RunProgram(arguments);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.out);
    }
}

// A model path that names no regular file is refused by every reader at
// once, as a missing file is: none of them waits for a FIFO's writer or
// reads a device without end.
TEST(QuenmarkProgram, ModelThatIsNoRegularFileIsRefusedAtOnce)
{
    const testsupport::TempFolder folder;
    const std::string fifo = folder.Path("fifo.model");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::filesystem::create_symlink(fifo, folder.Path("link.model"));
    std::filesystem::create_directory(folder.Path("folder.model"));
    const std::string cannotOpen = "Error!-->Cannot Open File\n";
    for (const std::string& path :
         {std::string("/dev/zero"), fifo, folder.Path("link.model"), folder.Path("folder.model")}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        const testsupport::RunResult run = RunProgram({path});
        EXPECT_FALSE(run.timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(EXIT_FAILURE, run.status);
        EXPECT_EQ(NodeAryCreatedLine() + cannotOpen + cannotOpen + cannotOpen, run.out);
    }
}

// The node check walks an array of any kind through GetElemNodes, with room
// for as many nodes per element as the array has, however many that is.
TEST(CheckElemAryNodes, WalksAnyArrayWithRoomForAllItsNodes)
{
    testsupport::CFakeElemAry wide;
    wide.type = ElemType::HEX;
    wide.nodesPerElem = 20;
    wide.connectivity.assign(40, 2);
    CheckElemAryNodes(3, wide);  // every node below 3

    wide.connectivity[39] = 3;
    testsupport::CThrowOnFatal throwOnFatal;
    testing::internal::CaptureStdout();
    EXPECT_THROW(CheckElemAryNodes(3, wide), field::FatalModelExit);
    EXPECT_EQ("Error!-->Element 2 refers to node 4, beyond the 3 nodes of the node block\n",
              testing::internal::GetCapturedStdout());
}
