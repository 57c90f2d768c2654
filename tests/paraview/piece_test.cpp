// Pieces of a model file, as the ParaView reader reads them on each of
// several processes, held against the whole model as the viewer loads it.
#include "paraview/piece/model_piece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "fatal.h"
#include "grid/mesh_grid.h"
#include "loader.h"
#include "model/load.h"
#include "standard_output.h"
#include "temp_folder.h"

namespace {

using piece::ModelPiece;
using piece::PieceRequest;

// The whole model, loaded as the viewer loads it.
struct Whole {
    // Needs a file that loads: LoadQuietly leaves the model null for a refused one, and the body
    // uses it at once.
    explicit Whole(const std::string& path) : load(testsupport::LoadQuietly(path))
    {
        model = load.model.get();
        elems = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry);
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

// elemAryId is left as PieceRequest sets it, which picks the array the view block names. What the
// read prints is swallowed until the function returns.
ModelPiece Read(const std::string& path, std::uint32_t p, std::uint32_t n, bool ghosts)
{
    PieceRequest request;
    request.piece = p;
    request.pieces = n;
    request.ghostCells = ghosts;
    testsupport::CQuietStdout quiet;
    return piece::ReadModelPiece(path, request);
}

// Element e of the piece (own first, then ghosts) in global node numbers,
// through the piece's rows: what the reader hands to VTK, mapped back.
std::vector<std::uint32_t> PieceElemNodes(const ModelPiece& part, std::uint32_t e)
{
    const bool isOwn = e < part.OwnElemNum();
    // Own and ghost elements lie in two arrays, each counted from 0, so a ghost's number has the
    // own count taken off. With 1 own element, e = 1 is ghost 0.
    const field::CElemAry_UNS& array = isOwn ? *part.own : *part.ghost;
    const std::uint32_t local = isOwn ? e : e - part.OwnElemNum();
    std::vector<std::uint32_t> nodes;
    for (std::uint32_t k = 0; k < part.nodesPerElem; ++k) {
        const std::uint32_t node =
            array.GetConnectivity()[std::size_t{local} * part.nodesPerElem + k];
        // nodeMap turns a node of the array into a row of the piece, and GlobalNode turns that row
        // back into the file's number; a mistake in either shows as a wrong node in the result.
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

struct GridCase {
    const char* name;
    ElemType type;
    std::uint32_t nx, ny, nz;
    std::uint32_t pieces;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class PieceOfGrid : public testing::TestWithParam<GridCase> {};

// One piece checks the path without neighbours, the others how elements and shared nodes are
// divided. Quad2x1In3 spreads 2 elements over 3 pieces, so a piece without own elements has to
// come out empty, with no ghosts and no nodes.
const GridCase kGridCases[] = {
    {"Hex3x2x2In1", ElemType::HEX, 3, 2, 2, 1},
    {"Hex3x2x2In2", ElemType::HEX, 3, 2, 2, 2},
    {"Hex3x2x2In5", ElemType::HEX, 3, 2, 2, 5},
    {"Tet2x2x1In3", ElemType::TET, 2, 2, 1, 3},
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
    const std::uint32_t elemNum = whole.elems->GetElemNum();
    const auto nodeNum = static_cast<std::uint32_t>(whole.model->nodes->GetNodeNum());
    const std::int32_t width = whole.model->nodes->GetRowSize();

    std::vector<int> ownedBy(elemNum, 0);
    std::vector<int> nodeOwners(nodeNum, 0);
    for (bool ghosts : {false, true}) {
        // Counted afresh for each pass; without this the second pass would end at 2 for each
        // element and node.
        std::fill(ownedBy.begin(), ownedBy.end(), 0);
        std::fill(nodeOwners.begin(), nodeOwners.end(), 0);
        std::uint32_t next = 0;  // own elements follow one another over the pieces
        for (std::uint32_t p = 0; p < c.pieces; ++p) {
            SCOPED_TRACE("piece " + std::to_string(p) + (ghosts ? " with ghosts" : ""));
            const ModelPiece part = Read(path, p, c.pieces, ghosts);
            EXPECT_EQ(whole.elems->GetElemType(), part.type);
            EXPECT_EQ(elemNum, part.totalElemNum);
            EXPECT_EQ(nodeNum, part.totalNodeNum);
            // next is the sum of the own counts so far, so a gap or an overlap between
            // neighbouring pieces shows here, also when a piece is empty.
            EXPECT_EQ(next, part.firstOwnElem);
            next += part.OwnElemNum();

            // Every element of the piece has the whole model's nodes.
            std::set<std::uint32_t> own;
            // own has the nodes of the piece's own elements, needed those of its ghosts as well.
            // The first decides which ghosts are expected below, the second which node rows.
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

            // The ghost layer: exactly the other elements that share a node
            // with the piece's own.
            std::set<std::uint32_t> expectedGhosts;
            if (ghosts && c.pieces > 1) {
                for (std::uint32_t e = 0; e < elemNum; ++e) {
                    if (e >= part.firstOwnElem && e < part.firstOwnElem + part.OwnElemNum()) {
                        continue;
                    }
                    for (std::uint32_t node : whole.Nodes(e)) {
                        // One shared node is enough, and the set takes an element once however
                        // many nodes it shares.
                        if (own.count(node) != 0) expectedGhosts.insert(e);
                    }
                }
            }
            EXPECT_EQ(expectedGhosts,
                      std::set<std::uint32_t>(part.ghostElems.begin(), part.ghostElems.end()));

            // Only the nodes of its elements, with the whole model's values.
            std::vector<std::uint32_t> rows;
            for (std::uint32_t r = 0; r < part.NodeNum(); ++r) rows.push_back(part.GlobalNode(r));
            // The set runs in rising order, so rows must be rising too, with no node missing or
            // extra. That holds for piece 0 as well because these grids leave no node unused;
            // unused ones would be added to piece 0.
            EXPECT_EQ(std::vector<std::uint32_t>(needed.begin(), needed.end()), rows);
            ASSERT_EQ(static_cast<std::int32_t>(part.NodeNum()), part.nodes->GetNodeNum());
            EXPECT_EQ(width, part.nodes->GetRowSize());
            for (std::uint32_t r = 0; r < part.NodeNum(); ++r) {
                const double* mine = part.nodes->GetValues().data() + std::size_t{r} * width;
                const double* theirs =
                    whole.model->nodes->GetValues().data() + std::size_t{rows[r]} * width;
                ASSERT_TRUE(std::equal(mine, mine + width, theirs)) << "row " << r;
                // An empty nodeShared means that the piece owns each of its nodes; otherwise 0
                // marks a node this piece owns and 1 a node that belongs to another piece. A node
                // on a border is held by several pieces but must be counted for one.
                if (part.nodeShared.empty() || part.nodeShared[r] == 0) ++nodeOwners[rows[r]];
            }
        }
        // Every element in exactly one piece, every node owned by one.
        EXPECT_EQ(elemNum, next);
        EXPECT_EQ(std::vector<int>(elemNum, 1), ownedBy);
        EXPECT_EQ(std::vector<int>(nodeNum, 1), nodeOwners);
    }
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

}  // namespace

TEST(ModelPiece, ReadsTheArrayAskedForAndGivesUnusedNodesToPieceZero)
{
    testsupport::TempModelFile file(kTwoBlocks);

    // The view block's array, in two pieces.
    const ModelPiece first = Read(file.path, 0, 2, true);
    const ModelPiece second = Read(file.path, 1, 2, true);
    EXPECT_EQ(2, first.elemAryId);
    EXPECT_EQ(ElemType::TRI, first.type);
    EXPECT_EQ(1u, first.OwnElemNum());
    EXPECT_EQ(1u, first.GhostElemNum());
    // Piece 0 holds node 4 (0-based), which no element uses, and owns it.
    const std::vector<std::uint32_t> firstRows = {0, 1, 2, 3, 4};
    EXPECT_EQ(firstRows, first.nodeIds);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 1, 0}), first.nodeShared);
    // Piece 1's ghost is element 0: nodes 0 to 2 belong to piece 0.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}), second.nodeIds);
    // Nodes 1 and 2 are corners of piece 1's own element as well, yet piece 0 owns them.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 1, 1, 0}), second.nodeShared);

    // Another array through the request; a single piece holds every node.
    PieceRequest request;
    // piece and pieces keep their defaults, which ask for a single piece. The QUAD uses nodes 0 to
    // 3; node 4 comes along as an unused one, which makes five.
    request.elemAryId = 1;
    testsupport::CQuietStdout quiet;
    const ModelPiece quads = piece::ReadModelPiece(file.path, request);
    EXPECT_EQ(1, quads.elemAryId);
    EXPECT_EQ(ElemType::QUAD, quads.type);
    EXPECT_EQ(1u, quads.OwnElemNum());
    EXPECT_EQ(5u, quads.NodeNum());
    EXPECT_TRUE(quads.nodeShared.empty());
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
    {"UnknownType", "TRI\n", "TRIX\n", ""},
    {"NodeBeyondTheBlock", "2 2 4 3 \n", "2 2 4 9 \n", ""},
    {"MissingArray", "VECTOR\n2\n", "VECTOR\n7\n", ""},
    {"PositionOfOneComponent", "1 1 2 pos\n2 2 2 disp\n", "1 1 1 pos\n2 2 3 disp\n", ""},
    {"MissingPosition", "VECTOR\n2\n1\n2\n", "VECTOR\n2\n5\n2\n",
     "Error!-->The view block names position variable 5, which the node block does not hold "
     "(line 36)\n"},
    {"MissingDisplacement", "VECTOR\n2\n1\n2\n", "VECTOR\n2\n1\n6\n",
     "Error!-->The view block names displacement variable 6, which the node block does not "
     "hold (line 37)\n"},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadPiece : public testing::TestWithParam<BadCase> {};

// What reading writes before it fails, the fatal error made to throw.
template <class Read>
std::string FailingRead(Read&& read)
{
    // Both guards last until the function ends, so the text is taken while the capture is still in
    // place. An exception of another type is not caught here and fails the test.
    testsupport::CThrowOnFatal throwing;
    testsupport::CCapturedStdout captured;
    bool failed = false;
    try {
        read();
    } catch (const field::FatalModelExit&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    return captured.Text();
}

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

}  // namespace

TEST_P(BadPiece, RefusesTheFileWithTheViewersErrorInEveryPiece)
{
    const BadCase& c = GetParam();
    std::string text = kTwoBlocks;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, c.from.size(), c.to);
    testsupport::TempModelFile file(text);

    const testsupport::QuietLoad load = testsupport::LoadQuietly(file.path);
    EXPECT_EQ(nullptr, load.model);
    const std::string viewer = ErrorLines(load.output);
    const std::string expected = c.ownLine.empty() ? viewer : c.ownLine;
    // Without this, two reads that write no error line would compare equal.
    ASSERT_FALSE(expected.empty());
    // Three reads: 0 of 1, 0 of 2 and 1 of 2. Each process reads on its own, so each has to come
    // to the same error line whichever piece it holds.
    for (std::uint32_t pieces : {1u, 2u}) {
        for (std::uint32_t p = 0; p < pieces; ++p) {
            SCOPED_TRACE(std::to_string(p) + " of " + std::to_string(pieces));
            const std::string errors = ErrorLines(FailingRead([&] {
                PieceRequest request;
                request.piece = p;
                request.pieces = pieces;
                request.ghostCells = true;
                piece::ReadModelPiece(file.path, request);
            }));
            EXPECT_EQ(expected, errors);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadPiece, testing::ValuesIn(kBadCases), testsupport::CaseName());

TEST(ModelPiece, RefusesAnArrayTheFileDoesNotHold)
{
    testsupport::TempModelFile file(kTwoBlocks);
    const std::string errors = ErrorLines(FailingRead([&] {
        PieceRequest request;
        // The file holds arrays 1 and 2. The number comes from the request and not from the file,
        // so the message has no line to name.
        request.elemAryId = 3;
        piece::ReadModelPiece(file.path, request);
    }));
    EXPECT_EQ("Error!-->Element array 3 was asked for, which the model does not hold\n", errors);
}
