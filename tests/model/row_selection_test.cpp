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
    read.output = testing::internal::GetCapturedStdout();
    return read;
}

const CElemAry_UNS& Array(const CElemAryRegistry& registry, std::int32_t id)
{
    return dynamic_cast<const CElemAry_UNS&>(*registry.Item(id));
}

}  // namespace

TEST(NodeRowSelection, KeepsTheChosenRowsInFileOrderAndReadsTheWholeBlock)
{
    TempModelFile file(kNodeBlock + kElemBlocks);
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
    EXPECT_EQ((std::vector<double>{1, 10, 3, 30}), part->GetValues());

    // Keeping none leaves the variables and no values.
    CKeepRows none({});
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
    EXPECT_EQ(&Sink, field::SetMessageSink(previous));
    field::WriteLine("to standard output");
    EXPECT_EQ("to standard output\n", testing::internal::GetCapturedStdout());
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
        EXPECT_EQ(1, nodes.GetNodeNum());
        EXPECT_EQ((std::vector<double>{2, 20}), nodes.GetValues());
        EXPECT_EQ(1u, Array(registry, 1).GetElemNum());
        EXPECT_EQ(1u, Array(registry, 2).GetElemNum());
        EXPECT_EQ(1, view.elemAryId);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<FileOffset>(kNodeBlock.size()), parts.elemBlocksOffset);
}

namespace {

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

}  // namespace

TEST(UnreadRows, PassOverBadRowsButStillCountTheirLines)
{
    // A short node row and an element line naming node 0: both passed over
    // unread, and the view block after them is read at its own lines.
    std::string text = kNodeBlock + kElemBlocks + kView;
    text.replace(text.find("3 2 20\n"), 7, "3 2\n");
    text.replace(text.find("3 3 4 \n"), 7, "3 3 0 \n");
    TempModelFile file(text);
    CUnreadNodes nodeRows;
    CUnreadElems elemRows;
    ModelFileParts parts;
    parts.nodeRows = &nodeRows;
    parts.elemRows = &elemRows;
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
    EXPECT_EQ(0, nodeRows.asked);
    EXPECT_EQ(0, elemRows.asked);
    EXPECT_EQ((std::vector<std::uint32_t>{4, 1}), elemRows.counts);
    EXPECT_EQ(static_cast<FileOffset>(text.find("$$$$$$\nELEM")), parts.elemBlocksOffset);
}
