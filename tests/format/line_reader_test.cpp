#include "format/line_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "temp_folder.h"

using field::CLineReader;
using testsupport::TempModelFile;

namespace {

struct LineKindCase {
    const char* name;
    const char* line;
    bool comment;
    bool blank;
};

void PrintTo(const LineKindCase& row, std::ostream* os) { *os << row.name; }

const LineKindCase kLineKinds[] = {
    {"Hash", "# note\n", true, false},
    {"HashAlone", "#", true, false},
    {"HashAfterSpaces", "  # note\n", false, false},
    {"Spaces", "   \n", false, true},
    {"NewlineOnly", "\n", false, true},
    {"SpacesWithoutNewline", "  ", false, true},
    {"TabOnly", "\t\n", false, false},
    {"CarriageReturnNewline", "\r\n", false, false},
    {"Text", "1 2\n", false, false},
};

class LineReaderKinds : public testing::TestWithParam<LineKindCase> {};

// Reads the whole file with NextLine (raw) or NextContentLine.
std::vector<std::string> ReadAll(const std::string& path, bool content,
                                 std::vector<std::int64_t>* lineNos = nullptr)
{
    CLineReader reader;
    EXPECT_TRUE(reader.Open(path, 0));
    std::vector<std::string> lines;
    while (content ? reader.NextContentLine() : reader.NextLine()) {
        lines.emplace_back(reader.Line());
        if (lineNos) lineNos->push_back(reader.LineNo());
    }
    return lines;
}

}  // namespace

TEST_P(LineReaderKinds, ClassifiesLine)
{
    const LineKindCase& row = GetParam();
    EXPECT_EQ(row.comment, CLineReader::IsCommentLine(row.line));
    EXPECT_EQ(row.blank, CLineReader::IsBlankLine(row.line));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderKinds, testing::ValuesIn(kLineKinds),
                         testsupport::CaseName{});

TEST(LineReader, ContentLinesPassOverCommentsAndBlanksRawLinesDoNot)
{
    TempModelFile file("# head\n\n  \nA\n  # B\n#C\n\t\nD\n");
    const std::vector<std::string> raw = {"# head\n", "\n",   "  \n", "A\n",
                                          "  # B\n",  "#C\n", "\t\n", "D\n"};
    EXPECT_EQ(raw, ReadAll(file.path, false));
    std::vector<std::int64_t> lineNos;
    const std::vector<std::string> content = {"A\n", "  # B\n", "\t\n", "D\n"};
    EXPECT_EQ(content, ReadAll(file.path, true, &lineNos));
    EXPECT_EQ((std::vector<std::int64_t>{4, 5, 7, 8}), lineNos);
}

TEST(LineReader, CutsLinesAt511Bytes)
{
    // 510 characters and a newline fit one read; one more is cut.
    const std::string fits(510, 'a');
    const std::string cut(600, 'b');
    TempModelFile file(fits + "\n" + cut + "\nend");
    CLineReader reader;
    ASSERT_TRUE(reader.Open(file.path, 0));
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(fits + "\n", reader.Line());
    EXPECT_EQ(511, reader.Tell());
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(std::string(511, 'b'), reader.Line());
    EXPECT_EQ(1022, reader.Tell());
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ(std::string(89, 'b') + "\n", reader.Line());
    EXPECT_EQ(2, reader.LineNo());  // both pieces lie on line 2
    ASSERT_TRUE(reader.NextLine());
    EXPECT_EQ("end", reader.Line());
    EXPECT_EQ(3, reader.LineNo());
    EXPECT_FALSE(reader.NextLine());
}

TEST(LineReader, EndOfFileKeepsTheLastLineRead)
{
    TempModelFile file("A\n# trailing comment\n\n");
    CLineReader reader;
    ASSERT_TRUE(reader.Open(file.path, 0));
    EXPECT_FALSE(reader.HasLine());
    ASSERT_TRUE(reader.NextContentLine());
    EXPECT_FALSE(reader.NextContentLine());
    EXPECT_TRUE(reader.HasLine());
    EXPECT_EQ("\n", reader.Line());
    EXPECT_FALSE(reader.NextLine());
    EXPECT_EQ("\n", reader.Line());
    EXPECT_EQ(static_cast<field::FileOffset>(file.Read().size()), reader.Tell());
}

TEST(LineReader, NothingToReadBehindTheOffset)
{
    TempModelFile file("A\nB\n");
    CLineReader reader;
    ASSERT_TRUE(reader.Open(file.path, 4));
    EXPECT_FALSE(reader.NextContentLine());
    EXPECT_FALSE(reader.HasLine());
    EXPECT_EQ(4, reader.Tell());
    EXPECT_FALSE(CLineReader().Open(file.path + ".missing", 0));
}

TEST(LineReader, OpensAtOffsetAndCountsLinesFromTheFileStart)
{
    TempModelFile file("one\n# two\nthree\nfour\n");
    field::FileOffset offset = 0;
    {
        CLineReader reader;
        ASSERT_TRUE(reader.Open(file.path, 0));
        ASSERT_TRUE(reader.NextContentLine());
        ASSERT_TRUE(reader.NextContentLine());
        EXPECT_EQ("three\n", reader.Line());
        offset = reader.Tell();
    }
    EXPECT_EQ(16, offset);
    CLineReader next;
    ASSERT_TRUE(next.Open(file.path, offset));
    ASSERT_TRUE(next.NextLine());
    EXPECT_EQ("four\n", next.Line());
    EXPECT_EQ(4, next.LineNo());

    // The same path with other content: line numbers come from the new text.
    file.Write("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nX\n");
    CLineReader rewritten;
    ASSERT_TRUE(rewritten.Open(file.path, offset));
    ASSERT_TRUE(rewritten.NextLine());
    EXPECT_EQ("X\n", rewritten.Line());
    EXPECT_EQ(17, rewritten.LineNo());
}
