#include "model/node_ary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "node_ary_messages.h"
#include "temp_folder.h"

using field::CNodeAry;
using field::FileOffset;
using testsupport::NodeAryCreatedLine;
using testsupport::NodeAryDestroyedLine;
using testsupport::TempModelFile;

namespace {

// Three nodes with positions (2 components) under id 1 and a temperature
// (1 component) under id 4.
const std::string kNodeBlock =
    "$$$$$$\nNODE\n1\n"
    "3 3\n2\n"
    "1 1 2 pos\n"
    "2 4 1 temp\n"
    "1 0.5 -1 20\n"
    "2 1e3 2.25 21\n"
    "3 0 0 22 99\n";

// The offset is not set here: the column is given by the array when it takes the record in, as the
// offset checks below show.
VarRecord Record(std::uint32_t id, std::uint32_t compNum, const char* name)
{
    VarRecord record;
    record.id = id;
    record.var.name = name;
    record.var.compNum = compNum;
    return record;
}

// A node array read from kNodeBlock, its messages captured away.
std::unique_ptr<CNodeAry> ReadNodes(const TempModelFile& file)
{
    // GoogleTest allows one stdout capture at a time, so a test must call this before it starts
    // its own. The created line is swallowed here, while the destroyed line comes only when the
    // caller's pointer goes out of scope.
    testing::internal::CaptureStdout();
    auto nodes = std::make_unique<CNodeAry>();
    FileOffset offset = 0;
    EXPECT_TRUE(nodes->ReadBlock(file.path, offset));
    testing::internal::GetCapturedStdout();
    return nodes;
}

// Gathers one component, counted from 0, of a variable over all nodes. A refused read fails the
// test but does not stop it, and leaves its row in the result, so later rows keep their places.
std::vector<double> Column(const CNodeAry& nodes, std::uint32_t varId, std::int32_t comp)
{
    std::vector<double> values;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nodes.GetNodeNum()); ++i) {
        double value = -12345;
        EXPECT_TRUE(nodes.GetValue(i, varId, comp, value));
        values.push_back(value);
    }
    return values;
}

}  // namespace

TEST(NodeAry, WritesItsMessagesInCodePage932)
{
    testing::internal::CaptureStdout();
    {
        // The inner scope makes the destructor run before the captured text is fetched.
        CNodeAry nodes;
    }
    EXPECT_EQ(NodeAryCreatedLine() + NodeAryDestroyedLine(),
              testing::internal::GetCapturedStdout());
}

TEST(NodeAry, ReadBlockFillsVariablesAndRows)
{
    // The line behind the block shows that the offset stops right after the last node row and not
    // at the end of the file.
    TempModelFile file(kNodeBlock + "NEXT\n");
    testing::internal::CaptureStdout();
    CNodeAry nodes;
    FileOffset offset = 0;
    EXPECT_TRUE(nodes.ReadBlock(file.path, offset));
    EXPECT_EQ(NodeAryCreatedLine(), testing::internal::GetCapturedStdout());
    EXPECT_EQ(static_cast<FileOffset>(kNodeBlock.size()), offset);
    EXPECT_EQ(3, nodes.GetNodeNum());
    EXPECT_EQ(3, nodes.GetRowSize());
    EXPECT_EQ((std::vector<std::int32_t>{1, 4}), nodes.GetVarIds());
    const NodeVar* pos = nodes.FindVar(1);
    // Ends the test here on a null pointer, before the lines below dereference it.
    ASSERT_NE(nullptr, pos);
    EXPECT_EQ("pos", pos->name);
    EXPECT_EQ(2u, pos->compNum);
    EXPECT_EQ(0, pos->offset);
    const NodeVar* temp = nodes.FindVar(4);
    ASSERT_NE(nullptr, temp);
    // pos takes columns 0 and 1, so temp starts at column 2.
    EXPECT_EQ(2, temp->offset);
    // Row after row; the fourth value of the last row lies beyond X.
    EXPECT_EQ((std::vector<double>{0.5, -1, 20, 1000, 2.25, 21, 0, 0, 22}), nodes.GetValues());
    EXPECT_EQ((std::vector<double>{20, 21, 22}), Column(nodes, 4, 0));
}

TEST(NodeAry, AddVarsAppendsColumnsAndRenumbersTakenIds)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    // One row per node and one column per new component: two for disp and one for stress.
    ls::CVector_Blk block(3, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        block.At(i, 0) = 100.0 + i;  // disp x
        block.At(i, 1) = 200.0 + i;  // disp y
        block.At(i, 2) = 300.0 + i;  // stress
    }
    // Id 4 is taken by temp: the smallest free id, 2, is given instead.
    const std::vector<std::int32_t> ids =
        nodes->AddVars({Record(4, 2, "disp"), Record(9, 1, "stress")}, block);
    EXPECT_EQ((std::vector<std::int32_t>{2, 9}), ids);
    EXPECT_EQ(6, nodes->GetRowSize());
    EXPECT_EQ((std::vector<std::int32_t>{1, 4, 2, 9}), nodes->GetVarIds());
    // The old rows were 3 wide, so disp starts at column 3 and stress at 3 + 2 = 5.
    EXPECT_EQ(3, nodes->FindVar(2)->offset);
    EXPECT_EQ(5, nodes->FindVar(9)->offset);
    // The old columns keep their values, the new ones follow them.
    EXPECT_EQ((std::vector<double>{0.5, 1000, 0}), Column(*nodes, 1, 0));
    EXPECT_EQ((std::vector<double>{20, 21, 22}), Column(*nodes, 4, 0));
    EXPECT_EQ((std::vector<double>{200, 201, 202}), Column(*nodes, 2, 1));
    EXPECT_EQ((std::vector<double>{300, 301, 302}), Column(*nodes, 9, 0));
}

TEST(NodeAry, AddVarsRefusesABlockThatDoesNotFit)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    const std::vector<double> before = nodes->GetValues();
    // disp needs 2 columns for each of 3 nodes. Each case breaks just one of the two: the first
    // has 1 column, the second has 4 nodes.
    const struct {
        const char* name;
        std::uint32_t blkSize;
        std::uint32_t blkNum;
        const char* output;
    } cases[] = {
        {"TooFewColumns", 1, 3, "3 3\nError!-->Not Mattching\n"},
        {"TooManyNodes", 2, 4, "4 3\nError!-->Not Mattching\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ls::CVector_Blk block(row.blkSize, row.blkNum);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(nodes->AddVars({Record(7, 2, "disp")}, block).empty());
        EXPECT_EQ(row.output, testing::internal::GetCapturedStdout());
        EXPECT_EQ(nullptr, nodes->FindVar(7));
        EXPECT_EQ(3, nodes->GetRowSize());
        // A refused block must leave the array as it was, with no half-added columns.
        EXPECT_EQ(before, nodes->GetValues());
    }
}

TEST(NodeAry, SetNodesReplacesEverythingWithTheBlockItTakes)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    ls::CVector_Blk block(3, 2);
    block.values = {1, 2, 3, 4, 5, 6};
    const double* rows = block.values.data();
    // the old variables are gone, so id 4 is free again and 1 is honoured
    const std::vector<std::int32_t> ids =
        nodes->SetNodes(2, {Record(4, 2, "xy"), Record(1, 1, "t")}, std::move(block));
    EXPECT_EQ((std::vector<std::int32_t>{4, 1}), ids);
    EXPECT_EQ(2, nodes->GetNodeNum());
    EXPECT_EQ(3, nodes->GetRowSize());
    EXPECT_EQ("xy", nodes->FindVar(4)->name);
    EXPECT_EQ(2, nodes->FindVar(1)->offset);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), nodes->GetValues());
    EXPECT_EQ(rows, nodes->GetValues().data());  // taken, not copied

    // a block of another node count: no variables, and the line of AddVars
    ls::CVector_Blk wrong(1, 3);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(nodes->SetNodes(2, {Record(1, 1, "t")}, std::move(wrong)).empty());
    EXPECT_EQ("3 2\nError!-->Not Mattching\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(2, nodes->GetNodeNum());
    EXPECT_EQ(nullptr, nodes->FindVar(1));
    EXPECT_EQ(0, nodes->GetRowSize());
}

TEST(NodeAry, InsertVarsWidensRowsAndKeepsOldValues)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    // Id 0 and ids beyond 254 are refused; id 1 is taken.
    const std::vector<std::int32_t> ids = nodes->InsertVars(
        {Record(0, 1, "a"), Record(255, 2, "b"), Record(1, 1, "c"), Record(4294967295u, 1, "d")});
    // Each record gets the smallest id still free: 0 becomes 2, 255 becomes 3, 1 becomes 5 because
    // 4 belongs to temp, and the last becomes 6.
    EXPECT_EQ((std::vector<std::int32_t>{2, 3, 5, 6}), ids);
    // The new variables add 1 + 2 + 1 + 1 = 5 columns to the old 3, which makes 3 * 8 = 24 values
    // in all.
    EXPECT_EQ(8, nodes->GetRowSize());
    EXPECT_EQ(24u, nodes->GetValues().size());
    EXPECT_EQ(3, nodes->FindVar(2)->offset);
    EXPECT_EQ(4, nodes->FindVar(3)->offset);
    EXPECT_EQ(6, nodes->FindVar(5)->offset);
    EXPECT_EQ(7, nodes->FindVar(6)->offset);
    // Old values must move as the row width goes from 3 to 8; reading beyond the first node shows
    // that they did.
    EXPECT_EQ((std::vector<double>{-1, 2.25, 0}), Column(*nodes, 1, 1));
    EXPECT_EQ((std::vector<double>{20, 21, 22}), Column(*nodes, 4, 0));
}

TEST(NodeAry, GetValueRefusesAbsentNodesAndVariables)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    // Refused reads must leave the caller's value alone, so it starts at a number that the block
    // does not hold.
    double value = 7.5;
    EXPECT_FALSE(nodes->GetValue(3, 1, 0, value));  // node == nodeNum
    EXPECT_FALSE(nodes->GetValue(4294967295u, 1, 0, value));
    EXPECT_FALSE(nodes->GetValue(0, 2, 0, value));
    EXPECT_FALSE(nodes->GetValue(0, 4294967295u, 0, value));
    EXPECT_EQ(7.5, value);
    EXPECT_TRUE(nodes->GetValue(1, 1, 1, value));
    EXPECT_EQ(2.25, value);
    EXPECT_EQ(nullptr, nodes->FindVar(0));
    EXPECT_EQ(nullptr, nodes->FindVar(4294967295u));
}

TEST(NodeAry, SecondReadBlockReplacesEverything)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    file.Write("$$$$$$\nNODE\n1\n1 1\n1\n1 6 1 only\n1 42\n");
    // The read starts again from the top of the rewritten file.
    FileOffset offset = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(nodes->ReadBlock(file.path, offset));
    // The same array is filled again, so neither a created nor a destroyed line appears.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, nodes->GetNodeNum());
    EXPECT_EQ((std::vector<std::int32_t>{6}), nodes->GetVarIds());
    EXPECT_EQ(nullptr, nodes->FindVar(1));
    EXPECT_EQ((std::vector<double>{42}), nodes->GetValues());
}

TEST(NodeAry, ReadBlockWithColumnsNotMattchingKeepsNoVariable)
{
    // X = 2, but the variables take 3 columns.
    const std::string block = "$$$$$$\nNODE\n1\n2 2\n2\n1 1 2 pos\n2 2 1 t\n1 0 0\n2 1 0\n";
    TempModelFile file(block + "NEXT\n");
    // This first read already meets the mismatch, with its message captured away; the read below
    // repeats it on the same array.
    auto nodes = ReadNodes(file);
    FileOffset offset = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(nodes->ReadBlock(file.path, offset));
    EXPECT_EQ("2 2\nError!-->Not Mattching\n", testing::internal::GetCapturedStdout());
    // The node rows are still passed over, so a caller can go on with whatever follows the block.
    EXPECT_EQ(static_cast<FileOffset>(block.size()), offset);
    EXPECT_EQ(2, nodes->GetNodeNum());
    EXPECT_EQ(0, nodes->GetRowSize());
    EXPECT_TRUE(nodes->GetValues().empty());
    EXPECT_TRUE(nodes->GetVarIds().empty());
    double value = 3.5;
    for (std::uint32_t id : {1u, 2u, 4u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(nullptr, nodes->FindVar(id));
        EXPECT_FALSE(nodes->GetValue(0, id, 0, value));
    }
    EXPECT_EQ(3.5, value);
}

TEST(NodeAry, ReadBlockOfAMissingFileChangesNothing)
{
    TempModelFile file(kNodeBlock);
    auto nodes = ReadNodes(file);
    // A start other than 0 tells an untouched offset from one that was reset.
    FileOffset offset = 11;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(nodes->ReadBlock(file.path + ".missing", offset));
    EXPECT_EQ("Error!-->Cannot Open File\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(11, offset);
    EXPECT_EQ(3, nodes->GetNodeNum());
    EXPECT_EQ(3, nodes->GetRowSize());
}
