// The block writer: the exact text of each block, reals at each precision,
// what the readers make of a whole file it wrote, and failed writes.
#include "format/block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "case_name.h"
#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
#include "temp_folder.h"

namespace {

using field::CBlockWriter;
using testsupport::TempModelFile;

// What write puts into a fresh file through a writer of realDigits.
template <typename Write>
std::string Written(int realDigits, Write&& write)
{
    TempModelFile file;
    std::FILE* stream = std::fopen(file.path.c_str(), "w");
    EXPECT_NE(nullptr, stream);
    if (stream == nullptr) return {};
    {
        CBlockWriter out(stream, realDigits);
        write(out);
        EXPECT_TRUE(out.Finish());
    }
    std::fclose(stream);
    return file.Read();
}

TEST(BlockWriter, WritesEachBlockInTheModelFileLayout)
{
    const std::uint32_t tris[] = {0, 1, 2, 2, 1, 5};
    EXPECT_EQ(
        "$$$$$$\nNODE_ARY\n1\n2 3\n2\n1 4 2 pos\n2 9 1 t\n1 0.5 -2 7\n2 1e+300 0 -0\n"
        "$$$$$$\nELEM_ARY_UNS\n-7\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3 \n2 3 2 6 \n"
        "$$$$$$\nVIEW\n1\na label\nSCALAR\n5\n4\n9\n",
        Written(0, [&](CBlockWriter& out) {
            out.NodeBlockHead("NODE_ARY", 1, 2,
                              {VarRecord{4, NodeVar{"pos", 2, 0}},
                               VarRecord{9, NodeVar{"t", 1, 0}}});
            out.NodeRow(1, std::vector<double>{0.5, -2.0, 7.0});
            out.NodeRow(2, std::vector<double>{1e300, 0.0, -0.0});
            out.ElemBlock(-7, ElemType::TRI, 2, 3, tris);
            out.ViewBlock("a label", "SCALAR", 5, 4, 9);
        }));
}

struct RealCase {
    const char* name;
    int digits;
    double value;
    const char* text;
};

// 0: the shortest text that reads back exactly; otherwise as "%.<n>g".
const RealCase kReals[] = {
    {"ShortestThird", 0, 1.0 / 3.0, "0.3333333333333333"},
    {"ShortestTenth", 0, 0.1, "0.1"},
    {"ShortestLarge", 0, 123456789012.0, "123456789012"},
    {"NineThird", 9, 1.0 / 3.0, "0.333333333"},
    {"NineTrailingZerosDropped", 9, 2.5, "2.5"},
    {"NineExponent", 9, 1.5e-7, "1.5e-07"},
    {"NineNegativeZero", 9, -0.0, "-0"},
    {"SeventeenTenth", 17, 0.1, "0.10000000000000001"},
    {"SeventeenHuge", 17, std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    {"SeventeenSmallest", 17, std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
};

class BlockWriterReal : public testing::TestWithParam<RealCase> {};

TEST_P(BlockWriterReal, PrintsAtItsPrecision)
{
    const RealCase& row = GetParam();
    EXPECT_EQ(std::string(row.text),
              Written(row.digits, [&](CBlockWriter& out) { out.Real(row.value); }));
    char printed[64];
    if (row.digits > 0) {
        std::snprintf(printed, sizeof printed, "%.*g", row.digits, row.value);
        EXPECT_EQ(std::string(printed), row.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Digits, BlockWriterReal, testing::ValuesIn(kReals),
                         testsupport::CaseName{});

// A whole file from the writer loads: every value, every node number and
// the view block's ids come back. The buffer is filled many times over.
TEST(BlockWriter, AWrittenModelFileReadsBack)
{
    constexpr std::uint32_t kNodes = 30000;
    std::vector<double> values(std::size_t{kNodes} * 5);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = std::sin(static_cast<double>(i)) * std::pow(10.0, static_cast<double>(i % 9));
    }
    std::vector<std::uint32_t> quads;
    for (std::uint32_t e = 0; e + 3 < kNodes; e += 2) {
        for (std::uint32_t k = 0; k < 4; ++k) quads.push_back(e + k);
    }
    const auto quadNum = static_cast<std::uint32_t>(quads.size() / 4);

    TempModelFile file;
    std::FILE* stream = std::fopen(file.path.c_str(), "w");
    ASSERT_NE(nullptr, stream);
    {
        CBlockWriter out(stream, 0);
        out.NodeBlockHead("NODE", 1, kNodes,
                          {VarRecord{1, NodeVar{"pos", 3, 0}},
                           VarRecord{2, NodeVar{"disp", 2, 0}}});
        for (std::uint32_t v = 0; v < kNodes; ++v) {
            out.NodeRow(std::uint64_t{v} + 1,
                        std::span<const double>(values.data() + std::size_t{v} * 5, 5));
        }
        out.ElemBlock(4, ElemType::QUAD, quadNum, 4, quads.data());
        out.ViewBlock("label", "VECTOR", 4, 1, 2);
        ASSERT_TRUE(out.Finish());
    }
    ASSERT_EQ(0, std::fclose(stream));

    testing::internal::CaptureStdout();
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    ViewSettings view;
    ReadModelFile(file.path, nodes, registry, view);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(values, nodes.GetValues());
    ASSERT_TRUE(registry.Contains(4));
    const auto& quadsRead = static_cast<const field::CElemAry_UNS&>(*registry.Item(4));
    EXPECT_EQ(quads, quadsRead.GetConnectivity());
    EXPECT_EQ(4, view.elemAryId);
    EXPECT_EQ(1, view.posVarId);
    EXPECT_EQ(2, view.dispVarId);
    EXPECT_EQ(1, view.valueKind);
}

// A write that fails is reported with its errno, and nothing more is
// attempted; WriteBlock, whose result is always 0, says so in a line.
TEST(BlockWriter, ReportsAFailedWrite)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    {
        CBlockWriter out(full, 0);
        out.ViewBlock("label", "VECTOR", 1, 1, 2);
        EXPECT_TRUE(out.Ok());  // still in the buffer
        EXPECT_FALSE(out.Finish());
        EXPECT_FALSE(out.Ok());
        EXPECT_EQ(ENOSPC, out.Error());
    }
    std::fclose(full);

    const std::uint32_t nodes[] = {0, 1};
    field::CElemAry_UNS line;
    line.SetElems("LINE", 1, 2, nodes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, line.WriteBlock("/dev/full", 1));
    EXPECT_EQ("Error!-->Cannot write the element block to /dev/full\n",
              testing::internal::GetCapturedStdout());
}

}  // namespace
