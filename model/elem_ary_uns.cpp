#include "model/elem_ary_uns.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "base/huge_pages.h"
#include "base/messages.h"
#include "base/parallel.h"
#include "format/block_scanner.h"
#include "format/block_writer.h"
#include "format/row_scan.h"
#include "format/text_scan.h"
#include "topology/boundary.h"
#include "topology/edge_list.h"
#include "topology/neighbors.h"
#include "topology/node_elem_index.h"
#include "topology/node_graph.h"

namespace field {

namespace {

constexpr std::string_view kElemBlockName = "ELEM_ARY_UNS";

// Below this many rows a slice costs more in hand-over than it saves.
constexpr std::size_t kMinRowsPerSlice = std::size_t{1} << 15;

// What OpenAtBlockName gives when the reader stands on a block's name line.
constexpr std::int32_t kAtBlockName = 2;

// Opens the reader at offset and reads the separator and the name line of
// the block there. Gives kAtBlockName, or else what reading the block
// returns: 0 when the file cannot be opened (after its message), 1 when the
// file ends before a separator, -1 when it ends before the name line.
template <typename Source>
std::int32_t OpenAtBlockName(CBlockScanner& in, const Source& source, FileOffset offset)
{
    if (!in.Open(source, offset)) return 0;
    if (!in.NextContent()) return 1;
    if (!in.NextContent()) return -1;
    return kAtBlockName;
}

// The element block's messages name it so.
CBlockScanner ElemBlockScanner() { return CBlockScanner("Element block", "an element block"); }

// The largest node number of a table of rows of perElem node numbers, and
// the first row that holds it, as the serial reader finds them row by row.
std::uint32_t FirstRowOfLargest(const std::vector<std::uint32_t>& table, std::uint32_t perElem,
                                std::uint32_t& largest)
{
    struct Found {
        std::uint32_t value = 0;
        std::size_t row = 0;
        bool any = false;
    };
    const std::size_t rowNum = table.size() / perElem;
    std::vector<Found> found(static_cast<std::size_t>(SliceCount(rowNum, kMinRowsPerSlice)));
    ForEachRange(rowNum, kMinRowsPerSlice, [&](std::size_t begin, std::size_t end, int s) {
        Found best;
        for (std::size_t r = begin; r < end; ++r) {
            const std::uint32_t* row = table.data() + r * perElem;
            const std::uint32_t value = *std::max_element(row, row + perElem);
            if (!best.any || value > best.value) best = Found{value, r, true};
        }
        found[static_cast<std::size_t>(s)] = best;
    });
    Found best;
    for (const Found& f : found) {
        if (f.any && (!best.any || f.value > best.value)) best = f;
    }
    largest = best.value;
    return static_cast<std::uint32_t>(best.row);
}

}  // namespace

std::uint32_t CElemAry_UNS::GetElemNodes(std::uint32_t i, std::uint32_t& count,
                                         std::uint32_t* nodes) const
{
    assert(i < elemNum);
    count = nodesPerElem;
    const std::uint32_t* row = connectivity.data() + std::size_t{i} * nodesPerElem;
    std::copy(row, row + nodesPerElem, nodes);
    return nodesPerElem;
}

bool CElemAry_UNS::SetElems(const std::string& typeName, std::uint32_t elemNumIn,
                            std::uint32_t nodesPerElemIn, const std::uint32_t* nodes)
{
    const std::size_t total = std::size_t{elemNumIn} * nodesPerElemIn;
    TakeElems(typeName, elemNumIn, nodesPerElemIn,
              std::vector<std::uint32_t>(nodes, nodes + total));
    return true;
}

void CElemAry_UNS::TakeElems(const std::string& typeName, std::uint32_t elemNumIn,
                             std::uint32_t nodesPerElemIn, std::vector<std::uint32_t>&& nodes)
{
    TakeElems(elemType, elemNumIn, nodesPerElemIn, std::move(nodes));
    if (!ElemTypeFromName(typeName, elemType)) UnknownElemType(typeName);
}

void CElemAry_UNS::TakeElems(ElemType type, std::uint32_t elemNumIn, std::uint32_t nodesPerElemIn,
                             std::vector<std::uint32_t>&& nodes)
{
    assert(nodes.size() == std::size_t{elemNumIn} * nodesPerElemIn);
    elemType = type;
    elemNum = elemNumIn;
    nodesPerElem = nodesPerElemIn;
    connectivity = std::move(nodes);
    nodeNum = topology::NodeNumOf(connectivity.data(), connectivity.size());
    maxNodeLine = 0;
}

CElemAry_UNS::CElemAry_UNS(topology::OwnedElemTable&& table)
{
    TakeElems(table.type, table.ElemNum(), table.perElem, std::move(table.conn));
}

// The topology members: topology/ has the operations, over the array's table.

bool CElemAry_UNS::MakeNodeElemIndex(std::uint32_t nodeNumIn,
                                     std::vector<std::uint32_t>& nodeElemStart,
                                     std::uint32_t& total,
                                     std::vector<std::uint32_t>& nodeElem) const
{
    return topology::MakeNodeElemIndex(Table(), nodeNumIn, nodeElemStart, total, nodeElem);
}

bool CElemAry_UNS::MakeNeighbors(std::vector<std::int32_t>& neighbors) const
{
    return topology::MakeNeighbors(Table(), neighbors);
}

bool CElemAry_UNS::FindFaceNeighbors(std::uint32_t nodeNumIn,
                                     const std::vector<std::uint32_t>& nodeElemStart,
                                     const std::vector<std::uint32_t>& nodeElem,
                                     std::vector<std::int32_t>& neighbors) const
{
    return topology::FindFaceNeighbors(Table(), nodeNumIn, nodeElemStart, nodeElem, neighbors);
}

bool CElemAry_UNS::MakeNodeGraph(std::uint32_t nodeNumIn, std::vector<std::uint32_t>& graphStart,
                                 std::uint32_t& graphSize,
                                 std::vector<std::uint32_t>& graphNodes) const
{
    return topology::MakeNodeGraph(Table(), nodeNumIn, graphStart, graphSize, graphNodes);
}

bool CElemAry_UNS::BuildNodeGraph(std::uint32_t nodeNumIn,
                                  const std::vector<std::uint32_t>& nodeElemStart,
                                  std::uint32_t total, const std::vector<std::uint32_t>& nodeElem,
                                  std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                                  std::vector<std::uint32_t>& graphNodes) const
{
    return topology::BuildNodeGraph(Table(), nodeNumIn, nodeElemStart, total, nodeElem, graphStart,
                                    graphSize, graphNodes);
}

bool CElemAry_UNS::MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edges) const
{
    return topology::MakeEdgeList(Table(), edgeNum, edges);
}

std::unique_ptr<CElemAry> CElemAry_UNS::MakeBoundary() const
{
    return std::make_unique<CElemAry_UNS>(topology::Boundary(Table()));
}

std::int32_t CElemAry_UNS::ReadBlock(const std::string& fileName, FileOffset& offset,
                                     CElemRowSelection* rows, std::uint32_t block)
{
    const CModelFile file(fileName);
    return ReadBlock(file, offset, rows, block);
}

std::int32_t CElemAry_UNS::ReadBlock(const CModelFile& file, FileOffset& offset,
                                     CElemRowSelection* rows, std::uint32_t block)
{
    CBlockScanner in = ElemBlockScanner();
    // block head: separator, name, id
    if (const std::int32_t head = OpenAtBlockName(in, file, offset); head != kAtBlockName) {
        return head;
    }
    // the id line is taken and not used: the registry's reader checks it
    in.Next("id line");

    // type line: the name is the line less its last character
    in.Next("type line");
    std::string typeName(in.Line());
    if (!typeName.empty()) typeName.pop_back();
    ElemType type = ElemType::POINT;
    // Refuse an unknown name before reading (and allocating for) the rows.
    if (!ElemTypeFromName(typeName, type)) UnknownElemType(typeName);
    const std::int64_t nodeCount = TopologyOf(type).nodeCount;

    // descriptors: counted, not used
    in.Next("descriptor count");
    const std::int64_t descriptorNum = in.Int("descriptor count");
    in.RequireAtLeastOne("descriptor count", descriptorNum);
    in.Next("descriptor lines");
    for (std::int64_t d = 1; d < descriptorNum; ++d) {
        in.NextOfList(d, descriptorNum, "descriptor lines");
    }

    // size line: E, then P
    in.Next("size line");
    std::int64_t elemCount = 0;
    std::int64_t perElem = 0;
    in.TwoInts("size", elemCount, perElem);
    in.RequireCount("element count", elemCount);
    if (perElem != nodeCount) {
        in.Fault("Element block gives " + std::to_string(perElem) + " nodes per element, but a " +
                 typeName + " has " + std::to_string(nodeCount));
    }
    // Every element line holds P + 1 fields and a separator after each but
    // the last.
    in.RequireRoom(elemCount, 2 * (perElem + 1), "elements", in.LineNo());

    const auto perElemU = static_cast<std::uint32_t>(perElem);
    const auto elemNumU = static_cast<std::uint32_t>(elemCount);
    // Every element, or the ones the selection keeps: each line is read into
    // the row after the kept ones, which the next line overwrites unless
    // the selection keeps it.
    std::vector<std::uint32_t> table;
    if (rows == nullptr) {
        ResizeInHugePages(table, static_cast<std::size_t>(elemCount) * perElemU);
    } else {
        const std::uint32_t expected = std::min(rows->Begin(block, type, elemNumU), elemNumU);
        table.reserve((std::size_t{expected} + 1) * perElemU);
        table.resize(perElemU);
    }
    std::uint32_t keptNum = 0;
    const bool unread = rows != nullptr && !rows->ChecksRows();

    // element lines: the element number (not used), then the node numbers.
    // Behind the first line, a large block of whole lines is parsed on every
    // core; any line it does not take sends the reader back to read them
    // one by one.
    std::uint32_t largest = 0;
    std::int64_t largestLine = 0;
    auto parseLine = [&table, perElemU](std::uint32_t e, const char* line, const char* end) {
        const char* bad = nullptr;
        std::uint32_t lineLargest = 0;
        return ScanElemLine(line, end, perElemU, table.data() + std::size_t{e} * perElemU,
                            lineLargest, bad) == perElemU;
    };
    for (std::uint32_t e = 0; e < elemNumU; ++e) {
        std::uint32_t* out = table.data() + std::size_t{keptNum} * perElemU;
        in.NextOfList(e, elemCount, "element lines");
        if (e == 0 && rows != nullptr) {
            RowsTaken taken;
            if (rows->TakeRows(in.ListFrom(elemCount, perElemU), taken)) {
                in.TakeRestOfList(taken, elemCount, "element lines");
                break;
            }
        }
        if (unread) continue;
        const char* bad = nullptr;
        std::uint32_t lineLargest = 0;
        const std::uint32_t got =
            ScanElemLine(in.CStr(), in.BufferEnd(), perElemU, out, lineLargest, bad);
        if (got < perElemU) {
            in.Fault(ElemLineFault(got, perElemU, bad));
        }
        if (rows != nullptr && !rows->Keep(e, out, perElemU)) continue;
        // the first line of the largest node number among the kept elements
        if (largestLine == 0 || lineLargest > largest) {
            largest = lineLargest;
            largestLine = in.LineNo();
        }
        ++keptNum;
        if (rows != nullptr && e + 1 < elemNumU) table.resize(table.size() + perElemU);
        if (e == 0 && rows == nullptr) {
            const std::int64_t firstLine = in.LineNo();
            if (in.ParseRestOfList(1, elemCount, parseLine)) {
                keptNum = elemNumU;
                const std::uint32_t row = FirstRowOfLargest(table, perElemU, largest);
                largestLine = firstLine + row;
                break;
            }
        }
    }
    offset = in.Tell();
    in.Close();

    table.resize(std::size_t{keptNum} * perElemU);
    if (table.capacity() > table.size()) table.shrink_to_fit();
    TakeElems(typeName, keptNum, perElemU, std::move(table));
    maxNodeLine = largestLine;
    return 0;
}

std::int32_t CElemAry_UNS::WriteBlock(const std::string& fileName, std::int32_t id) const
{
    const std::int32_t n = TopologyOf(elemType).nodeCount;
    // Element lines hold the type's node count; an array set up with another
    // count per element has no such lines to give.
    if (elemNum > 0 && nodesPerElem != static_cast<std::uint32_t>(n)) {
        WriteError("Cannot write " + std::to_string(nodesPerElem) +
                   " nodes per element as an element block of " + ElemTypeName(elemType) + " (" +
                   std::to_string(n) + " nodes)");
        return 0;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "a");
    if (file == nullptr) {
        WriteLine(kCannotOpenFile);
        return 0;
    }
    bool written = false;
    {
        CBlockWriter out(file, 0);
        out.ElemBlock(id, elemType, elemNum, static_cast<std::uint32_t>(n), connectivity.data());
        written = out.Finish();
    }
    if (std::fclose(file) != 0 || !written) {
        WriteError("Cannot write the element block to " + fileName);
    }
    return 0;
}

CElemAryRegistry::~CElemAryRegistry()
{
    // Destroy the arrays in id order, then the tables.
    for (auto& item : items) item.reset();
}

std::int32_t CElemAryRegistry::ReadBlocks(const std::string& fileName, FileOffset& offset,
                                          CElemRowSelection* rows)
{
    return ReadBlocksFrom(fileName, offset, rows);
}

std::int32_t CElemAryRegistry::ReadBlocks(const CModelFile& file, FileOffset& offset,
                                          CElemRowSelection* rows)
{
    return ReadBlocksFrom(file, offset, rows);
}

template <typename Source>
std::int32_t CElemAryRegistry::ReadBlocksFrom(const Source& source, FileOffset& offset,
                                              CElemRowSelection* rows)
{
    for (std::uint32_t block = 0;; ++block) {
        std::string name;
        std::int32_t id = 0;
        {
            CBlockScanner in = ElemBlockScanner();
            if (const std::int32_t head = OpenAtBlockName(in, source, offset);
                head != kAtBlockName) {
                return head;
            }
            std::string_view line = in.Line();
            name = std::string(line.substr(0, line.find('\n')));
            // A block of another kind ends the run, whatever follows. But a
            // name that is the element block's with a carriage return behind
            // it comes from a file with Windows line ends, which this reader
            // would go on to misread from here: its view block would be
            // taken from the element block.
            if (name != kElemBlockName) {
                if (name.size() == kElemBlockName.size() + 1 && name.back() == '\r' &&
                    name.compare(0, kElemBlockName.size(), kElemBlockName) == 0) {
                    in.WindowsLineEnds();
                }
                return 1;
            }
            in.Next("id line");
            id = in.Int32("id");
        }

        auto array = std::make_unique<CElemAry_UNS>();
        const FileOffset blockStart = offset;
        std::int32_t result = array->ReadBlock(source, offset, rows, block);
        if (result != 0) return result;
        // The file could not be opened again: its message is written, and an
        // array that was never read must not enter the registry. (A block
        // read moves the offset; a selection may keep none of its elements.)
        if (offset == blockStart) return 0;
        Insert(id, std::move(array));
    }
}

}  // namespace field
