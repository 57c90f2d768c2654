#include "paraview/piece/row_shares.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/parallel.h"
#include "format/line_reader.h"
#include "format/row_scan.h"

namespace piece {

namespace {

// A share is read in windows of this size, each read and parsed on every
// core.
constexpr std::size_t kWindow = std::size_t{8} << 20;
std::atomic<std::size_t> g_testWindow{0};

std::size_t Window()
{
    const std::size_t forced = g_testWindow.load(std::memory_order_relaxed);
    return forced != 0 ? std::max<std::size_t>(forced, 64) : kWindow;
}
// Slices below this many bytes cost more in hand-over than they save.
constexpr std::size_t kMinSliceBytes = std::size_t{1} << 18;

constexpr std::size_t kLineBuffer = field::CLineReader::kLineBufferSize;

// The rows of one slice of a window: whole lines, but where the window cuts
// a line longer than one take, whose takes it holds in full.
struct Slice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t rows = 0;
    std::uint64_t newlines = 0;
    std::uint64_t rowsBefore = 0;  // of the share, in front of the slice
    std::uint64_t newlinesBefore = 0;
    // the first row that does not parse: its spot, its text, how far it got
    RowSpot fault;
    char text[kLineBuffer] = {};
    std::uint32_t got = 0;
    std::ptrdiff_t bad = -1;  // where in text the bad field begins
    RowSpot largestAt;
    std::uint32_t largest = 0;
};

void CountSlice(const char* data, Slice& slice)
{
    const char* p = data + slice.begin;
    const char* end = data + slice.end;
    while (p < end) {
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* next = newline != nullptr ? static_cast<const char*>(newline) + 1 : end;
        const auto length = static_cast<std::uint64_t>(next - p);
        slice.rows += (length + kMaxTake - 1) / kMaxTake;
        slice.newlines += newline != nullptr ? 1 : 0;
        p = next;
    }
}

// Parses one row from its NUL-terminated copy in a line buffer, into
// values (node rows) or nodes (element lines). False, with got and bad as
// the scanners left them, when it does not hold what it must.
bool ParseRow(const RowBlock& block, const char* line, double* values, std::uint32_t* nodes,
              std::uint32_t& got, const char*& bad, std::uint32_t& largest)
{
    if (block.nodes) {
        got = field::ScanNodeRow(line, line + kLineBuffer, block.fields, values);
    } else {
        got = field::ScanElemLine(line, line + kLineBuffer, block.fields, nodes, largest, bad);
    }
    return got == block.fields;
}

// What a row that does not parse is refused with.
std::string RowFault(const RowBlock& block, std::uint32_t got, const char* bad)
{
    return block.nodes ? field::NodeRowFault(got, block.fields)
                       : field::ElemLineFault(got, block.fields, bad);
}

// Parses the slice's rows into values or nodes (fields per row; element
// lines into scratch, one row written over, when nodes is nullptr), up to
// its first bad row.
void ParseSlice(const char* data, const RowBlock& block, Slice& slice, double* values,
                std::uint32_t* nodes, std::uint32_t* scratch)
{
    const char* p = data + slice.begin;
    const char* end = data + slice.end;
    char line[kLineBuffer];
    std::uint64_t newlines = 0;
    for (std::uint64_t k = 0; p < end; ++k) {
        const std::size_t take = TakeLength(p, end);
        std::memcpy(line, p, take);
        line[take] = '\0';
        const char* bad = nullptr;
        std::uint32_t got = 0;
        std::uint32_t largest = 0;
        const std::size_t at = static_cast<std::size_t>(k) * block.fields;
        if (!ParseRow(block, line, values != nullptr ? values + at : nullptr,
                      nodes != nullptr ? nodes + at : scratch, got, bad, largest)) {
            slice.fault = {true, slice.rowsBefore + k, slice.newlinesBefore + newlines};
            std::memcpy(slice.text, line, sizeof line);
            slice.got = got;
            slice.bad = bad != nullptr ? bad - line : -1;
            return;
        }
        if (!block.nodes && (!slice.largestAt.any || largest > slice.largest)) {
            slice.largest = largest;
            slice.largestAt = {true, slice.rowsBefore + k, slice.newlinesBefore + newlines};
        }
        newlines += line[take - 1] == '\n' ? 1 : 0;
        p += take;
    }
}

// The start of the first line at or after x in data[0, size): x itself
// behind a newline.
std::size_t LineStartIn(const char* data, std::size_t x, std::size_t size)
{
    if (x == 0 || x >= size) return std::min(x, size);
    if (data[x - 1] == '\n') return x;
    const void* newline = std::memchr(data + x, '\n', size - x);
    return newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - data) + 1
                              : size;
}

// Up to size bytes of the file from offset on into out, read on every core:
// how many, up to where the file ends (or where it was cut short).
std::size_t ReadOnEveryCore(const CModelFile& file, FileOffset offset, std::size_t size, char* out)
{
    const int count = field::SliceCount(size, kMinSliceBytes);
    std::vector<std::size_t> got(static_cast<std::size_t>(count), 0);
    field::ForEachSlice(count, [&](int s) {
        const std::size_t begin = field::SliceBegin(size, count, s);
        const std::size_t end = field::SliceBegin(size, count, s + 1);
        got[static_cast<std::size_t>(s)] =
            ReadPart(file, offset + static_cast<FileOffset>(begin), end - begin, out + begin);
    });
    std::size_t read = 0;
    for (int s = 0; s < count; ++s) {
        const std::size_t want = field::SliceBegin(size, count, s + 1) - field::SliceBegin(size, count, s);
        read += got[static_cast<std::size_t>(s)];
        if (got[static_cast<std::size_t>(s)] < want) break;
    }
    return read;
}

// Takes a slice's findings into the share's.
void Gather(const RowBlock& block, const Slice& slice, ShareRead& read)
{
    if (slice.fault.any && !read.fault.any) {
        read.fault = slice.fault;
        const char* bad = slice.bad >= 0 ? slice.text + slice.bad : nullptr;
        read.what = RowFault(block, slice.got, bad);
    }
    if (slice.largestAt.any && (!read.largestAt.any || slice.largest > read.largest)) {
        read.largest = slice.largest;
        read.largestAt = slice.largestAt;
    }
}

// Parses the whole rows of data[0, size), the share's rows from read.rows
// on, and tells how far they go; the rest, the start of a row cut by the
// window, is left for the next window. last: the window ends the share.
std::size_t ParseWindow(const char* data, std::size_t size, bool last, const RowBlock& block,
                        ShareRead& read, std::vector<double>* values,
                        std::vector<std::uint32_t>* nodes)
{
    // Behind the last newline the rest of a line: its whole takes go too.
    std::size_t done = size;
    if (!last) {
        std::size_t lineStart = size;
        while (lineStart > 0 && data[lineStart - 1] != '\n') --lineStart;
        done = lineStart + (size - lineStart) / kMaxTake * kMaxTake;
    }
    if (done == 0) return 0;

    const int count = field::SliceCount(done, kMinSliceBytes);
    std::vector<Slice> slices(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        const std::size_t at = LineStartIn(data, field::SliceBegin(done, count, s), done);
        slices[s].begin = s == 0 ? 0 : std::max(at, slices[s - 1].begin);
    }
    for (int s = 0; s < count; ++s) slices[s].end = s + 1 < count ? slices[s + 1].begin : done;
    field::ForEachSlice(count, [&](int s) { CountSlice(data, slices[s]); });

    std::uint64_t rows = 0;
    std::uint64_t newlines = 0;
    for (Slice& slice : slices) {
        slice.rowsBefore = read.rows + rows;
        slice.newlinesBefore = read.newlines + newlines;
        rows += slice.rows;
        newlines += slice.newlines;
    }
    if (!read.fault.any) {
        const std::size_t fields = block.fields;
        std::vector<std::uint32_t> scratch(nodes == nullptr ? fields * slices.size() : 0);
        double* valueOut = nullptr;
        std::uint32_t* nodeOut = nullptr;
        if (block.nodes) {
            values->resize(values->size() + rows * fields);
            valueOut = values->data() + values->size() - rows * fields;
        } else if (nodes != nullptr) {
            nodes->resize(nodes->size() + rows * fields);
            nodeOut = nodes->data() + nodes->size() - rows * fields;
        }
        field::ForEachSlice(count, [&](int s) {
            Slice& slice = slices[s];
            const std::uint64_t first = slice.rowsBefore - read.rows;
            ParseSlice(data, block, slice, valueOut != nullptr ? valueOut + first * fields : nullptr,
                       nodeOut != nullptr ? nodeOut + first * fields : nullptr,
                       scratch.empty() ? nullptr : scratch.data() + static_cast<std::size_t>(s) * fields);
        });
        for (const Slice& slice : slices) Gather(block, slice, read);
    }
    read.rows += rows;
    read.newlines += newlines;
    return done;
}

}  // namespace

ShareRange ShareOf(const CModelFile& file, const RowBlock& block, int rank, int ranks)
{
    const FileOffset bytes = block.end - block.begin;
    auto cut = [&](int r) {
        if (r <= 0) return block.begin;
        if (r >= ranks) return block.end;
        // a file's size times a rank count stays far within 64 bits
        const FileOffset at = block.begin + bytes * r / ranks;
        return LineStartFrom(file, at, block.end);
    };
    ShareRange range{cut(rank), cut(rank + 1)};
    range.end = std::max(range.end, range.begin);
    return range;
}

ShareRead ParseShare(const CModelFile& file, const RowBlock& block, ShareRange range,
                     std::vector<double>* values, std::vector<std::uint32_t>* nodes)
{
    ShareRead read;
    if (range.end <= range.begin) return read;
    // Room for more rows than the share's part of the block holds on
    // average, the shares of short lines holding more: room that rows do
    // not fill costs no memory, while growing would hold the rows twice.
    const FileOffset blockBytes = std::max<FileOffset>(block.end - block.begin, 1);
    const auto expected = static_cast<std::size_t>(
        static_cast<double>(range.end - range.begin) / static_cast<double>(blockBytes) *
            (block.taken - 1) * 1.25 +
        16);
    if (block.nodes) {
        values->reserve(values->size() + expected * block.fields);
    } else if (nodes != nullptr) {
        nodes->reserve(nodes->size() + expected * block.fields);
    }

    std::vector<char> buffer(
        std::min(Window(), static_cast<std::size_t>(range.end - range.begin)) + kMaxTake);
    FileOffset at = range.begin;
    std::size_t kept = 0;  // bytes at the front of buffer left from the window before
    while (at < range.end || kept > 0) {
        const std::size_t room = buffer.size() - kept;
        const auto want = static_cast<std::size_t>(std::min<FileOffset>(room, range.end - at));
        const std::size_t got = ReadOnEveryCore(file, at, want, buffer.data() + kept);
        at += static_cast<FileOffset>(got);
        const bool cut = got < want;
        const bool last = at >= range.end || cut;
        const std::size_t size = kept + got;
        const std::size_t done = ParseWindow(buffer.data(), size, last, block, read, values, nodes);
        kept = size - done;
        if (cut && !read.fault.any) {
            read.fault = {true, read.rows, read.newlines};
            read.what = "The file was cut short while it was read";
        }
        if (last) break;
        std::memmove(buffer.data(), buffer.data() + done, kept);
    }
    return read;
}

std::size_t SetShareWindow(std::size_t bytes) { return g_testWindow.exchange(bytes); }

ShareRead ParseFirstRow(const RowBlock& block, std::vector<double>* values,
                        std::vector<std::uint32_t>* nodes)
{
    ShareRead read;
    read.rows = 1;
    char line[kLineBuffer] = {};
    std::memcpy(line, block.first.data(), std::min(block.first.size(), kMaxTake));
    std::vector<std::uint32_t> scratch(block.fields);
    double* valueOut = nullptr;
    std::uint32_t* nodeOut = scratch.data();
    if (block.nodes) {
        values->resize(values->size() + block.fields);
        valueOut = values->data() + values->size() - block.fields;
    } else if (nodes != nullptr) {
        nodes->resize(nodes->size() + block.fields);
        nodeOut = nodes->data() + nodes->size() - block.fields;
    }
    const char* bad = nullptr;
    std::uint32_t got = 0;
    std::uint32_t largest = 0;
    if (!ParseRow(block, line, valueOut, nodeOut, got, bad, largest)) {
        read.fault = {true, 0, 0};
        read.what = RowFault(block, got, bad);
    } else if (!block.nodes) {
        read.largest = largest;
        read.largestAt = {true, 0, 0};
    }
    return read;
}

}  // namespace piece
