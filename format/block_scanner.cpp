#include "format/block_scanner.h"

#include <limits>

#include "base/messages.h"

namespace field {

bool CBlockScanner::Open(const std::string& path, FileOffset offset)
{
    if (reader_.Open(path, offset)) return true;
    WriteLine(kCannotOpenFile);
    return false;
}

bool CBlockScanner::Open(const CModelFile& file, FileOffset offset)
{
    if (reader_.Open(file, offset)) return true;
    WriteLine(kCannotOpenFile);
    return false;
}

bool CBlockScanner::ParseRestOfListWith(std::int64_t k, std::int64_t n, RowParser parse,
                                        void* context)
{
    // Row k must start a line of its own: behind a whole row k - 1.
    if (k < 1 || k >= n || n > std::numeric_limits<std::uint32_t>::max() || !reader_.HasLine() ||
        !reader_.LineEnded()) {
        return false;
    }
    ParsedRows where;
    if (!ParseRowsInParallel(reader_.File(), reader_.Tell(), static_cast<std::uint32_t>(k),
                             static_cast<std::uint32_t>(n), parse, context, where)) {
        return false;
    }
    reader_.SkipTo(where.end, reader_.LineNo() + (n - k), where.lastLine);
    return true;
}

RowsFrom CBlockScanner::ListFrom(std::int64_t n, std::uint32_t fields) const
{
    RowsFrom from;
    from.rows = static_cast<std::uint32_t>(n);
    from.fields = fields;
    from.firstLineNo = reader_.LineNo();
    from.firstEnded = reader_.LineEnded();
    from.next = reader_.Tell();
    from.first = reader_.CStr();
    from.bufferEnd = reader_.BufferEnd();
    return from;
}

void CBlockScanner::TakeRestOfList(const RowsTaken& taken, std::int64_t n, std::string_view list)
{
    reader_.SkipTo(taken.end, taken.lastLineNo, taken.lastLine);
    if (taken.rows < n) EndsInsideList(taken.rows, n, list);
}

void CBlockScanner::Fault(std::string_view what) const { FatalInputError(what, reader_.LineNo()); }

void CBlockScanner::WindowsLineEnds() const
{
    const std::int64_t first = reader_.FirstCrLfLine();
    FatalInputError("The file has Windows line ends (carriage returns)",
                    first != 0 ? first : reader_.LineNo());
}

void CBlockScanner::EndsInside(const std::string& where) const
{
    std::string text = "The file ends inside ";
    text += block_;
    text += ", ";
    text += where;
    Fault(text);
}

void CBlockScanner::EndsInsideList(std::int64_t k, std::int64_t n, std::string_view list) const
{
    EndsInside("after " + std::to_string(k) + " of " + std::to_string(n) + " " + std::string(list));
}

std::int64_t CBlockScanner::Int(std::string_view what) const
{
    const char* p = reader_.CStr();
    std::int64_t value = 0;
    if (!ScanInt(p, value)) {
        Fault(std::string(subject_) + " " + std::string(what) + " line holds no integer");
    }
    return value;
}

std::int32_t CBlockScanner::Int32(std::string_view what) const
{
    const std::int64_t value = Int(what);
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

void CBlockScanner::TwoInts(std::string_view what, std::int64_t& first, std::int64_t& second) const
{
    const char* p = reader_.CStr();
    if (!ScanInt(p, first) || !ScanInt(p, second)) {
        Fault(std::string(subject_) + " " + std::string(what) + " line does not hold two integers");
    }
}

void CBlockScanner::RequireCount(std::string_view what, std::int64_t value) const
{
    if (value >= 1 && value <= std::numeric_limits<std::int32_t>::max()) return;
    Fault(std::string(subject_) + " " + std::string(what) + " " + std::to_string(value) +
          " is not from 1 to 2147483647");
}

void CBlockScanner::RequireAtLeastOne(std::string_view what, std::int64_t value) const
{
    if (value >= 1) return;
    Fault(std::string(subject_) + " " + std::string(what) + " " + std::to_string(value) +
          " is below 1");
}

void CBlockScanner::RequireRoom(std::int64_t count, std::int64_t minRowBytes, std::string_view rows,
                                std::int64_t line) const
{
    if (count <= (reader_.Remaining() + 1) / minRowBytes) return;
    FatalInputError(std::string(subject_) + " of " + std::to_string(count) + " " +
                        std::string(rows) + " cannot fit in the rest of the file",
                    line);
}

}  // namespace field
