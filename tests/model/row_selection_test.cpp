// Readers that keep part of a block, and the message sink: what a host that
// holds one piece of a model (the ParaView reader) builds on.
#include "format/row_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fatal.h"
#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
#include "temp_folder.h"

using field::CElemAry_UNS;
using field::CElemAryRegistry;
using field::CNodeAry;
using field::FileOffset;
using testsupport::TempModelFile;

namespace {

// Four nodes of one 2-component variable; row r holds (r, 10 r).
const std::string kNodeBlock =
    "$$$$$$\nNODE\n1\n"
    "4 2\n1\n"
    "1 1 2 pos\n"
    "1 0 0\n"
    "2 1 10\n"
    "3 2 20\n"
    "4 3 30\n";

// Two element blocks: four LINEs (ids 1) and one TRI (id 2), then a view.
const std::string kElemBlocks =
    "$$$$$$\nELEM_ARY_UNS\n1\nLINE\n1\n1 1 2 CORNER\n4 2\n"
    "1 1 2 \n"
    "2 2 3 \n"
    "3 3 4 \n"
    "4 4 1 \n"
    "$$$$$$\nELEM_ARY_UNS\n2\nTRI\n1\n1 1 3 CORNER\n1 3\n"
    "1 1 2 3 \n";
const std::string kView = "$$$$$$\nVIEW\n1\nlabel\nSCALAR\n1\n1\n1\n";

// Keeps the node rows whose 0-based number is in the set. Begin tells how many rows Keep will
// accept, and here that is the size of the set, so the set may hold only numbers that occur in the
// block: {1, 3} promises two rows of the four.
class CKeepRows : public field::CNodeRowSelection {
public:
    explicit CKeepRows(std::set<std::uint32_t> keepIn) : keep(std::move(keepIn)) {}
    std::uint32_t Begin(std::uint32_t nodeNumIn) override
    {
        nodeNum = nodeNumIn;
        return static_cast<std::uint32_t>(keep.size());
    }
    bool Keep(std::uint32_t node) override
    {
        // Recorded before the answer is given, so a test also sees the refused rows and the order
        // in which the reader asks.
        asked.push_back(node);
        return keep.count(node) != 0;
    }

    std::set<std::uint32_t> keep;
    std::uint32_t nodeNum = 0;
    std::vector<std::uint32_t> asked;
};

// Keeps the elements whose number is in keep[block]; records what it is told.
class CKeepElems : public field::CElemRowSelection {
public:
    explicit CKeepElems(std::vector<std::set<std::uint32_t>> keepIn) : keep(std::move(keepIn)) {}
    // block is the position of the block among those read, counting from 0, not its id. Keep is
    // not told the block, so it is remembered in current; a block beyond the list promises 0
    // elements, and Keep then refuses each of its elements.
    std::uint32_t Begin(std::uint32_t block, ElemType type, std::uint32_t elemNum) override
    {
        blocks.push_back({block, type, elemNum});
        current = block;
        return block < keep.size() ? static_cast<std::uint32_t>(keep[block].size()) : 0;
    }
    bool Keep(std::uint32_t elem, const std::uint32_t* nodes, std::uint32_t count) override
    {
        seen.push_back(std::vector<std::uint32_t>(nodes, nodes + count));
        return current < keep.size() && keep[current].count(elem) != 0;
    }

    struct Block {
        std::uint32_t block;
        ElemType type;
        std::uint32_t elemNum;
    };
    std::vector<std::set<std::uint32_t>> keep;
    std::uint32_t current = 0;
    std::vector<Block> blocks;
    std::vector<std::vector<std::uint32_t>> seen;
};

// The output of reading the node block with the selection (nullptr: all),
// and the fatal error, if any, as the text written before it.
struct NodeRead {
    std::string output;
    bool fatal = false;
    FileOffset offset = 0;
};

NodeRead ReadNodes(const std::string& path, CNodeAry& nodes, field::CNodeRowSelection* rows)
{
    testsupport::CThrowOnFatal throwing;
    NodeRead read;
    testing::internal::CaptureStdout();
    try {
        nodes.ReadBlock(path, read.offset, rows);
    } catch (const field::FatalModelExit&) {
        read.fatal = true;
    }
    // Reached after a fatal error as well as after a full read, so the capture is closed either
    // way; googletest aborts when a second one is begun while one is open.
    read.output = testing::internal::GetCapturedStdout();
    return read;
}

// The id must be in the registry, because the item is dereferenced without a check. The cast to a
// reference throws std::bad_cast for an array of another kind instead of giving a null pointer.
const CElemAry_UNS& Array(const CElemAryRegistry& registry, std::int32_t id)
{
    return dynamic_cast<const CElemAry_UNS&>(*registry.Item(id));
}

}  // namespace

TEST(NodeRowSelection, KeepsTheChosenRowsInFileOrderAndReadsTheWholeBlock)
{
    TempModelFile file(kNodeBlock + kElemBlocks);
    // Takes up whatever the constructors print. It has to be closed before ReadNodes opens its own
    // capture.
    testing::internal::CaptureStdout();
    auto whole = std::make_unique<CNodeAry>();
    auto part = std::make_unique<CNodeAry>();
    testing::internal::GetCapturedStdout();

    NodeRead all = ReadNodes(file.path, *whole, nullptr);
    CKeepRows rows({1, 3});
    NodeRead some = ReadNodes(file.path, *part, &rows);

    EXPECT_FALSE(some.fatal);
    EXPECT_EQ(all.output, some.output);
    EXPECT_EQ(all.offset, some.offset);
    EXPECT_EQ(4u, rows.nodeNum);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}), rows.asked);
    EXPECT_EQ(2, part->GetNodeNum());
    EXPECT_EQ(whole->GetVarIds(), part->GetVarIds());
    // Values lie row after row, the two components of a node together: rows 1 and 3 of (r, 10 r)
    // give 1, 10, 3, 30.
    EXPECT_EQ((std::vector<double>{1, 10, 3, 30}), part->GetValues());

    // Keeping none leaves the variables and no values.
    CKeepRows none({});
    // The same object is read again from offset 0: the two rows of the first read must be gone,
    // not added to.
    ReadNodes(file.path, *part, &none);
    EXPECT_EQ(0, part->GetNodeNum());
    EXPECT_EQ(whole->GetVarIds(), part->GetVarIds());
    EXPECT_TRUE(part->GetValues().empty());
}

TEST(NodeRowSelection, RefusesABadRowItDoesNotKeepAsAWholeReadDoes)
{
    // Row 3 holds one of its two values; only row 0 is kept.
    std::string text = kNodeBlock;
    text.replace(text.find("3 2 20\n"), 7, "3 2\n");
    TempModelFile file(text);
    testing::internal::CaptureStdout();
    CNodeAry whole;
    CNodeAry part;
    testing::internal::GetCapturedStdout();

    NodeRead all = ReadNodes(file.path, whole, nullptr);
    CKeepRows rows({0});
    NodeRead some = ReadNodes(file.path, part, &rows);
    EXPECT_TRUE(all.fatal);
    EXPECT_TRUE(some.fatal);
    EXPECT_EQ("Error!-->Node row holds 1 of 2 values (line 9)\n", some.output);
    EXPECT_EQ(all.output, some.output);
}

TEST(ElemRowSelection, EachBlockKeepsItsChosenElementsUnderItsId)
{
    TempModelFile file(kNodeBlock + kElemBlocks + kView);
    // ReadBlocks starts at a byte offset, here just behind the node block. Line numbers still
    // count from the top of the file, so the ten lines of the node block are part of those checked
    // below.
    FileOffset start = static_cast<FileOffset>(kNodeBlock.size());

    CElemAryRegistry whole;
    FileOffset wholeEnd = start;
    EXPECT_EQ(1, whole.ReadBlocks(file.path, wholeEnd));

    // Block 0 keeps its elements 1 and 3, block 1 none.
    CKeepElems rows({{1, 3}, {}});
    CElemAryRegistry part;
    FileOffset partEnd = start;
    EXPECT_EQ(1, part.ReadBlocks(file.path, partEnd, &rows));
    EXPECT_EQ(wholeEnd, partEnd);

    ASSERT_EQ(2u, rows.blocks.size());
    EXPECT_EQ(0u, rows.blocks[0].block);
    EXPECT_EQ(ElemType::LINE, rows.blocks[0].type);
    EXPECT_EQ(4u, rows.blocks[0].elemNum);
    EXPECT_EQ(1u, rows.blocks[1].block);
    EXPECT_EQ(ElemType::TRI, rows.blocks[1].type);
    // Every element line is shown, with 0-based node numbers.
    const std::vector<std::vector<std::uint32_t>> seen = {{0, 1},
                                                          {1, 2},
                                                          {2, 3},
                                                          {3, 0},
                                                          {0, 1, 2}};
    EXPECT_EQ(seen, rows.seen);

    // A block of which nothing is kept still enters the registry.
    EXPECT_EQ(whole.Ids(), part.Ids());
    const CElemAry_UNS& lines = Array(part, 1);
    EXPECT_EQ(ElemType::LINE, lines.GetElemType());
    EXPECT_EQ(2u, lines.GetElemNum());
    // Elements 1 and 3 follow each other without a gap and keep the file's node numbers: (1, 2),
    // then (3, 0).
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 0}), lines.GetConnectivity());
    // The node count and its line follow the kept elements.
    EXPECT_EQ(4u, lines.GetNodeNum());
    EXPECT_EQ(21, lines.GetMaxNodeLine());
    const CElemAry_UNS& tris = Array(part, 2);
    EXPECT_EQ(ElemType::TRI, tris.GetElemType());
    EXPECT_EQ(0u, tris.GetElemNum());
}

TEST(ElemRowSelection, RefusesABadLineItDoesNotKeepAsAWholeReadDoes)
{
    // Element 3 of the LINE block names node 0.
    std::string text = kNodeBlock + kElemBlocks + kView;
    text.replace(text.find("3 3 4 \n"), 7, "3 3 0 \n");
    TempModelFile file(text);
    const auto start = static_cast<FileOffset>(kNodeBlock.size());

    auto read = [&](field::CElemRowSelection* rows) {
        testsupport::CThrowOnFatal throwing;
        CElemAryRegistry registry;
        FileOffset offset = start;
        testing::internal::CaptureStdout();
        bool fatal = false;
        try {
            registry.ReadBlocks(file.path, offset, rows);
        } catch (const field::FatalModelExit&) {
            fatal = true;
        }
        EXPECT_TRUE(fatal);
        return testing::internal::GetCapturedStdout();
    };
    CKeepElems rows({{0}, {}});
    const std::string some = read(&rows);
    EXPECT_EQ(read(nullptr), some);
    EXPECT_EQ(
        "Error!-->Element line node number \"0\" is not a node number from 1 to 2147483647 "
        "(line 20)\n",
        some);
}

namespace {

// The sink is a plain function with no object to write to, so the text gathers in this global; a
// check of it has to start from an empty string.
std::string g_sunk;
void Sink(std::string_view bytes) { g_sunk += bytes; }

}  // namespace

TEST(MessageSink, TakesEveryLineInsteadOfStandardOutput)
{
    g_sunk.clear();
    testing::internal::CaptureStdout();
    field::MessageSink previous = field::SetMessageSink(&Sink);
    field::WriteLine("Error!-->first");
    field::WriteRaw("raw ");
    field::WriteLine("second");
    // SetMessageSink hands back the sink it replaces: this one call checks that Sink was in place
    // and puts the earlier one back.
    EXPECT_EQ(&Sink, field::SetMessageSink(previous));
    field::WriteLine("to standard output");
    EXPECT_EQ("to standard output\n", testing::internal::GetCapturedStdout());
    // WriteLine ends its text with a newline and WriteRaw does not, so the raw text and the next
    // message share one line.
    EXPECT_EQ("Error!-->first\nraw second\n", g_sunk);

    // A fatal error's line goes the same way before the handler runs.
    g_sunk.clear();
    testsupport::CThrowOnFatal throwing;
    previous = field::SetMessageSink(&Sink);
    EXPECT_THROW(field::FatalInputError("bad", 7), field::FatalModelExit);
    field::SetMessageSink(previous);
    EXPECT_EQ("Error!-->bad (line 7)\n", g_sunk);
}

TEST(ModelFileParts, ReadModelFileKeepsThePartsAndTellsWhereTheElementsBegin)
{
    TempModelFile file(kNodeBlock + kElemBlocks + kView);
    CKeepRows nodeRows({2});
    CKeepElems elemRows({{0}, {0}});
    ModelFileParts parts;
    parts.nodeRows = &nodeRows;
    parts.elemRows = &elemRows;
    testing::internal::CaptureStdout();
    {
        CNodeAry nodes;
        CElemAryRegistry registry;
        ViewSettings view;
        ReadModelFile(file.path, nodes, registry, view, parts);
        // The two selections do not depend on each other: element 0 of the LINE block is kept
        // though its nodes 0 and 1 are not, and the read still succeeds.
        EXPECT_EQ(1, nodes.GetNodeNum());
        EXPECT_EQ((std::vector<double>{2, 20}), nodes.GetValues());
        EXPECT_EQ(1u, Array(registry, 1).GetElemNum());
        EXPECT_EQ(1u, Array(registry, 2).GetElemNum());
        EXPECT_EQ(1, view.elemAryId);
    }
    testing::internal::GetCapturedStdout();
    // ReadModelFile writes this one back into parts: the byte where the first element block
    // begins, which is the length of the node block.
    EXPECT_EQ(static_cast<FileOffset>(kNodeBlock.size()), parts.elemBlocksOffset);
}

namespace {

// A selection that wants no row and no check of the rows. ChecksRows returning false lets the
// reader pass over the rows without asking Keep, so asked must stay 0. CKeepRows does not override
// it, and there the rows it refuses are still checked.
class CUnreadNodes : public field::CNodeRowSelection {
public:
    std::uint32_t Begin(std::uint32_t) override { return 0; }
    bool Keep(std::uint32_t) override
    {
        ++asked;
        return false;
    }
    bool ChecksRows() const override { return false; }
    int asked = 0;
};

class CUnreadElems : public field::CElemRowSelection {
public:
    std::uint32_t Begin(std::uint32_t, ElemType, std::uint32_t elemNum) override
    {
        counts.push_back(elemNum);
        return 0;
    }
    bool Keep(std::uint32_t, const std::uint32_t*, std::uint32_t) override
    {
        ++asked;
        return false;
    }
    bool ChecksRows() const override { return false; }
    std::vector<std::uint32_t> counts;
    int asked = 0;
};

// A short node row and an element line naming node 0.
std::string BadRowsInEveryBlock()
{
    std::string text = kNodeBlock + kElemBlocks + kView;
    text.replace(text.find("3 2 20\n"), 7, "3 2\n");
    text.replace(text.find("3 3 4 \n"), 7, "3 3 0 \n");
    return text;
}

// Reads text with parts that keep no row and have the reader leave the bad
// rows alone: the blocks are read all the same, none of their rows stored,
// and the view block after them at its own lines.
void ExpectTheBlocksWithoutRows(const std::string& text, ModelFileParts& parts)
{
    TempModelFile file(text);
    testsupport::CThrowOnFatal throwing;
    testing::internal::CaptureStdout();
    {
        CNodeAry nodes;
        CElemAryRegistry registry;
        ViewSettings view;
        ReadModelFile(file.path, nodes, registry, view, parts);
        EXPECT_EQ(0, nodes.GetNodeNum());
        EXPECT_EQ((std::vector<std::int32_t>{1}), nodes.GetVarIds());
        EXPECT_EQ((std::vector<std::int32_t>{1, 2}), registry.Ids());
        EXPECT_EQ(0u, Array(registry, 1).GetElemNum());
        EXPECT_EQ(1, view.elemAryId);
        EXPECT_EQ(35, view.elemAryIdLine);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(UnreadRows, PassOverBadRowsButStillCountTheirLines)
{
    const std::string text = BadRowsInEveryBlock();
    CUnreadNodes nodeRows;
    CUnreadElems elemRows;
    ModelFileParts parts;
    parts.nodeRows = &nodeRows;
    parts.elemRows = &elemRows;
    ExpectTheBlocksWithoutRows(text, parts);
    EXPECT_EQ(0, nodeRows.asked);
    EXPECT_EQ(0, elemRows.asked);
    EXPECT_EQ((std::vector<std::uint32_t>{4, 1}), elemRows.counts);
    EXPECT_EQ(static_cast<FileOffset>(text.find("$$$$$$\nELEM")), parts.elemBlocksOffset);
}

namespace {

// Where rows run in text: the rows of a block are its lines from the first
// on, so `rows` of them from the one `from` stands on end behind as many
// lines, or at the end of the text where it holds fewer.
field::RowsTaken RowsOfText(const std::string& text, const field::RowsFrom& from)
{
    field::RowsTaken taken;
    taken.rows = 1;
    taken.lastLineNo = from.firstLineNo;
    taken.lastLine = from.first;
    auto at = static_cast<std::size_t>(from.next);
    while (taken.rows < from.rows && at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        taken.lastLine = text.substr(at, end - at);
        ++taken.lastLineNo;
        ++taken.rows;
        at = end;
    }
    taken.end = static_cast<FileOffset>(at);
    return taken;
}

// Takes the rows of the node block and of every element block, as the
// processes that share a model do, and records where each block's rows were
// said to begin: the node block first, then the element blocks.
class CTakeRows : public field::CNodeRowSelection, public field::CElemRowSelection {
public:
    explicit CTakeRows(const std::string& textIn) : text(textIn) {}
    std::uint32_t Begin(std::uint32_t) override { return 0; }
    std::uint32_t Begin(std::uint32_t, ElemType, std::uint32_t) override { return 0; }
    bool Keep(std::uint32_t) override { return ++asked, false; }
    bool Keep(std::uint32_t, const std::uint32_t*, std::uint32_t) override { return ++asked, false; }
    bool TakeRows(const field::RowsFrom& from, field::RowsTaken& taken) override
    {
        seen.push_back(from);
        firstRows.emplace_back(from.first);
        taken = RowsOfText(text, from);
        return true;
    }
    const std::string& text;
    std::vector<field::RowsFrom> seen;
    std::vector<std::string> firstRows;
    int asked = 0;
};

// What ReadModelFile writes for text, with the rows taken or not, and
// whether it ended in a fatal error.
std::string ReadTaking(const std::string& text, bool take, ViewSettings& view)
{
    TempModelFile file(text);
    CTakeRows rows(text);
    ModelFileParts parts;
    if (take) {
        parts.nodeRows = &rows;
        parts.elemRows = &rows;
    }
    testsupport::CThrowOnFatal throwing;
    testing::internal::CaptureStdout();
    try {
        CNodeAry nodes;
        CElemAryRegistry registry;
        ReadModelFile(file.path, nodes, registry, view, parts);
    } catch (const field::FatalModelExit&) {
        field::WriteLine("fatal");
    }
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(TakenRows, AreLeftToTheSelectionAndTheReadGoesOnBehindThem)
{
    // Bad rows in every block: none of them is the reader's to find.
    const std::string text = BadRowsInEveryBlock();
    CTakeRows rows(text);
    ModelFileParts parts;
    parts.nodeRows = &rows;
    parts.elemRows = &rows;
    ExpectTheBlocksWithoutRows(text, parts);
    EXPECT_EQ(0, rows.asked);

    // Each block's rows as the reader hands them over: from the first row,
    // which it has found and not parsed.
    ASSERT_EQ(3u, rows.seen.size());
    const field::RowsFrom& node = rows.seen[0];
    EXPECT_EQ(4u, node.rows);
    EXPECT_EQ(2u, node.fields);
    EXPECT_EQ(7, node.firstLineNo);
    EXPECT_TRUE(node.firstEnded);
    EXPECT_EQ(static_cast<FileOffset>(text.find("2 1 10\n")), node.next);
    EXPECT_EQ("1 0 0\n", rows.firstRows[0]);
    EXPECT_EQ(4u, rows.seen[1].rows);
    EXPECT_EQ(2u, rows.seen[1].fields);
    EXPECT_EQ(18, rows.seen[1].firstLineNo);
    EXPECT_EQ(static_cast<FileOffset>(text.find("2 2 3 \n")), rows.seen[1].next);
    EXPECT_EQ("1 1 2 \n", rows.firstRows[1]);
    EXPECT_EQ(1u, rows.seen[2].rows);
    EXPECT_EQ(3u, rows.seen[2].fields);
    EXPECT_EQ("1 1 2 3 \n", rows.firstRows[2]);
    EXPECT_EQ(static_cast<FileOffset>(text.find("$$$$$$\nVIEW")), rows.seen[2].next);
}

TEST(TakenRows, ThatTheFileCutsShortEndTheReadAsRowByRow)
{
    // The file ends after three of four node rows, with or without a newline
    // behind the last of them, or after two of four LINEs (written wide, so
    // that the block's size line does not already find them too many for
    // the rest of the file).
    const std::string nodes =
        "$$$$$$\nNODE\n1\n4 2\n1\n1 1 2 pos\n"
        "1      0      0\n"
        "2      1     10\n"
        "3      2     20\n";
    const std::string elems = kNodeBlock +
                              "$$$$$$\nELEM_ARY_UNS\n1\nLINE\n1\n1 1 2 CORNER\n4 2\n"
                              "1      1      2 \n"
                              "2      2      3 \n"
                              "3      3      4 \n";
    const std::vector<std::string> cuts = {
        nodes,
        nodes.substr(0, nodes.size() - 1),
        elems.substr(0, elems.find("3      3")),
    };
    for (const std::string& text : cuts) {
        SCOPED_TRACE(text);
        ViewSettings view;
        const std::string taking = ReadTaking(text, true, view);
        EXPECT_EQ(ReadTaking(text, false, view), taking);
        EXPECT_NE(std::string::npos, taking.find("Error!-->The file ends inside")) << taking;
    }
}
