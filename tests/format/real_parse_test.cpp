// The node and element readers scan their rows with fast conversions of
// their own; these tests hold them to what strtod and atoi give on the
// tokens that splitting at spaces makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fatal.h"
#include "format/text_scan.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"
#include "temp_folder.h"

using testsupport::TempModelFile;

namespace {

std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// What the readers must give for a token: strtod on it, and whether strtod
// converted anything.
struct Expected {
    bool ok;
    std::uint64_t bits;
};

Expected Strtod(const std::string& token)
{
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    return {end != token.c_str(), Bits(value)};
}

// ScanRealToken on the token standing in a line buffer between other
// tokens must agree with strtod, bit for bit (NaN payloads and the sign of
// zero included).
void ExpectLikeStrtod(const std::string& token)
{
    SCOPED_TRACE("token \"" + token + "\"");
    const Expected expected = Strtod(token);

    // in a line: "7 <token> 8\n", with stale bytes behind the line's end
    char buffer[512];
    std::memset(buffer, '9', sizeof(buffer));
    const std::string line = "7 " + token + " 8\n";
    ASSERT_LT(line.size(), sizeof(buffer));
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    const char* p = field::SkipSpaces(field::SkipToken(buffer));
    double scanned = 12345.0;
    const bool scannedOk = field::ScanRealToken(p, buffer + sizeof(buffer), scanned);
    EXPECT_EQ(expected.ok, scannedOk);
    if (scannedOk) {
        EXPECT_EQ(expected.bits, Bits(scanned)) << scanned;
    }
    EXPECT_EQ(buffer + 2 + token.size(), p) << "not behind the token";
}

TEST(RealParse, FormsStrtodAccepts)
{
    const char* const tokens[] = {
        // plain decimals and the sign of zero
        "0",
        "-0",
        "0.0",
        "-0.0",
        "1",
        "-1",
        "42",
        "3.25",
        "-3.25",
        ".5",
        "-.5",
        "5.",
        "-5.",
        "000123.4500",
        "0.000000123456789",
        "123456789",
        "0.123364982",
        "-0.00785268977",
        // a leading '+', which the fast conversions do not take
        "+1",
        "+1.5e3",
        "+.5",
        "+0",
        "+inf",
        "+nan",
        // exponents, complete or not
        "1e5",
        "1E5",
        "1e+5",
        "1e-5",
        "2.5E-3",
        "1e",
        "1e+",
        "1e-",
        "1ex",
        "1.5e+x",
        "-2e-0",
        "1e0000000000000000000000000000005",
        "7e22",
        "7e23",
        "9007199254740993e-22",
        // the infinities and NaNs in their spellings, with payloads
        "inf",
        "-inf",
        "INF",
        "Inf",
        "infinity",
        "-Infinity",
        "infinit",
        "nan",
        "-nan",
        "NAN",
        "nan(123)",
        "nan(0x7b)",
        "-nan(1)",
        "nan(",
        "nanx",
        // hexadecimal
        "0x1p3",
        "-0x1.8p1",
        "0X1P-2",
        "0x.8",
        "0x1",
        "0x",
        "0xg",
        "-0x",
        "0x1p-1074",
        "0x1.fffffffffffffp1023",
        "0x1p1024",
        // the ends of the range: denormals, underflow, overflow
        "4.9e-324",
        "5e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-330",
        "-1e-400",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "1e-310",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e309",
        "1e99999999999",
        // long mantissas, and halfway cases that only their last digit decides
        "0.1000000000000000055511151231257827021181583404541015625",
        "0.1000000000000000055511151231257827021181583404541015624",
        "9007199254740993",
        "9007199254740993.0000000000000000001",
        "9007199254740992.9999999999",
        "1234567890123456789",
        "12345678901234567890",
        "123456789012345678901234567890e-30",
        "0.000000000000000000000000000000000000001e39",
        "00000000000000000000000000001.5",
        "1000000000000000000000000000000",
        "3.14159265358979323846264338327950288419716939937510",
        // what the tokens of a line can hold besides a number
        "\t1.5",
        "\v2",
        "1.5\n",
        "1.5\t2",
        "1.5\r",
        "-",
        ".",
        "+",
        "-.",
        "e5",
        "x",
        "--1",
        "1..5",
        "1,5",
        "\n",
    };
    for (const char* token : tokens) ExpectLikeStrtod(token);

    // a mantissa of hundreds of digits still fits one line
    std::string longOne = "1.";
    longOne.append(300, '3');
    ExpectLikeStrtod(longOne);
    std::string longHalf = "0.5";
    longHalf.append(200, '0');
    longHalf += "1e-323";
    ExpectLikeStrtod(longHalf);
}

TEST(RealParse, RandomRoundTripsMatchStrtod)
{
    std::mt19937_64 random(20261222);
    char text[128];
    for (int n = 0; n < 20000; ++n) {
        // any finite double, in the forms writers use
        double value = 0.0;
        do {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof(value));
        } while (!std::isfinite(value));
        const char* const formats[] = {"%.17g", "%.9g", "%.3e", "%.20f", "%a"};
        for (const char* format : formats) {
            std::snprintf(text, sizeof(text), format, value);
            ExpectLikeStrtod(text);
        }
    }
    for (int n = 0; n < 20000; ++n) {
        // random digit strings: up to 30 digits, a point anywhere, an exponent near the ends
        std::string token;
        if (random() % 2) token += '-';
        const int digits = 1 + static_cast<int>(random() % 30);
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        if (random() % 2) {
            token += 'e';
            token += std::to_string(static_cast<int>(random() % 700) - 350);
        }
        ExpectLikeStrtod(token);
    }
}

TEST(IntParse, TokensLikeAtoi)
{
    const char* const tokens[] = {"1",
                                  "12",
                                  "0012",
                                  "12abc",
                                  "12.9",
                                  "+5",
                                  "-3",
                                  "\t7",
                                  "x",
                                  "+",
                                  "-",
                                  "0",
                                  "2147483647",
                                  "2147483648",
                                  "123456789012345678",
                                  "1234567890123456789",
                                  "99999999999999999999",
                                  "-99999999999999999999",
                                  "7\n"};
    for (const char* token : tokens) {
        SCOPED_TRACE(std::string("token \"") + token + "\"");
        std::int64_t expected = -77;
        const bool expectedOk = field::ParseIntToken(token, expected);
        char buffer[64];
        std::memset(buffer, '9', sizeof(buffer));
        std::snprintf(buffer, sizeof(buffer), "%s 5", token);
        const char* p = buffer;
        std::int64_t scanned = -77;
        EXPECT_EQ(expectedOk, field::ScanIntToken(p, buffer + sizeof(buffer), scanned));
        EXPECT_EQ(expected, scanned);
        EXPECT_EQ(buffer + std::strlen(token), p);
    }
}

std::string NodeBlock(std::uint32_t nodes, std::uint32_t columns, const std::string& rows)
{
    return "$$$$$$\nNODE\n1\n" + std::to_string(nodes) + " " + std::to_string(columns) +
           "\n1\n1 1 " + std::to_string(columns) + " pos\n" + rows;
}

const std::string kQuadBlock = "$$$$$$\nELEM_ARY_UNS\n1\nQUAD\n1\n1 1 4 CORNER\n1 4\n1 1 2 3 4 \n";
const std::string kViewBlock = "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n1\n1\n1\n";

// Values of the rows of a node block read alone.
std::vector<double> ReadNodeValues(const TempModelFile& file, field::FileOffset& offset)
{
    field::CNodeAry nodes;
    offset = 0;
    EXPECT_TRUE(nodes.ReadBlock(file.path, offset));
    return nodes.GetValues();
}

TEST(NodeRowScan, TokensSplitAtSpacesOnly)
{
    // a tab joins two values into one token, of which strtod takes the first
    // number; runs of spaces are one separator; tokens past X are ignored
    const TempModelFile file(NodeBlock(3, 2,
                                       "1   0.5    -2e3\n"
                                       "2 1.5\t9 +7 8\n"
                                       "   3 inf 0x10 extra tokens\n"));
    field::FileOffset offset = 0;
    const std::vector<double> values = ReadNodeValues(file, offset);
    ASSERT_EQ(6u, values.size());
    EXPECT_EQ(0.5, values[0]);
    EXPECT_EQ(-2000.0, values[1]);
    EXPECT_EQ(1.5, values[2]);
    EXPECT_EQ(7.0, values[3]);
    EXPECT_EQ(INFINITY, values[4]);
    EXPECT_EQ(16.0, values[5]);
}

TEST(NodeRowScan, LineLongerThanTheBufferIsCut)
{
    // Row 1 holds 511 bytes before its cut: "1", spaces, and the first four
    // characters of "123.25"; the rest of the line, "25 8", is row 2.
    std::string rows = "1";
    rows.append(506, ' ');
    rows += "123.25 8\n";
    // Row 3: a value followed by so many spaces that the cut falls among
    // them; the remainder of the line is row 4.
    rows += "3 4.5";
    rows.append(600, ' ');
    rows += "4 -6.25\n";
    const std::string text = NodeBlock(4, 1, rows);
    const TempModelFile file(text + kQuadBlock + kViewBlock);
    field::FileOffset offset = 0;
    const std::vector<double> values = ReadNodeValues(file, offset);
    EXPECT_EQ((std::vector<double>{123.0, 8.0, 4.5, -6.25}), values);
    EXPECT_EQ(static_cast<field::FileOffset>(text.size()), offset);
}

TEST(ElemLineScan, LineLongerThanTheBufferIsCut)
{
    // The cut falls among the spaces after element 1; the rest is element 2.
    std::string lines = "1 1 2 3 4";
    lines.append(550, ' ');
    lines += "2 4 3 2 1 \n3 0001 2 3 4abc \n";
    const std::string nodes = NodeBlock(4, 1, "1 0\n2 0\n3 0\n4 0\n");
    const std::string block = "$$$$$$\nELEM_ARY_UNS\n7\nQUAD\n1\n1 1 4 CORNER\n3 4\n" + lines;
    const TempModelFile file(nodes + block + kViewBlock);
    field::CElemAry_UNS array;
    field::FileOffset offset = static_cast<field::FileOffset>(nodes.size());
    EXPECT_EQ(0, array.ReadBlock(file.path, offset));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3}),
              array.GetConnectivity());
    EXPECT_EQ(static_cast<field::FileOffset>(nodes.size() + block.size()), offset);
}

// The offsets lead from block to block past comment and blank lines, and
// the line numbers in messages stay right even when a file is written anew
// under the same path with the same size.
TEST(ReaderOffsets, AcrossBlocks)
{
    const std::string nodes = NodeBlock(4, 1, "1 0.25\n2 0.5\n3 0.75\n4 1\n");
    const std::string elems =
        "# two arrays\n\n" + kQuadBlock + "  \n" +
        "$$$$$$\nELEM_ARY_UNS\n2\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3 \n2 3 4 1 \n";
    const std::string text = nodes + elems + "# the view\n" + kViewBlock;
    const TempModelFile file(text);

    field::CNodeAry nodeAry;
    field::FileOffset offset = 0;
    EXPECT_TRUE(nodeAry.ReadBlock(file.path, offset));
    EXPECT_EQ(static_cast<field::FileOffset>(nodes.size()), offset);
    field::CElemAryRegistry registry;
    EXPECT_EQ(1, registry.ReadBlocks(file.path, offset));
    EXPECT_EQ(static_cast<field::FileOffset>(nodes.size() + elems.size()), offset);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), registry.Ids());
}

// The message of a load that stops at bad input.
std::string LoadMessage(const std::string& path)
{
    testsupport::CThrowOnFatal throwOnFatal;
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    testing::internal::CaptureStdout();
    field::FileOffset offset = 0;
    nodes.ReadBlock(path, offset);
    EXPECT_THROW(registry.ReadBlocks(path, offset), field::FatalModelExit);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::size_t error = out.find("Error!-->");
    return error == std::string::npos ? out : out.substr(error);
}

TEST(ReaderOffsets, LineNumbersAfterTheFileIsWrittenAnew)
{
    // Both files have the same size and the same block offsets, but one
    // comment line in front of the element block in the first stands for
    // three in the second: the bad element line is line 20, then line 22.
    const std::string nodes = NodeBlock(4, 1, "1 0\n2 0\n3 0\n4 0\n");
    const std::string elems =
        "$$$$$$\nELEM_ARY_UNS\n1\nQUAD\n1\n1 1 4 CORNER\n2 4\n"
        "1 1 2 3 4 \n2 1 2 3 0 \n";
    const std::string first = nodes + "#xxxx\n" + elems + kViewBlock;
    const std::string second = nodes + "#\n#\n#\n" + elems + kViewBlock;
    ASSERT_EQ(first.size(), second.size());
    const std::string message =
        "Error!-->Element line node number \"0\" is not a node number "
        "from 1 to 2147483647 (line ";
    const TempModelFile file(first);
    EXPECT_EQ(message + "20)\n", LoadMessage(file.path));
    file.Write(second);
    EXPECT_EQ(message + "22)\n", LoadMessage(file.path));
}

}  // namespace
