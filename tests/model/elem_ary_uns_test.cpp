/*
 * Checks how element arrays are set from node lists, written as text blocks and read back, either
 * alone or through a registry that files them by id. The reading cases put literal or written text
 * into a temporary file, start a reader at an offset, and compare the result, the new offset and
 * the connectivity. The offset is what carries over from one read to the next: it moves behind the
 * blocks that were read and otherwise stays put. Nodes count from 0 in memory and from 1 in the
 * file. The last test checks the topology table behind the element types.
 */
#include "model/elem_ary_uns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "standard_output.h"
#include "temp_folder.h"

using field::CElemAry_UNS;
using field::CElemAryRegistry;
using field::FileOffset;
using testsupport::TempModelFile;

namespace {

// Put behind element blocks to end a run of them. It opens with the same separator line, so a
// reader has to look at the name line before it can tell the two apart.
const std::string kViewBlock = "$$$$$$\nVIEW\n1\nlabel\nSCALAR\n1\n1\n1\n";

// The registry hands out the base class and the cast is unchecked, so the id must be present and
// must hold an unstructured array. The tests compare Ids() or finish a successful read first.
const CElemAry_UNS& ArrayAt(const CElemAryRegistry& registry, std::int32_t id)
{
    return static_cast<const CElemAry_UNS&>(*registry.Item(id));
}

// The readers' answer to a file that does not exist: 0, the open-failure
// line, and the offset left where it was.
template <class Read>
void ExpectCannotOpen(FileOffset start, Read read)
{
    // The callers start at 5 and at 3 rather than 0, so a reader that reset the offset would be
    // caught.
    FileOffset offset = start;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, read("/nonexistent/quenmark.model", offset));
    EXPECT_EQ("Error!-->Cannot Open File\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(start, offset);
}

}  // namespace

TEST(ElemAryUns, SetElemsKeepsConnectivityAndNodeNum)
{
    CElemAry_UNS empty;
    EXPECT_EQ(0u, empty.GetNodeNum());
    // With zero elements there is nothing to copy, so a null node pointer is accepted.
    ASSERT_TRUE(empty.SetElems("QUAD", 0, 4, nullptr));
    EXPECT_EQ(1u, empty.GetNodeNum());
    EXPECT_EQ(ElemType::QUAD, empty.GetElemType());

    // Two triangles: 0 1 2 and 2 1 5.
    const std::uint32_t nodes[] = {0, 1, 2, 2, 1, 5};
    CElemAry_UNS tris;
    ASSERT_TRUE(tris.SetElems("TRI", 2, 3, nodes));
    EXPECT_EQ(ElemType::TRI, tris.GetElemType());
    EXPECT_EQ(2u, tris.GetElemNum());
    EXPECT_EQ(6u, tris.GetNodeNum());
    std::uint32_t count = 0;
    std::uint32_t got[3] = {};
    // The element index counts from 0, so 1 is the second triangle. The node count comes back
    // twice, as the result and through count, and got must have room for it.
    EXPECT_EQ(3u, tris.GetElemNodes(1, count, got));
    EXPECT_EQ(3u, count);
    EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 5}), std::vector<std::uint32_t>(got, got + 3));

    // A second call replaces everything.
    const std::uint32_t line[] = {7, 3};
    ASSERT_TRUE(tris.SetElems("LINE", 1, 2, line));
    EXPECT_EQ(ElemType::LINE, tris.GetElemType());
    EXPECT_EQ(1u, tris.GetElemNum());
    EXPECT_EQ(8u, tris.GetNodeNum());
    EXPECT_EQ((std::vector<std::uint32_t>{7, 3}), tris.GetConnectivity());
}

TEST(ElemAryUnsDeathTest, UnknownTypeNameEndsTheProcess)
{
    // Error lines go to standard output; the child sends it to standard
    // error, where the death test looks.
    const std::uint32_t nodes[] = {0, 1, 2};
    const struct {
        const char* name;
        // A regular expression, hence the escaped parentheses. The anchors at both ends also rule
        // out further output before or after the line.
        const char* pattern;
    } cases[] = {
        {"tri", "^Error!-->Not Implimented \\(Elem Type:tri\\)\n$"},
        {"TRI ", "^Error!-->Not Implimented \\(Elem Type:TRI \\)\n$"},
        {"PYRAMID", "^Error!-->Not Implimented \\(Elem Type:PYRAMID\\)\n$"},
    };
    // Names are matched to the letter: lower case and a trailing blank are refused just like a
    // type that does not exist.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CElemAry_UNS ary;
        // The statement runs in a child process, so the exit with EXIT_FAILURE ends the child and
        // the loop goes on with the next name.
        EXPECT_EXIT(testsupport::WithStdoutOnStderr([&] { ary.SetElems(row.name, 1, 3, nodes); }),
                    testing::ExitedWithCode(EXIT_FAILURE), row.pattern);
    }
}

namespace {

struct RoundTripCase {
    const char* name;
    ElemType type;
    std::uint32_t elemNum;
    // Node indices from 0, element after element, elemNum times the type's node count in all: the
    // Tet row has 2 * 4 = 8.
    std::vector<std::uint32_t> nodes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing row, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const RoundTripCase& row, std::ostream* os) { *os << row.name; }

// Some rows skip indices or run downwards, such as 4 0 9 for the points, so that a reader that
// sorted or renumbered the nodes would fail.
const RoundTripCase kRoundTrips[] = {
    {"Point", ElemType::POINT, 3, {4, 0, 9}},
    {"Line", ElemType::LINE, 2, {0, 1, 1, 12}},
    {"Tri", ElemType::TRI, 2, {0, 1, 2, 2, 1, 5}},
    {"Quad", ElemType::QUAD, 1, {3, 2, 1, 0}},
    {"Tet", ElemType::TET, 2, {0, 1, 2, 3, 1, 2, 3, 4}},
    {"Hex", ElemType::HEX, 2, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 8, 9, 10, 11}},
};

class ElemAryUnsRoundTrip : public testing::TestWithParam<RoundTripCase> {};

}  // namespace

TEST_P(ElemAryUnsRoundTrip, WriteBlockThenReadBlocksGivesTheSameArray)
{
    const RoundTripCase& row = GetParam();
    const std::uint32_t perElem = static_cast<std::uint32_t>(TopologyOf(row.type).nodeCount);
    // SetElems gets a bare pointer and cannot see the length of the vector, so a row that is too
    // short has to stop the test here.
    ASSERT_EQ(row.nodes.size(), std::size_t{row.elemNum} * perElem);
    CElemAry_UNS written;
    ASSERT_TRUE(written.SetElems(ElemTypeName(row.type), row.elemNum, perElem, row.nodes.data()));

    // Two blocks under the same id, then a view block; the second block is
    // stored under the lowest free id.
    TempModelFile file;
    // WriteBlock appends, so the second call leaves the first block in place and the file then
    // holds two.
    EXPECT_EQ(0, written.WriteBlock(file.path, 3));
    EXPECT_EQ(0, written.WriteBlock(file.path, 3));
    const std::string blocks = file.Read();
    file.Write(blocks + kViewBlock);

    CElemAryRegistry registry;
    FileOffset offset = 0;
    // The run ends with 1 at the view block, and the offset equals the length of the two element
    // blocks alone.
    EXPECT_EQ(1, registry.ReadBlocks(file.path, offset));
    EXPECT_EQ(static_cast<FileOffset>(blocks.size()), offset);
    // Ids come in the order of insertion, not sorted. This has to be an ASSERT because the loop
    // below looks up both ids without asking whether they exist.
    ASSERT_EQ((std::vector<std::int32_t>{3, 1}), registry.Ids());
    for (std::int32_t id : {3, 1}) {
        SCOPED_TRACE(id);
        const CElemAry_UNS& read = ArrayAt(registry, id);
        EXPECT_EQ(row.type, read.GetElemType());
        EXPECT_EQ(row.elemNum, read.GetElemNum());
        EXPECT_EQ(perElem, read.GetNodesPerElem());
        EXPECT_EQ(row.nodes, read.GetConnectivity());
        // The size line holds only the element count and the nodes per element, so the reader has
        // to work out the node count again from the nodes.
        EXPECT_EQ(written.GetNodeNum(), read.GetNodeNum());
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ElemAryUnsRoundTrip, testing::ValuesIn(kRoundTrips),
                         testsupport::CaseName{});

TEST(ElemAryUns, WriteBlockWritesTheBlockLayout)
{
    const std::uint32_t nodes[] = {0, 1, 2, 2, 1, 5};
    CElemAry_UNS tris;
    tris.SetElems("TRI", 2, 3, nodes);
    TempModelFile file("# existing text stays\n");
    // The id is written as given, even a negative one that a registry would not accept when the
    // block is read.
    EXPECT_EQ(0, tris.WriteBlock(file.path, -7));
    EXPECT_EQ(
        "# existing text stays\n"
        "$$$$$$\nELEM_ARY_UNS\n-7\nTRI\n1\n1 1 3 CORNER\n2 3\n1 1 2 3 \n2 3 2 6 \n",
        file.Read());

    testing::internal::CaptureStdout();
    // WriteBlock creates a missing file but not a missing folder. It returns 0 here as well, so
    // the printed line is the only sign of the failure.
    EXPECT_EQ(0, tris.WriteBlock(file.folder.Path("no/such/folder/x.model"), 1));
    EXPECT_EQ("Error!-->Cannot Open File\n", testing::internal::GetCapturedStdout());

    // Element lines hold the type's node count: a HEX array of 4 nodes per
    // element has none to give, and nothing is written.
    const std::string before = file.Read();
    CElemAry_UNS odd;
    // SetElems accepts a node count that does not fit the type. The mismatch comes up only in
    // WriteBlock, which checks it before it adds anything to the file.
    odd.SetElems("HEX", 1, 4, nodes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, odd.WriteBlock(file.path, 1));
    EXPECT_EQ("Error!-->Cannot write 4 nodes per element as an element block of HEX (8 nodes)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(before, file.Read());
}

TEST(ElemAryUns, ReadBlockFollowsTheLineRulesOfTheBlock)
{
    // Comment and blank lines before each of the lines 1 to 5, the first
    // descriptor line, the size line and the first element line; further
    // descriptor lines are raw ("#" there is a descriptor); blanks between
    // fields; fields after the first P + 1 unread; node numbers from 1.
    TempModelFile file(
        "# c\n$$$$$$\n\nELEM_ARY_UNS\n  \n9\n#\nHEX\n# c\n2\n\n1 1 8 CORNER\n"
        "# a descriptor line\n# c\n1 8\n\n# c\n"
        "1   1 2  3 4 5 6 7 8 99 x\n"
        "NEXT\n");
    CElemAry_UNS ary;
    FileOffset offset = 0;
    // The descriptor count is 2, so the line "# a descriptor line" is taken as the second
    // descriptor. Only the "# c" behind it is passed over as a comment on the way to the size line
    // "1 8".
    EXPECT_EQ(0, ary.ReadBlock(file.path, offset));
    // The size line announces one element, so reading ends with that element's line and the offset
    // lands on the first byte behind it.
    EXPECT_EQ(static_cast<FileOffset>(file.Read().find("NEXT")), offset);
    EXPECT_EQ(ElemType::HEX, ary.GetElemType());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}), ary.GetConnectivity());
    EXPECT_EQ(8u, ary.GetNodeNum());
}

// The id belongs to the registry: ReadBlock on its own takes the id line,
// whatever it holds, and reads the block behind it (ReadBlocks, which files
// the array under the id, refuses such a line: see the model file cases).
TEST(ElemAryUns, ReadBlockTakesAnIdLineWithoutUsingIt)
{
    const std::string block = "$$$$$$\nELEM_ARY_UNS\nfirst\nTRI\n1\n1 1 3 CORNER\n1 3\n1 1 2 3\n";
    TempModelFile file(block + kViewBlock);
    CElemAry_UNS ary;
    FileOffset offset = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, ary.ReadBlock(file.path, offset));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // A single ReadBlock stops right behind its own block and leaves the view block for the next
    // reader.
    EXPECT_EQ(static_cast<FileOffset>(block.size()), offset);
    EXPECT_EQ(ElemType::TRI, ary.GetElemType());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), ary.GetConnectivity());
}

// The result is 1 if the file ends before a separator line and -1 if it ends after one, where a
// block has begun but has no name. A block that was read gives 0, but so does a file that cannot
// be opened, so 0 alone does not prove that the array was filled.
TEST(ElemAryUns, ReadBlockResultsAtTheEndOfTheFile)
{
    const struct {
        const char* name;
        const char* text;
        std::int32_t result;
    } cases[] = {
        {"Empty", "", 1},
        {"OnlyComments", "# c\n\n", 1},
        {"SeparatorOnly", "$$$$$$\n# c\n", -1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TempModelFile file(row.text);
        CElemAry_UNS ary;
        FileOffset offset = 0;
        EXPECT_EQ(row.result, ary.ReadBlock(file.path, offset));
        // Neither ending moves the offset, not even past the comments that were read on the way.
        EXPECT_EQ(0, offset);
        EXPECT_EQ(0u, ary.GetElemNum());
    }
    CElemAry_UNS ary;
    ExpectCannotOpen(5, [&](const std::string& path, FileOffset& offset) {
        return ary.ReadBlock(path, offset);
    });
}

TEST(ElemAryRegistry, ReadBlocksLeavesTheOffsetBeforeTheViewBlock)
{
    const std::string node = "$$$$$$\nNODE\n1\n";  // stands for the node block before it
    const std::string first = "$$$$$$\nELEM_ARY_UNS\n2\nTRI\n1\n1 1 3 CORNER\n1 3\n1 1 2 3\n";
    const std::string second =
        "# between\n$$$$$$\n\nELEM_ARY_UNS\n0\nQUAD\n1\n1 1 4 CORNER\n1 4\n1 4 3 2 1\n";
    const std::string beforeView = "# comment before the view block\n\n";
    TempModelFile file(node + first + second + beforeView + kViewBlock);

    CElemAryRegistry registry;
    // The run starts behind the node block, as it does when a node reader has already moved the
    // offset there.
    FileOffset offset = static_cast<FileOffset>(node.size());
    EXPECT_EQ(1, registry.ReadBlocks(file.path, offset));
    // The offset marks the end of the last element block, not the place where reading stopped, so
    // the comment and the blank line before the view block still lie ahead of it.
    EXPECT_EQ(static_cast<FileOffset>(node.size() + first.size() + second.size()), offset);
    // The second block asks for id 0, which is never given out, and gets the lowest free id, 1.
    // The first keeps its 2.
    ASSERT_EQ((std::vector<std::int32_t>{2, 1}), registry.Ids());
    EXPECT_EQ(ElemType::TRI, ArrayAt(registry, 2).GetElemType());
    EXPECT_EQ((std::vector<std::uint32_t>{3, 2, 1, 0}), ArrayAt(registry, 1).GetConnectivity());

    // Read again from there: the view block ends the run at once.
    FileOffset again = offset;
    // Finding no element block at all is an ordinary end with result 1, and nothing is added to
    // the registry.
    EXPECT_EQ(1, registry.ReadBlocks(file.path, again));
    EXPECT_EQ(offset, again);
    EXPECT_EQ(2u, registry.Size());
}

// Each file holds one good block and then a different tail. The block name has to match exactly,
// so a trailing blank or lower case makes it some other block and ends the run with 1. Only a
// separator with nothing behind it gives -1, and even then the array read before it is kept and
// the offset stays behind its block.
TEST(ElemAryRegistry, ReadBlocksStopsWhereNoElementBlockBegins)
{
    const std::string block = "$$$$$$\nELEM_ARY_UNS\n1\nLINE\n1\n1 1 2 CORNER\n1 2\n1 1 2\n";
    const struct {
        const char* name;
        std::string tail;
        std::int32_t result;
        std::size_t arrays;
    } cases[] = {
        {"EndOfFile", "", 1, 1},
        {"CommentsUpToTheEnd", "# c\n\n", 1, 1},
        {"NameWithTrailingBlank", "$$$$$$\nELEM_ARY_UNS \n1\nLINE\n", 1, 1},
        {"LowerCaseName", "$$$$$$\nelem_ary_uns\n1\n", 1, 1},
        {"EndsAfterSeparator", "$$$$$$\n", -1, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TempModelFile file(block + row.tail);
        CElemAryRegistry registry;
        FileOffset offset = 0;
        EXPECT_EQ(row.result, registry.ReadBlocks(file.path, offset));
        EXPECT_EQ(static_cast<FileOffset>(block.size()), offset);
        EXPECT_EQ(row.arrays, registry.Size());
    }

    CElemAryRegistry registry;
    ExpectCannotOpen(3, [&](const std::string& path, FileOffset& offset) {
        return registry.ReadBlocks(path, offset);
    });
    EXPECT_EQ(0u, registry.Size());
}

TEST(ElemTopologyTable, FacesAndEdgesAgreeWithTheElements)
{
    for (std::int32_t code = 0; code < kElemTypeCount; ++code) {
        const auto type = static_cast<ElemType>(code);
        SCOPED_TRACE(ElemTypeName(type));
        const ElemTopology& row = TopologyOf(type);
        ElemType named = ElemType::POINT;
        // Going from type to name and back has to end at the same type, which also shows that no
        // two types share a name.
        ASSERT_TRUE(ElemTypeFromName(ElemTypeName(type), named));
        EXPECT_EQ(type, named);
        for (std::int32_t j = 0; j < row.faceCount; ++j) {
            // Faces lie in rows of faceStride entries, and a face with fewer nodes uses only the
            // first faceSize[j] of its row. Code that walks the table must take its step from the
            // stride and its limit from the size.
            ASSERT_LE(row.faceSize[j], row.faceStride);
            for (std::int32_t m = 0; m < row.faceSize[j]; ++m) {
                const std::int32_t local = row.faceNodes[j * row.faceStride + m];
                EXPECT_TRUE(local >= 0 && local < row.nodeCount);
                // TRI and TET: face j lies opposite local node j.
                if (type == ElemType::TRI || type == ElemType::TET) {
                    EXPECT_NE(j, local);
                }
            }
        }
    }
    // HEX: every edge joins two nodes both ways and runs along two faces;
    // node 4 + k sits on node k.
    const ElemTopology& hex = TopologyOf(ElemType::HEX);
    // The literal 3 used as row length below is valid only while this holds.
    ASSERT_EQ(3, hex.adjStride);
    for (std::int32_t k = 0; k < 8; ++k) {
        ASSERT_EQ(3, hex.adjCount[k]);
        for (std::int32_t a = 0; a < 3; ++a) {
            const std::int32_t other = hex.adjNodes[k * 3 + a];
            const std::int32_t* back = hex.adjNodes + other * 3;
            // Looks for k among the neighbours of its neighbour, so an edge listed at only one of
            // its ends fails.
            EXPECT_NE(back + 3, std::find(back, back + 3, k)) << k << "-" << other;
            int faces = 0;
            for (std::int32_t j = 0; j < hex.faceCount; ++j) {
                const std::int32_t* face = hex.faceNodes + j * 4;
                for (std::int32_t m = 0; m < 4; ++m) {
                    const std::int32_t u = face[m];
                    // The face is a closed loop: the remainder joins the last corner to the first,
                    // giving pairs 0-1, 1-2, 2-3 and 3-0. Diagonals such as 0-2 are never
                    // compared.
                    const std::int32_t v = face[(m + 1) % 4];
                    // Two faces may pass along their common edge in either direction, so both
                    // orders of the pair count.
                    faces += (u == k && v == other) || (u == other && v == k);
                }
            }
            // On a closed hexahedron each edge borders exactly two faces. A neighbour entry that
            // was really a diagonal of a face would count 0.
            EXPECT_EQ(2, faces) << k << "-" << other;
        }
        if (k < 4) {
            const std::int32_t* row = hex.adjNodes + k * 3;
            EXPECT_NE(row + 3, std::find(row, row + 3, k + 4));
        }
    }
    for (ElemType type :
         {ElemType::POINT, ElemType::LINE, ElemType::TRI, ElemType::QUAD, ElemType::TET}) {
        // These types have no adjacency list, so code has to look at adjStride before it follows
        // adjNodes, which is null here.
        EXPECT_EQ(0, TopologyOf(type).adjStride);
        EXPECT_EQ(nullptr, TopologyOf(type).adjNodes);
    }
}
