// The rows of large blocks parsed on every core against the serial reader:
// every file reads to the same values, the same messages with the same line
// numbers, and the same end, however its rows are cut into slices.
#include "format/parallel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fatal.h"
#include "fuzz_inputs.h"
#include "grid/mesh_grid.h"
#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;

// Everything a whole read of a model file gives: what it writes, whether it
// ends the run, and what the readers store.
struct ReadResult {
    std::string output;
    bool fatal = false;
    std::int32_t nodeNum = 0;
    std::int32_t rowSize = 0;
    std::vector<std::uint64_t> valueBits;  // bit for bit: -0.0 and NaN payloads count
    std::vector<std::int32_t> varIds;
    struct Array {
        std::int32_t id = 0;
        std::int32_t type = 0;
        std::uint32_t elemNum = 0;
        std::uint32_t perElem = 0;
        std::uint32_t nodeNum = 0;
        std::int64_t maxNodeLine = 0;
        std::vector<std::uint32_t> connectivity;
        bool operator==(const Array&) const = default;
    };
    std::vector<Array> arrays;
    std::string view;  // the view settings as text

    bool operator==(const ReadResult&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ReadResult& r)
{
    os << (r.fatal ? "fatal" : "read") << ", " << r.nodeNum << " nodes of " << r.rowSize
       << " values, " << r.arrays.size() << " arrays, view " << r.view << "\noutput:\n"
       << r.output;
    return os;
}

// Reads path whole with the rows cut as slicing says.
ReadResult ReadWith(const std::string& path, const field::RowSlicing& slicing)
{
    const field::RowSlicing old = field::SetRowSlicing(slicing);
    ReadResult result;
    {
        const testsupport::CThrowOnFatal throwOnFatal;
        const testsupport::CCapturedStdout captured;
        field::CNodeAry nodes;
        field::CElemAryRegistry registry;
        ViewSettings view;
        try {
            ReadModelFile(path, nodes, registry, view);
        } catch (const field::FatalModelExit&) {
            result.fatal = true;
        }
        result.nodeNum = nodes.GetNodeNum();
        result.rowSize = nodes.GetRowSize();
        result.valueBits.resize(nodes.GetValues().size());
        if (!nodes.GetValues().empty()) {
            std::memcpy(result.valueBits.data(), nodes.GetValues().data(),
                        sizeof(double) * nodes.GetValues().size());
        }
        result.varIds = nodes.GetVarIds();
        for (std::int32_t id : registry.Ids()) {
            const auto* array = dynamic_cast<const field::CElemAry_UNS*>(registry.Item(id).get());
            if (array == nullptr) {
                ADD_FAILURE() << "array " << id << " is no CElemAry_UNS";
                continue;
            }
            result.arrays.push_back({id, static_cast<std::int32_t>(array->GetElemType()),
                                     array->GetElemNum(), array->GetNodesPerElem(),
                                     array->GetNodeNum(), array->GetMaxNodeLine(),
                                     array->GetConnectivity()});
        }
        result.view = std::to_string(view.posVarId) + " " + std::to_string(view.dispVarId) + " " +
                      std::to_string(view.valueKind) + " " + std::to_string(view.elemAryId) + " " +
                      std::to_string(view.elemAryIdLine) + " " + std::to_string(view.posVarIdLine) +
                      " " + std::to_string(view.dispVarIdLine) + " " + view.label;
        result.output = captured.Text();
    }
    field::SetRowSlicing(old);
    return result;
}

// The serial reader alone.
const field::RowSlicing kSerial{SIZE_MAX, 0};

// Any block, however small, cut into this many slices.
field::RowSlicing Slices(int slices) { return field::RowSlicing{0, slices}; }

// The slice counts every file is read with: enough to put slice borders on
// most lines of a small block.
const int kSliceCounts[] = {1, 2, 3, 4, 5, 7, 9, 16};

// Reads the file serially and cut into each count of slices; all must agree.
template <std::size_t N = std::size(kSliceCounts)>
void ExpectSameForEverySlicing(const std::string& path, const int (&sliceCounts)[N] = kSliceCounts)
{
    const ReadResult serial = ReadWith(path, kSerial);
    for (int slices : sliceCounts) {
        SCOPED_TRACE("slices " + std::to_string(slices));
        const ReadResult parallel = ReadWith(path, Slices(slices));
        EXPECT_EQ(serial, parallel);
        if (serial.fatal && serial.output != parallel.output) {
            ADD_FAILURE() << "serial:\n" << serial.output << "parallel:\n" << parallel.output;
        }
    }
}

class ParallelRowsCorpus : public testing::TestWithParam<fs::path> {};

// The corpus files are small and many: a few cuts each.
const int kCorpusSliceCounts[] = {2, 5, 16};

TEST_P(ParallelRowsCorpus, ReadsAsTheSerialReader)
{
    ExpectSameForEverySlicing(GetParam().string(), kCorpusSliceCounts);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParallelRowsCorpus, testing::ValuesIn(testsupport::FuzzInputFiles()),
    [](const testing::TestParamInfo<fs::path>& param) {
        std::string name =
            param.param.parent_path().filename().string() + "_" + param.param.stem().string();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
        return name;
    });

// A generated grid of each type, clean: the parallel path takes both blocks
// and gives what the serial reader gives.
struct GridCase {
    std::string name;
    ElemType type;
    std::uint32_t nx, ny, nz;
};

void PrintTo(const GridCase& row, std::ostream* os) { *os << row.name; }

const GridCase kGrids[] = {
    {"Hex", ElemType::HEX, 5, 4, 3},
    {"Tet", ElemType::TET, 3, 3, 2},
    {"Quad", ElemType::QUAD, 9, 7, 1},
    {"Tri", ElemType::TRI, 8, 6, 1},
};

class ParallelRowsGrid : public testing::TestWithParam<GridCase> {};

TEST_P(ParallelRowsGrid, TakesBothBlocksAndReadsAsTheSerialReader)
{
    const GridCase& row = GetParam();
    const testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(row.type, row.nx, row.ny, row.nz)));
    const ReadResult serial = ReadWith(path, kSerial);
    ASSERT_FALSE(serial.fatal) << serial;
    for (int slices : kSliceCounts) {
        SCOPED_TRACE("slices " + std::to_string(slices));
        const std::uint64_t before = field::ParallelRowBlocks();
        EXPECT_EQ(serial, ReadWith(path, Slices(slices)));
        EXPECT_EQ(2u, field::ParallelRowBlocks() - before);
    }
    // with the default cut, a block this small stays serial
    const std::uint64_t before = field::ParallelRowBlocks();
    EXPECT_EQ(serial, ReadWith(path, field::DefaultRowSlicing()));
    EXPECT_EQ(0u, field::ParallelRowBlocks() - before);
}

INSTANTIATE_TEST_SUITE_P(Types, ParallelRowsGrid, testing::ValuesIn(kGrids),
                         testsupport::CaseName{});

// Faults put into a generated HEX grid of 5 x 4 x 3 cells (120 node rows on
// lines 8 to 127, 60 element lines on lines 135 to 194), on the first row the parallel path
// takes, on rows inside and at the ends of the blocks; each file is read cut
// into every count of slices, so that slice borders fall on and around the
// fault. Each is either refused by the parallel path or read alike.
struct FaultCase {
    std::string name;
    // changes the lines of the file (without their newlines); at is the
    // line index the fault is put on
    std::function<void(std::vector<std::string>& lines, std::size_t at)> put;
};

void PrintTo(const FaultCase& row, std::ostream* os) { *os << row.name; }

constexpr std::size_t kFirstNodeRow = 7;  // line index of node row 0
constexpr std::size_t kNodeRows = 120;
constexpr std::size_t kFirstElemLine = kFirstNodeRow + kNodeRows + 7;
constexpr std::size_t kElemLines = 60;

const FaultCase kFaults[] = {
    {"TooFewFields", [](auto& lines, std::size_t at) { lines[at] = "7 1 2"; }},
    {"LastFieldNotANumber",
     [](auto& lines, std::size_t at) {
         std::string& line = lines[at];
         while (!line.empty() && line.back() == ' ') line.pop_back();
         line = line.substr(0, line.rfind(' ') + 1) + "x";
     }},
    {"BlankLine", [](auto& lines, std::size_t at) { lines.insert(lines.begin() + at, ""); }},
    {"CommentLine", [](auto& lines, std::size_t at) { lines.insert(lines.begin() + at, "# 1"); }},
    {"TabsBetweenFields",
     [](auto& lines, std::size_t at) {
         std::replace(lines[at].begin(), lines[at].end(), ' ', '\t');
     }},
    {"ManySpacesBetweenFields",
     [](auto& lines, std::size_t at) {
         std::string spaced;
         for (char c : lines[at]) spaced += c == ' ' ? std::string("     ") : std::string(1, c);
         lines[at] = spaced;
     }},
    {"CarriageReturn", [](auto& lines, std::size_t at) { lines[at] += "\r"; }},
    {"NulByte", [](auto& lines, std::size_t at) { lines[at].insert(2, 1, '\0'); }},
    // a line longer than the line buffer takes at once: the serial reader
    // reads it as two rows, the second one the rest of the line
    {"LongLine", [](auto& lines, std::size_t at) { lines[at] += std::string(600, ' ') + "1 2"; }},
    // two whole rows on one line of 600 bytes: the cut falls between them
    {"TwoRowsOnALongLine",
     [](auto& lines, std::size_t at) {
         std::string first = lines[at];
         first.resize(511, ' ');
         lines[at] = first + lines[at + 1];
         lines.erase(lines.begin() + at + 1);
     }},
    {"FileEndsHere", [](auto& lines, std::size_t at) { lines.resize(at); }},
    {"FileEndsWithoutNewline",
     [](auto& lines, std::size_t at) {
         lines.resize(at + 1);
         lines.back() += '\x01';  // marks the end: no newline follows
     }},
};

struct FaultPlace {
    const char* name;
    std::size_t at;
};

void PrintTo(const FaultPlace& place, std::ostream* os) { *os << place.name; }

const FaultPlace kPlaces[] = {
    {"FirstNodeRowTakenInParallel", kFirstNodeRow + 1},
    {"NodeRowInside", kFirstNodeRow + 47},
    {"LastNodeRow", kFirstNodeRow + kNodeRows - 1},
    {"FirstElemLineTakenInParallel", kFirstElemLine + 1},
    {"ElemLineInside", kFirstElemLine + 29},
    {"LastElemLine", kFirstElemLine + kElemLines - 1},
};

class ParallelRowsFault : public testing::TestWithParam<std::tuple<FaultCase, FaultPlace>> {};

TEST_P(ParallelRowsFault, ReadsAsTheSerialReader)
{
    const auto& [fault, place] = GetParam();
    const testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    ASSERT_TRUE(grid::WriteModelFile(path, grid::MakeHexGrid(5, 4, 3)));
    // the layout the places assume
    std::vector<std::string> lines;
    {
        const std::string text = testsupport::ReadText(path);
        std::size_t from = 0;
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
            lines.push_back(text.substr(from, nl - from));
        }
    }
    ASSERT_EQ("120 6", lines[kFirstNodeRow - 4]);
    ASSERT_EQ("60 8", lines[kFirstElemLine - 1]);

    fault.put(lines, place.at);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (!text.empty() && text[text.size() - 2] == '\x01') text.resize(text.size() - 2);
    testsupport::WriteText(path, text);
    ExpectSameForEverySlicing(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelRowsFault,
    testing::Combine(testing::ValuesIn(kFaults), testing::ValuesIn(kPlaces)),
    [](const testing::TestParamInfo<std::tuple<FaultCase, FaultPlace>>& param) {
        return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
    });

}  // namespace
