#include "model/node_ary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "base/messages.h"
#include "format/block_scanner.h"
#include "format/row_scan.h"
#include "format/text_scan.h"

namespace field {

namespace {

// "\tCNodeAry" + Japanese text, as code-page-932 bytes:
//   construction: "class created : constructor taking an id and a size"
//   destruction:  "class destroyed"
constexpr const char kConstructMessage[] =
    "\tCNodeAry"
    "\x83N\x83\x89\x83X\x82\xcc\x90\xb6\x90\xac : ID\x82\xc6\x83T\x83"
    "C\x83Y\x82\xf0\x88\xf8\x90\x94\x82\xc6\x82\xb7\x82\xe9\x83R\x83\x93\x83X\x83g\x83\x89\x83N\x83^";
constexpr const char kDestructMessage[] = "\tCNodeAry\x83N\x83\x89\x83X\x82\xcc\x94j\x89\xf3";

constexpr std::size_t kMaxVarNameLength = 255;

// A node row is one line of at most 511 bytes: a node number and X values
// with a space between each, so no row can hold more than 255 values.
constexpr std::int64_t kMaxValuesPerRow = 255;

// One variable line: "%d%d%d%s" into an ignored integer, the id, compNum
// and a name of at most 255 characters.
VarRecord ScanVarLine(const CBlockScanner& in)
{
    const char* p = in.CStr();
    std::int64_t ignored = 0;
    std::int32_t id = 0;
    std::int32_t compNum = 0;
    if (!ScanInt(p, ignored) || !ScanInt32(p, id) || !ScanInt32(p, compNum)) {
        in.Fault("Variable line does not begin with three integers");
    }
    while (IsCSpace(*p)) ++p;
    const char* nameEnd = p;
    while (*nameEnd != '\0' && !IsCSpace(*nameEnd)) ++nameEnd;
    if (nameEnd == p) in.Fault("Variable line has no variable name");
    auto length = static_cast<std::size_t>(nameEnd - p);
    if (length > kMaxVarNameLength) {
        in.Fault("Variable name of " + std::to_string(length) + " characters is longer than 255");
    }
    VarRecord record;
    record.id = static_cast<std::uint32_t>(id);
    record.var.name.assign(p, length);
    record.var.compNum = static_cast<std::uint32_t>(compNum);
    return record;
}

// True when the block holds one row for each of nodeNum nodes, and in each
// row the columns of all the records. The sum is kept wide: component
// counts near 2^32 must not wrap round to a sum that matches.
bool BlockFitsRecords(const ls::CVector_Blk& block, const std::vector<VarRecord>& records,
                      std::int32_t nodeNum)
{
    std::uint64_t sum = 0;
    for (const VarRecord& record : records) sum += record.var.compNum;
    return block.blkNum == static_cast<std::uint32_t>(nodeNum) && block.blkSize == sum;
}

}  // namespace

CNodeAry::CNodeAry() { WriteLine(kConstructMessage); }

CNodeAry::~CNodeAry()
{
    WriteLine(kDestructMessage);
    values.clear();
    values.shrink_to_fit();
    vars.Clear();
    name.clear();
}

bool CNodeAry::ReadBlock(const std::string& path, FileOffset& offset, CNodeRowSelection* rows)
{
    const CModelFile file(path);
    return ReadBlock(file, offset, rows);
}

bool CNodeAry::ReadBlock(const CModelFile& file, FileOffset& offset, CNodeRowSelection* rows)
{
    CBlockScanner in("Node block", "the node block");
    if (!in.Open(file, offset)) return false;

    // block head; the id line is dropped unread
    in.Next("separator line");
    in.Next("name line");
    in.Next("id line");

    // size line: N nodes of X values
    in.Next("size line");
    const std::int64_t sizeLine = in.LineNo();
    std::int64_t count = 0;
    std::int64_t width = 0;
    in.TwoInts("size", count, width);
    in.RequireCount("node count", count);
    if (width < 0 || width > kMaxValuesPerRow) {
        in.Fault("Node block of " + std::to_string(width) +
                 " values per node: a node row holds 0 to 255 values");
    }

    // variable count and variable lines
    in.Next("variable count");
    const std::int64_t varCount = in.Int("variable count");
    in.RequireAtLeastOne("variable count", varCount);
    std::vector<VarRecord> records;
    in.Next("variable lines");
    for (std::int64_t k = 0; k < varCount; ++k) {
        if (k > 0) in.NextOfList(k, varCount, "variable lines");
        records.push_back(ScanVarLine(in));
    }

    // Every row holds a node number and X values, each followed by a
    // separator but the last.
    in.RequireRoom(count, 2 * (width + 1), "nodes", sizeLine);
    const auto nodeCount = static_cast<std::uint32_t>(count);
    const auto columns = static_cast<std::uint32_t>(width);
    // Room for the rows kept: all of them, or what the selection asks for.
    // Rows not kept are read into a scratch row.
    const std::uint32_t room = rows ? std::min(rows->Begin(nodeCount), nodeCount) : nodeCount;
    ls::CVector_Blk block(columns, room);
    std::vector<double> scratch(rows ? columns : 0);
    std::uint32_t kept = 0;
    const bool unread = rows != nullptr && !rows->ChecksRows();

    // node rows: the node number (not used), then the values. Behind the
    // first row, a large block of whole rows is parsed on every core; any
    // row it does not take sends the reader back to read them one by one.
    double* const rowValues = block.values.data();
    auto parseRow = [rowValues, columns](std::uint32_t r, const char* line, const char* end) {
        return ScanNodeRow(line, end, columns, rowValues + std::size_t{r} * columns) == columns;
    };
    for (std::uint32_t r = 0; r < nodeCount; ++r) {
        double* out =
            kept < room ? block.values.data() + std::size_t{kept} * columns : scratch.data();
        in.NextOfList(r, count, "node rows");
        if (r == 0 && rows != nullptr) {
            RowsTaken taken;
            if (rows->TakeRows(in.ListFrom(count, columns), taken)) {
                in.TakeRestOfList(taken, count, "node rows");
                break;
            }
        }
        if (unread) continue;
        const std::uint32_t got = ScanNodeRow(in.CStr(), in.BufferEnd(), columns, out);
        if (got < columns) in.Fault(NodeRowFault(got, columns));
        if (rows == nullptr || (rows->Keep(r) && kept < room)) ++kept;
        if (r == 0 && rows == nullptr && in.ParseRestOfList(1, count, parseRow)) {
            kept = nodeCount;
            break;
        }
    }
    offset = in.Tell();
    in.Close();
    if (kept < room) {
        block.blkNum = kept;
        block.values.resize(std::size_t{kept} * columns);
        block.values.shrink_to_fit();
    }

    std::vector<std::int32_t> ids =
        SetNodes(static_cast<std::int32_t>(kept), records, std::move(block));
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (static_cast<std::uint32_t>(ids[k]) != records[k].id) {
            WriteLine(std::to_string(ids[k]) + " " + std::to_string(records[k].id));
        }
    }
    return true;
}

std::vector<std::int32_t> CNodeAry::SetNodes(std::int32_t count,
                                             const std::vector<VarRecord>& records,
                                             ls::CVector_Blk&& block)
{
    vars.Clear();
    values.clear();
    values.shrink_to_fit();
    nodeNum = count;
    rowSize = 0;
    return AddVarsTaking(records, std::move(block));
}

std::vector<std::int32_t> CNodeAry::AddVars(const std::vector<VarRecord>& records,
                                            const ls::CVector_Blk& block)
{
    if (!BlockFitsRecords(block, records, nodeNum)) {
        WriteLine(std::to_string(block.blkNum) + " " + std::to_string(nodeNum));
        WriteError("Not Mattching");
        return {};
    }
    const std::size_t oldRowSize = static_cast<std::size_t>(rowSize);
    std::vector<std::int32_t> ids = InsertVars(records);
    const std::size_t width = static_cast<std::size_t>(rowSize);
    for (std::size_t i = 0; i < static_cast<std::size_t>(nodeNum); ++i) {
        const double* from = block.values.data() + i * block.blkSize;
        double* to = values.data() + i * width + oldRowSize;
        if (block.blkSize > 0) std::memcpy(to, from, sizeof(double) * block.blkSize);
    }
    return ids;
}

std::vector<std::int32_t> CNodeAry::AddVarsTaking(const std::vector<VarRecord>& records,
                                                  ls::CVector_Blk&& block)
{
    if (rowSize != 0 || !BlockFitsRecords(block, records, nodeNum)) {
        return AddVars(records, block);
    }
    // No columns yet: the block's rows are the new rows.
    std::size_t newWidth = 0;
    std::vector<std::int32_t> ids = EnterVars(records, newWidth);
    rowSize = static_cast<std::int32_t>(newWidth);
    values = std::move(block.values);
    return ids;
}

std::vector<std::int32_t> CNodeAry::EnterVars(const std::vector<VarRecord>& records,
                                              std::size_t& newWidth)
{
    std::vector<std::int32_t> ids;
    ids.reserve(records.size());
    std::int64_t nextColumn = rowSize;
    for (const VarRecord& record : records) {
        NodeVar var = record.var;
        var.offset = static_cast<std::int32_t>(nextColumn);
        ids.push_back(vars.Insert(static_cast<std::int32_t>(record.id), std::move(var)));
        nextColumn += record.var.compNum;
    }
    newWidth = static_cast<std::size_t>(nextColumn);
    return ids;
}

bool CNodeAry::Assign(std::int32_t count, const std::vector<VarRecord>& records,
                      std::vector<double> rows)
{
    std::uint64_t width = 0;
    for (const VarRecord& record : records) width += record.var.compNum;
    if (count < 0 || rows.size() != width * static_cast<std::uint64_t>(count)) return false;
    vars.Clear();
    rowSize = 0;
    nodeNum = count;
    std::size_t newWidth = 0;
    EnterVars(records, newWidth);
    rowSize = static_cast<std::int32_t>(newWidth);
    values = std::move(rows);
    return true;
}

std::vector<std::int32_t> CNodeAry::InsertVars(const std::vector<VarRecord>& records)
{
    const std::size_t oldWidth = static_cast<std::size_t>(rowSize);
    std::size_t newWidth = 0;
    std::vector<std::int32_t> ids = EnterVars(records, newWidth);
    std::vector<double> widened(static_cast<std::size_t>(nodeNum) * newWidth);
    if (oldWidth > 0) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(nodeNum); ++i) {
            std::memcpy(widened.data() + i * newWidth, values.data() + i * oldWidth,
                        sizeof(double) * oldWidth);
        }
    }
    rowSize = static_cast<std::int32_t>(newWidth);
    values = std::move(widened);
    return ids;
}

const NodeVar* CNodeAry::FindVar(std::uint32_t id) const
{
    auto key = static_cast<std::int32_t>(id);
    return vars.Contains(key) ? &vars.Item(key) : nullptr;
}

bool CNodeAry::GetValue(std::uint32_t node, std::uint32_t varId, std::int32_t comp,
                        double& value) const
{
    if (node >= static_cast<std::uint32_t>(nodeNum)) return false;
    const NodeVar* var = FindVar(varId);
    if (var == nullptr) return false;
    value = values[std::size_t{node} * static_cast<std::size_t>(rowSize) +
                   static_cast<std::size_t>(var->offset) + static_cast<std::size_t>(comp)];
    return true;
}

const NodeVar& RequireVar(const CNodeAry& nodes, std::uint32_t id)
{
    const NodeVar* var = nodes.FindVar(id);
    if (var == nullptr) FatalModelError("");
    return *var;
}

std::string PositionVarProblem(std::uint32_t id, const NodeVar& var)
{
    if (var.compNum == 2 || var.compNum == 3) return {};
    return "The position variable " + std::to_string(id) + " (" + var.name + ") has " +
           std::to_string(var.compNum) + " components; a position needs 2 or 3";
}

}  // namespace field
