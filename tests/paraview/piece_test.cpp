// Pieces of a model file, as the ParaView reader reads them on each of
// several processes (here threads, one a rank), held against the whole
// model as the viewer loads it.
#include "paraview/piece/model_piece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/parallel.h"
#include "case_name.h"
#include "fatal.h"
#include "forced_slices.h"
#include "grid/mesh_grid.h"
#include "loader.h"
#include "model/load.h"
#include "paraview/piece/model_layout.h"
#include "paraview/piece/row_shares.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"
#include "thread_ranks.h"

namespace {

using piece::ModelPiece;
using piece::PieceRequest;

// The whole model, loaded as the viewer loads it.
struct Whole {
    explicit Whole(const std::string& path) : load(testsupport::LoadQuietly(path))
    {
        model = load.model.get();
        if (model != nullptr) elems = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry);
    }
    testsupport::QuietLoad load;
    const LoadedModel* model = nullptr;
    const field::CElemAry_UNS* elems = nullptr;

    std::vector<std::uint32_t> Nodes(std::uint32_t e) const
    {
        // The connectivity is one flat list, so element e has the entries from e * per up to, but
        // not including, (e + 1) * per: 3 to 5 for element 1 of a TRI array. The index is widened
        // before the product, which could pass 32 bits.
        const std::uint32_t per = elems->GetNodesPerElem();
        const auto& c = elems->GetConnectivity();
        return {c.begin() + std::size_t{e} * per, c.begin() + std::size_t{e + 1} * per};
    }
};

// The bytes the calling thread has read through read(2) and pread(2).
std::uint64_t ThreadBytesRead()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// What one rank got.
struct RankRead {
    bool fatal = false;
    bool outOfMemory = false;
    std::string output;           // the lines it wrote
    // From the file, and a few from /proc, on the rank's thread: all of a
    // rank's reading where its loops run on that thread alone (oneThread).
    std::uint64_t bytesRead = 0;
    ModelPiece part;
};

// Reads path on n ranks at once, each a thread with its lines and fatal
// errors its own, rank r with requests[r] (or the last one given).
std::vector<RankRead> ReadOnRanks(const std::string& path, int n,
                                  const std::vector<PieceRequest>& requests, bool oneThread = false)
{
    std::vector<RankRead> reads(static_cast<std::size_t>(n));
    testsupport::RunOnRanks(n, [&](piece::CRanks& ranks) {
        const auto r = static_cast<std::size_t>(ranks.Rank());
        const PieceRequest request = requests[std::min(r, requests.size() - 1)];
        RankRead& read = reads[r];
        const std::uint64_t before = ThreadBytesRead();
        {
            field::CThreadCapture capture;
            try {
                field::RunWithThreads(oneThread ? 1 : field::ThreadCount(), [&] {
                    read.part = piece::ReadModelPiece(path, request, ranks);
                });
            } catch (const field::FatalModelExit&) {
                read.fatal = true;
            } catch (const std::bad_alloc&) {
                read.outOfMemory = true;
            }
            read.output = capture.Text();
        }
        read.bytesRead = ThreadBytesRead() - before;
    });
    return reads;
}

std::vector<RankRead> ReadOnRanks(const std::string& path, int n, PieceRequest request = {})
{
    return ReadOnRanks(path, n, std::vector<PieceRequest>{request});
}

// Element e of the piece (own first, then ghosts) in global node numbers,
// through the piece's rows: what the reader hands to VTK, mapped back.
std::vector<std::uint32_t> PieceElemNodes(const ModelPiece& part, std::uint32_t e)
{
    const bool isOwn = e < part.OwnElemNum();
    const std::vector<std::uint32_t>& elems = isOwn ? part.own : part.ghost;
    const std::uint32_t local = isOwn ? e : e - part.OwnElemNum();
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t k = 0; k < part.nodesPerElem; ++k) {
        const std::uint32_t node = elems[std::size_t{local} * part.nodesPerElem + k];
        EXPECT_TRUE(part.nodeMap.Holds(node));
        nodes.push_back(part.GlobalNode(part.nodeMap.Row(node)));
    }
    return nodes;
}

std::uint32_t GlobalElem(const ModelPiece& part, std::uint32_t e)
{
    // Own elements are one unbroken run of the array, so their numbers count up from firstOwnElem;
    // ghosts can be scattered and are listed one by one. For piece 1 of 2 over two elements that
    // share a node, e = 0 gives 1 and e = 1 gives ghostElems[0], which is 0.
    return e < part.OwnElemNum() ? part.firstOwnElem + e : part.ghostElems[e - part.OwnElemNum()];
}

// The pieces of all ranks against the whole model: every element in
// exactly one piece, in file order over the ranks; each piece with the
// whole model's nodes and values for its elements, only the nodes they
// use (and on piece 0 those no element uses), one layer of ghosts where
// asked for; every node owned by exactly one piece.
void ExpectPiecesMakeTheWhole(const Whole& whole, const std::vector<RankRead>& reads,
                              const std::vector<bool>& ghostsOf)
{
    const std::uint32_t elemNum = whole.elems->GetElemNum();
    const auto nodeNum = static_cast<std::uint32_t>(whole.model->nodes->GetNodeNum());
    const std::int32_t width = whole.model->nodes->GetRowSize();
    std::set<std::uint32_t> usedByAny;
    for (std::uint32_t node : whole.elems->GetConnectivity()) usedByAny.insert(node);
    std::vector<int> ownedBy(elemNum, 0);
    std::vector<int> nodeOwners(nodeNum, 0);
    std::uint32_t next = 0;  // own elements follow one another over the pieces
    for (std::size_t p = 0; p < reads.size(); ++p) {
        const bool ghosts = ghostsOf[std::min(p, ghostsOf.size() - 1)];
        SCOPED_TRACE("piece " + std::to_string(p) + " of " + std::to_string(reads.size()) +
                     (ghosts ? " with ghosts" : ""));
        ASSERT_FALSE(reads[p].fatal) << reads[p].output;
        const ModelPiece& part = reads[p].part;
        EXPECT_EQ(whole.elems->GetElemType(), part.type);
        EXPECT_EQ(elemNum, part.totalElemNum);
        EXPECT_EQ(nodeNum, part.totalNodeNum);
        EXPECT_EQ(next, part.firstOwnElem);
        next += part.OwnElemNum();

        std::set<std::uint32_t> own;
        std::set<std::uint32_t> needed;
        for (std::uint32_t e = 0; e < part.OwnElemNum() + part.GhostElemNum(); ++e) {
            const std::uint32_t global = GlobalElem(part, e);
            ASSERT_LT(global, elemNum);
            EXPECT_EQ(whole.Nodes(global), PieceElemNodes(part, e));
            for (std::uint32_t node : whole.Nodes(global)) {
                needed.insert(node);
                if (e < part.OwnElemNum()) own.insert(node);
            }
            if (e < part.OwnElemNum()) ++ownedBy[global];
        }
        if (p == 0) {
            for (std::uint32_t v = 0; v < nodeNum; ++v) {
                if (usedByAny.count(v) == 0) needed.insert(v);
            }
        }

        // The ghost layer: exactly the other elements that share a node
        // with the piece's own.
        std::set<std::uint32_t> expectedGhosts;
        if (ghosts && reads.size() > 1) {
            for (std::uint32_t e = 0; e < elemNum; ++e) {
                if (e >= part.firstOwnElem && e < part.firstOwnElem + part.OwnElemNum()) continue;
                for (std::uint32_t node : whole.Nodes(e)) {
                    if (own.count(node) != 0) expectedGhosts.insert(e);
                }
            }
        }
        EXPECT_EQ(expectedGhosts,
                  std::set<std::uint32_t>(part.ghostElems.begin(), part.ghostElems.end()));
        EXPECT_TRUE(std::is_sorted(part.ghostElems.begin(), part.ghostElems.end()));

        // Only the nodes it needs, with the whole model's values.
        std::vector<std::uint32_t> rows;
        for (std::uint32_t r = 0; r < part.NodeNum(); ++r) rows.push_back(part.GlobalNode(r));
        EXPECT_EQ(std::vector<std::uint32_t>(needed.begin(), needed.end()), rows);
        EXPECT_EQ(static_cast<std::uint32_t>(width), part.rowSize);
        ASSERT_EQ(std::size_t{part.NodeNum()} * part.rowSize, part.values.size());
        for (std::uint32_t r = 0; r < part.NodeNum(); ++r) {
            const double* mine = part.values.data() + std::size_t{r} * width;
            const double* theirs =
                whole.model->nodes->GetValues().data() + std::size_t{rows[r]} * width;
            ASSERT_TRUE(std::equal(mine, mine + width, theirs)) << "row " << r;
            if (part.nodeShared.empty() || part.nodeShared[r] == 0) ++nodeOwners[rows[r]];
        }
    }
    EXPECT_EQ(elemNum, next);
    EXPECT_EQ(std::vector<int>(elemNum, 1), ownedBy);
    EXPECT_EQ(std::vector<int>(nodeNum, 1), nodeOwners);
}

void ExpectPiecesMakeTheWhole(const Whole& whole, const std::vector<RankRead>& reads, bool ghosts)
{
    ExpectPiecesMakeTheWhole(whole, reads, std::vector<bool>{ghosts});
}

// Shares read in windows of a few hundred bytes, so that rows meet the
// ends of windows everywhere.
class CSmallWindows {
public:
    explicit CSmallWindows(std::size_t bytes) : previous(piece::SetShareWindow(bytes)) {}
    ~CSmallWindows() { piece::SetShareWindow(previous); }
    CSmallWindows(const CSmallWindows&) = delete;
    CSmallWindows& operator=(const CSmallWindows&) = delete;

private:
    std::size_t previous;
};

struct GridCase {
    const char* name;
    ElemType type;
    std::uint32_t nx, ny, nz;
    int pieces;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class PieceOfGrid : public testing::TestWithParam<GridCase> {};

const GridCase kGridCases[] = {
    {"Hex3x2x2In1", ElemType::HEX, 3, 2, 2, 1},
    {"Hex3x2x2In2", ElemType::HEX, 3, 2, 2, 2},
    {"Hex3x2x2In5", ElemType::HEX, 3, 2, 2, 5},
    {"Hex6x5x4In3", ElemType::HEX, 6, 5, 4, 3},
    {"Tet2x2x1In3", ElemType::TET, 2, 2, 1, 3},
    {"Tet4x3x3In4", ElemType::TET, 4, 3, 3, 4},
    {"Quad4x3In4", ElemType::QUAD, 4, 3, 1, 4},
    {"Tri3x2In2", ElemType::TRI, 3, 2, 1, 2},
    // more pieces than elements: some pieces hold nothing
    {"Quad2x1In3", ElemType::QUAD, 2, 1, 1, 3},
};

}  // namespace

TEST_P(PieceOfGrid, PiecesTogetherAreTheWholeModelAndEachHoldsOnlyWhatItNeeds)
{
    const GridCase& c = GetParam();
    testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(c.type, c.nx, c.ny, c.nz)));
    const Whole whole(path);
    for (bool ghosts : {false, true}) {
        ExpectPiecesMakeTheWhole(whole, ReadOnRanks(path, c.pieces, {ghosts, 0}), ghosts);
    }
    // Every rank's rows cut into slices and its share into small windows:
    // the same pieces.
    testsupport::CForcedSlices slices(3);
    CSmallWindows windows(200);
    ExpectPiecesMakeTheWhole(whole, ReadOnRanks(path, c.pieces, {true, 0}), true);
}

INSTANTIATE_TEST_SUITE_P(Grids, PieceOfGrid, testing::ValuesIn(kGridCases),
                         testsupport::CaseName());

namespace {

// Five nodes, of which node 5 no element uses; two element blocks (QUAD id
// 1, TRI id 2), and a view of block 2. Node i sits at (i, 10 i).
const std::string kTwoBlocks =
    "$$$$$$\nNODE\n1\n"
    "5 4\n2\n"
    "1 1 2 pos\n"
    "2 2 2 disp\n"
    "1 0 0 0 0\n"
    "2 1 10 0 0\n"
    "3 2 20 0 0\n"
    "4 3 30 0 0\n"
    "5 4 40 0 0\n"
    "$$$$$$\nELEM_ARY_UNS\n1\nQUAD\n1\n1 1 4 CORNER\n1 4\n"
    "1 1 2 3 4 \n"
    "$$$$$$\nELEM_ARY_UNS\n2\nTRI\n1\n1 1 3 CORNER\n2 3\n"
    "1 1 2 3 \n"
    "2 2 4 3 \n"
    "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n2\n1\n2\n";

// The lines of text that begin with "Error!-->".
std::string ErrorLines(const std::string& text)
{
    std::string errors;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? end : end - start + 1);
        if (line.starts_with("Error!-->")) errors += line;
        // npos + 1 wraps to 0, so going on here would start the text over without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return errors;
}

// Every rank refuses, with exactly the error lines expected.
void ExpectEveryRankRefuses(const std::vector<RankRead>& reads, const std::string& expected)
{
    for (std::size_t r = 0; r < reads.size(); ++r) {
        SCOPED_TRACE("rank " + std::to_string(r) + " of " + std::to_string(reads.size()));
        EXPECT_TRUE(reads[r].fatal);
        EXPECT_EQ(expected, ErrorLines(reads[r].output));
    }
}

}  // namespace

TEST(ModelPiece, ReadsTheArrayAskedForAndGivesUnusedNodesToPieceZero)
{
    testsupport::TempModelFile file(kTwoBlocks);
    const Whole whole(file.path);

    // The view block's array, in two and three pieces.
    for (int pieces : {2, 3}) {
        const std::vector<RankRead> reads = ReadOnRanks(file.path, pieces, {true, 0});
        ExpectPiecesMakeTheWhole(whole, reads, true);
        EXPECT_EQ(2, reads[0].part.elemAryId);
        EXPECT_EQ(ElemType::TRI, reads[0].part.type);
        // Piece 0 holds node 4 (0-based), which no element uses, and owns it.
        ASSERT_FALSE(reads[0].part.nodeIds.empty());
        EXPECT_EQ(4u, reads[0].part.nodeIds.back());
        EXPECT_EQ(0u, reads[0].part.nodeShared.back());
    }

    // Another array through the request; a single piece holds every node.
    const std::vector<RankRead> quads = ReadOnRanks(file.path, 1, {false, 1});
    ASSERT_FALSE(quads[0].fatal) << quads[0].output;
    EXPECT_EQ(1, quads[0].part.elemAryId);
    EXPECT_EQ(ElemType::QUAD, quads[0].part.type);
    EXPECT_EQ(1u, quads[0].part.OwnElemNum());
    EXPECT_EQ(5u, quads[0].part.NodeNum());
    EXPECT_TRUE(quads[0].part.nodeShared.empty());
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 1, 10, 0, 0, 2, 20, 0, 0, 3, 30, 0, 0, 4, 40, 0, 0}),
              quads[0].part.values);
}

TEST(ModelPiece, InfoListsTheArraysAndVariablesOfTheFile)
{
    testsupport::TempModelFile file(kTwoBlocks);
    piece::ModelInfo info;
    {
        testsupport::CQuietStdout quiet;
        info = piece::ReadModelInfo(file.path);
    }
    EXPECT_EQ(5u, info.nodeNum);
    ASSERT_EQ(2u, info.arrays.size());
    EXPECT_EQ(1, info.arrays[0].id);
    EXPECT_EQ(ElemType::QUAD, info.arrays[0].type);
    EXPECT_EQ(1u, info.arrays[0].elemNum);
    EXPECT_EQ(2, info.arrays[1].id);
    EXPECT_EQ(ElemType::TRI, info.arrays[1].type);
    EXPECT_EQ(2u, info.arrays[1].elemNum);
    ASSERT_EQ(2u, info.vars.size());
    EXPECT_EQ("pos", info.vars[0].name);
    EXPECT_EQ(2u, info.vars[1].compNum);
    EXPECT_EQ(2, info.view.elemAryId);
}

TEST(ModelPiece, InfoPassesOverTheRowsThatThePieceReadChecks)
{
    // A short node row: the information is read all the same; reading a
    // piece refuses it (BadPiece).
    std::string text = kTwoBlocks;
    text.replace(text.find("3 2 20 0 0\n"), 11, "3 2 20\n");
    testsupport::TempModelFile file(text);
    piece::ModelInfo info;
    {
        testsupport::CQuietStdout quiet;
        testsupport::CThrowOnFatal throwing;
        info = piece::ReadModelInfo(file.path);
    }
    EXPECT_EQ(5u, info.nodeNum);
    ASSERT_EQ(2u, info.arrays.size());
    EXPECT_EQ(2u, info.arrays[1].elemNum);
    EXPECT_EQ(2, info.view.elemAryId);
}

namespace {

struct BadCase {
    const char* name;
    std::string from;  // replaced in kTwoBlocks
    std::string to;
    // The line of the host's own refusal; empty where the viewer's is the same.
    std::string ownLine;
};

const BadCase kBadCases[] = {
    {"RowShort", "3 2 20 0 0\n", "3 2 20\n", ""},
    {"FirstRowShort", "1 0 0 0 0\n", "1 0 0\n", ""},
    {"UnknownType", "TRI\n", "TRIX\n", ""},
    {"NodeBeyondTheBlock", "2 2 4 3 \n", "2 2 4 9 \n", ""},
    {"NodeBeyondInTheFirstElement", "1 1 2 3 \n", "1 99999 2 3 \n", ""},
    {"NoNodeNumber", "2 2 4 3 \n", "2 2 x 3 \n", ""},
    {"MissingArray", "VECTOR\n2\n", "VECTOR\n7\n", ""},
    {"PositionOfOneComponent", "1 1 2 pos\n2 2 2 disp\n", "1 1 1 pos\n2 2 3 disp\n", ""},
    {"MissingPosition", "VECTOR\n2\n1\n2\n", "VECTOR\n2\n5\n2\n",
     "Error!-->The view block names position variable 5, which the node block does not hold "
     "(line 36)\n"},
    {"MissingDisplacement", "VECTOR\n2\n1\n2\n", "VECTOR\n2\n1\n6\n",
     "Error!-->The view block names displacement variable 6, which the node block does not "
     "hold (line 37)\n"},
    // the first of two faults: a row in front of a bad head
    {"RowBeforeABadHead", "3 2 20 0 0\n", "3 2 20\n", ""},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadPiece : public testing::TestWithParam<BadCase> {};

}  // namespace

TEST_P(BadPiece, RefusesTheFileWithTheViewersErrorInEveryPiece)
{
    const BadCase& c = GetParam();
    std::string text = kTwoBlocks;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, c.from.size(), c.to);
    if (std::string(c.name) == "RowBeforeABadHead") {
        text.replace(text.find("1 4\n1 1 2 3 4"), 3, "x 4");
    }
    testsupport::TempModelFile file(text);

    const testsupport::QuietLoad load = testsupport::LoadQuietly(file.path);
    EXPECT_EQ(nullptr, load.model);
    const std::string viewer = ErrorLines(load.output);
    const std::string expected = c.ownLine.empty() ? viewer : c.ownLine;
    ASSERT_FALSE(expected.empty());
    for (int pieces : {1, 2, 3}) ExpectEveryRankRefuses(ReadOnRanks(file.path, pieces, {true, 0}), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, BadPiece, testing::ValuesIn(kBadCases), testsupport::CaseName());

TEST(ModelPiece, RefusesAnArrayTheFileDoesNotHold)
{
    testsupport::TempModelFile file(kTwoBlocks);
    ExpectEveryRankRefuses(
        ReadOnRanks(file.path, 2, {false, 3}),
        "Error!-->Element array 3 was asked for, which the model does not hold\n");
}

namespace {

// A grid with one row spoilt: the row `at` of the node rows or element
// lines (a fraction from 0 to 1 of them), with text in place of the row.
struct SpoiltRow {
    const char* name;
    bool nodes;
    double at;
    std::string row;  // the row's new text; "" cuts the file off in front of it
};

const SpoiltRow kSpoiltRows[] = {
    {"ShortNodeRowEarly", true, 0.1, "7 1 2"},
    {"ShortNodeRowMiddle", true, 0.45, "7 1 2"},
    {"ShortNodeRowLate", true, 0.8, "7 1 2"},
    {"LastNodeRowShort", true, 1.0, "7 1 2"},
    {"BadNodeNumberEarly", false, 0.15, "9 1 2 3 4 0 6 7 8"},
    {"BadNodeNumberMiddle", false, 0.55, "9 1 2 3 4 5 6 7 z"},
    {"ShortElementLineLate", false, 0.9, "9 1 2 3"},
    {"NodeBeyondLate", false, 0.75, "9 1 2 3 4 5 6 7 99999"},
    {"NodeBeyondInTheLastElement", false, 1.0, "9 1 2 3 4 5 6 7 100000"},
    // a row longer than the line reader takes at once: it reads two rows
    {"LongNodeRow", true, 0.6, "7 1 2 3 4 5 6" + std::string(600, ' ')},
    {"LongElementLine", false, 0.3, "9 1 2 3 4 5 6 7 8" + std::string(700, ' ') + "1 2"},
    {"CutInTheNodeRows", true, 0.6, ""},
    {"CutInTheElementLines", false, 0.4, ""},
};

void PrintTo(const SpoiltRow& c, std::ostream* os) { *os << c.name; }

class SpoiltGrid : public testing::TestWithParam<SpoiltRow> {};

// The text of a 6 x 5 x 4 HEX grid with the row spoilt.
std::string SpoiltGridText(const testsupport::TempFolder& folder, const SpoiltRow& c)
{
    const std::string path = folder.Path("grid.model");
    EXPECT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(ElemType::HEX, 6, 5, 4)));
    std::string text = testsupport::ReadText(path);
    // the node rows follow the variable lines, the element lines the CORNER line
    const std::size_t nodesBegin = text.find("disp\n") + 5;
    const std::size_t nodesEnd = text.find("$$$$$$\nELEM");
    const std::size_t elemsBegin = text.find('\n', text.find("CORNER\n") + 7) + 1;
    const std::size_t elemsEnd = text.find("$$$$$$\nVIEW");
    const std::size_t begin = c.nodes ? nodesBegin : elemsBegin;
    const std::size_t end = c.nodes ? nodesEnd : elemsEnd;
    std::size_t row = begin + static_cast<std::size_t>(c.at * static_cast<double>(end - begin));
    if (row >= end) row = end - 1;
    row = text.rfind('\n', row - 1) + 1;
    if (row < begin) row = begin;
    const std::size_t rowEnd = text.find('\n', row);
    if (c.row.empty()) return text.substr(0, row);
    return text.replace(row, rowEnd - row, c.row);
}

}  // namespace

TEST_P(SpoiltGrid, EveryRankRefusesWithTheViewersLine)
{
    const SpoiltRow& c = GetParam();
    testsupport::TempFolder folder;
    testsupport::TempModelFile file(SpoiltGridText(folder, c));
    const testsupport::QuietLoad load = testsupport::LoadQuietly(file.path);
    const std::string viewer = ErrorLines(load.output);
    for (int pieces : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(pieces) + " ranks");
        const std::vector<RankRead> reads = ReadOnRanks(file.path, pieces, {true, 0});
        if (load.model != nullptr) {
            // a long row that the viewer takes as two, both whole
            ExpectPiecesMakeTheWhole(Whole(file.path), reads, true);
            continue;
        }
        ASSERT_FALSE(viewer.empty());
        ExpectEveryRankRefuses(reads, viewer);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SpoiltGrid, testing::ValuesIn(kSpoiltRows),
                         testsupport::CaseName());

namespace {

// The grid's rows numbered otherwise than one by one from the first: where
// their ends are not where the numbers put them, the rows themselves tell.
struct Numbering {
    const char* name;
    // the number of row r (from 0) of a block of n rows
    std::uint64_t (*number)(std::uint64_t r, std::uint64_t n);
};

const Numbering kNumberings[] = {
    {"AllZero", [](std::uint64_t, std::uint64_t) -> std::uint64_t { return 0; }},
    {"FromZero", [](std::uint64_t r, std::uint64_t) { return r; }},
    {"Backwards", [](std::uint64_t r, std::uint64_t n) { return n - r; }},
    // a gap three quarters of the way, far from the first rows: the number
    // the last row should have stands two rows before it
    {"WithAGap", [](std::uint64_t r, std::uint64_t n) { return r < n / 4 * 3 ? r + 1 : r + 3; }},
};

void PrintTo(const Numbering& c, std::ostream* os) { *os << c.name; }

class RowNumbers : public testing::TestWithParam<Numbering> {};

// The rows of text renumbered: every line from the first row of a block on,
// for rows lines.
void Renumber(std::string& text, std::size_t begin, std::uint64_t rows, const Numbering& c)
{
    std::size_t at = begin;
    for (std::uint64_t r = 0; r < rows; ++r) {
        const std::size_t space = text.find(' ', at);
        text.replace(at, space - at, std::to_string(c.number(r, rows)));
        at = text.find('\n', at) + 1;
    }
}

}  // namespace

TEST_P(RowNumbers, PiecesAreTheWholeModelHoweverTheRowsAreNumbered)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    const grid::StructuredMesh mesh = grid::MakeGrid(ElemType::HEX, 16, 16, 16);
    ASSERT_TRUE(grid::WriteModelFile(path, mesh));
    std::string text = testsupport::ReadText(path);
    Renumber(text, text.find("disp\n") + 5, mesh.nodeNum, GetParam());
    Renumber(text, text.find('\n', text.find("CORNER\n") + 7) + 1, mesh.elemNum, GetParam());
    testsupport::TempModelFile file(text);
    const Whole whole(file.path);
    ASSERT_NE(nullptr, whole.model) << whole.load.output;
    for (int pieces : {1, 3}) {
        ExpectPiecesMakeTheWhole(whole, ReadOnRanks(file.path, pieces, {true, 0}), true);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, RowNumbers, testing::ValuesIn(kNumberings),
                         testsupport::CaseName());

TEST(ModelPiece, EachRankReadsItsShareOfTheFile)
{
    // 4 ranks on a grid of 40 x 40 x 40 HEX cells (about 7 MB): each reads
    // its quarter and the blocks' heads, its first row's of each block and
    // a few windows of rows to find where the rows end. Each on one thread,
    // so that the thread's count of bytes read is the rank's.
    testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(ElemType::HEX, 40, 40, 40)));
    const auto size = static_cast<double>(testsupport::ReadText(path).size());
    const std::vector<RankRead> reads = ReadOnRanks(path, 4, {{true, 0}}, true);
    for (std::size_t r = 0; r < reads.size(); ++r) {
        SCOPED_TRACE("rank " + std::to_string(r));
        ASSERT_FALSE(reads[r].fatal) << reads[r].output;
        EXPECT_LT(static_cast<double>(reads[r].bytesRead), 0.4 * size);
        EXPECT_GT(static_cast<double>(reads[r].bytesRead), 0.2 * size);
    }
}

TEST(ModelPiece, AShareOfAFileCutShortWhileItIsReadEndsWhereItsBytesEnd)
{
    // The file cut in the middle of its node rows once opened and laid
    // out: the share's rows end there, with the line reader's refusal.
    testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(ElemType::HEX, 10, 10, 10)));
    const std::string text = testsupport::ReadText(path);
    const piece::CModelFile file(path);
    piece::ModelLayout layout = piece::ReadModelLayout(file, true);
    ASSERT_FALSE(layout.failed) << layout.output;
    const piece::RowBlock& nodes = layout.blocks[0];
    const std::size_t cut = text.find('\n', static_cast<std::size_t>(
                                                 nodes.begin + (nodes.end - nodes.begin) / 2)) + 1;
    std::filesystem::resize_file(path, cut);

    std::vector<double> values;
    const piece::ShareRead read =
        piece::ParseShare(file, nodes, piece::ShareOf(file, nodes, 0, 1), &values, nullptr);
    ASSERT_TRUE(read.fault.any);
    EXPECT_EQ("The file was cut short while it was read", read.what);
    const std::uint64_t rowsLeft = static_cast<std::uint64_t>(
        std::count(text.begin() + nodes.begin, text.begin() + static_cast<std::ptrdiff_t>(cut), '\n'));
    EXPECT_EQ(rowsLeft, read.fault.row);
    EXPECT_EQ(rowsLeft, read.rows);
    EXPECT_EQ(rowsLeft * nodes.fields, values.size());
}

TEST(ModelPiece, RanksThatAskForGhostsOrNotReadTogether)
{
    // Each rank's filters ask for ghosts or not: those that ask get their
    // layer, the others none, and the read goes through on every rank.
    testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(ElemType::HEX, 4, 3, 3)));
    const Whole whole(path);
    const std::vector<RankRead> reads =
        ReadOnRanks(path, 3, {{false, 0}, {true, 0}, {false, 0}});
    EXPECT_GT(reads[1].part.GhostElemNum(), 0u);
    ExpectPiecesMakeTheWhole(whole, reads, {false, true, false});
}

TEST(ModelPiece, RanksThatAskForDifferentArraysRefuseTogether)
{
    testsupport::TempModelFile file(kTwoBlocks);
    ExpectEveryRankRefuses(
        ReadOnRanks(file.path, 2, {{false, 1}, {false, 2}}),
        "Error!-->The processes that share the model file ask for different element arrays\n");
}
