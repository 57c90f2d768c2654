#include "format/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/parallel.h"

namespace field {

namespace {

// The longest line the line reader takes at once, newline included.
constexpr std::size_t kMaxLine = CLineReader::kLineBufferSize - 1;

// Slices below this many bytes cost more in thread hand-over than they save.
constexpr std::size_t kMinSliceBytes = std::size_t{1} << 18;

// Blocks whose rows may take fewer bytes are read serially: below about
// 1 MiB the serial reader is done before the threads and the mapping pay
// (bench_read, bench/README.md).
constexpr RowSlicing kDefaultSlicing{std::size_t{1} << 20, 0};

RowSlicing g_slicing = kDefaultSlicing;
std::atomic<std::uint64_t> g_blocksTaken{0};

// Bytes each slice reads at once: the threads read the file into buffers of
// their own, so that a file cut short while it is read gives short reads
// (and the serial reader's message) rather than a fault on a mapped page
// that is gone. Small enough that what a thread's heap keeps of them does
// not count, large enough that the reads cost nothing beside the parsing.
constexpr std::size_t kReadSize = std::size_t{1} << 16;

// The lines of [begin, end) of the file, read in buffers of kReadSize:
// Next gives each line with its newline, as long as it fits in the line
// buffer; Long and Short tell why it gave none: a longer line, or a read
// that fell short of end (the file has been cut short since it was opened).
class CLinesOfRange {
public:
    CLinesOfRange(const CModelFile& file, FileOffset begin, FileOffset end)
        : file_(file), next_(begin), end_(end), buffer_(kBufferSize)
    {
    }

    // The next line: true with line and length, the line's offset in at.
    // False at end, or when the range holds no more whole line, or when a
    // line is longer than kMaxLine (long is then set).
    bool Next(const char*& line, std::size_t& length, FileOffset& at)
    {
        for (;;) {
            const char* begin = buffer_.data() + pos_;
            const char* newline = static_cast<const char*>(std::memchr(begin, '\n', len_ - pos_));
            if (newline != nullptr) {
                length = static_cast<std::size_t>(newline + 1 - begin);
                if (length > kMaxLine) {
                    long_ = true;
                    return false;
                }
                line = begin;
                at = bufferStart_ + static_cast<FileOffset>(pos_);
                pos_ += length;
                return true;
            }
            if (len_ - pos_ > kMaxLine) {
                long_ = true;
                return false;
            }
            if (!Refill()) return false;
        }
    }
    bool Long() const { return long_; }
    bool Short() const { return short_; }

private:
    // Keeps the part of a line behind pos_ and reads on behind it.
    bool Refill()
    {
        if (next_ >= end_) return false;
        const std::size_t keep = len_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
        bufferStart_ += static_cast<FileOffset>(pos_);
        pos_ = 0;
        len_ = keep;
        const std::size_t want = static_cast<std::size_t>(
            std::min<FileOffset>(end_ - next_, static_cast<FileOffset>(kBufferSize - keep)));
        const long long got = file_.ReadAt(buffer_.data() + keep, want, next_);
        if (got < static_cast<long long>(want)) short_ = true;
        if (got <= 0) return false;
        len_ += static_cast<std::size_t>(got);
        next_ += got;
        return true;
    }

    static constexpr std::size_t kBufferSize = kReadSize + kMaxLine;

    const CModelFile& file_;
    FileOffset next_;  // the next byte to read
    FileOffset end_;
    std::vector<char> buffer_;
    FileOffset bufferStart_ = next_;  // the file offset of buffer_[0]
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool long_ = false;
    bool short_ = false;
};

// The first line start at or after p, in [begin, end), as a file offset;
// end when there is none.
FileOffset LineStartFrom(const CModelFile& file, FileOffset begin, FileOffset p, FileOffset end)
{
    if (p <= begin) return begin;
    if (p >= end) return end;
    char before = 0;
    if (file.ReadAt(&before, 1, p - 1) != 1) return end;
    if (before == '\n') return p;
    std::vector<char> buffer(kReadSize);
    for (FileOffset at = p; at < end;) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<FileOffset>(end - at, static_cast<FileOffset>(buffer.size())));
        const long long got = file.ReadAt(buffer.data(), want, at);
        if (got <= 0) return end;
        const void* newline = std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got));
        if (newline != nullptr) return at + (static_cast<const char*>(newline) - buffer.data()) + 1;
        at += got;
    }
    return end;
}

constexpr std::size_t kNoLongLine = SIZE_MAX;

// The whole lines of one slice, [begin, end) of the file: how many, and
// the first longer than the line buffer takes at once.
struct SliceLines {
    FileOffset begin = 0;
    FileOffset end = 0;
    std::size_t lines = 0;
    std::size_t firstLong = kNoLongLine;
    std::size_t firstRow = 0;  // of the rows asked for, the one on its first line
    std::size_t rows = 0;      // how many of them it holds
    bool shortRead = false;    // the file ended before end
    std::string lastLine;      // after the parse: the text of its last row
};

void CountLines(const CModelFile& file, SliceLines& slice)
{
    std::vector<char> buffer(kReadSize);
    std::size_t lines = 0;
    FileOffset lineStart = slice.begin;
    for (FileOffset at = slice.begin; at < slice.end;) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<FileOffset>(slice.end - at, static_cast<FileOffset>(kReadSize)));
        const long long got = file.ReadAt(buffer.data(), want, at);
        if (got < static_cast<long long>(want)) slice.shortRead = true;
        if (got <= 0) break;
        const char* p = buffer.data();
        const char* const stop = p + got;
        while (p < stop) {
            const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
            if (newline == nullptr) break;  // a last line without newline is not whole
            const char* next = static_cast<const char*>(newline) + 1;
            const FileOffset nextAt = at + (next - buffer.data());
            if (slice.firstLong == kNoLongLine &&
                static_cast<std::size_t>(nextAt - lineStart) > kMaxLine) {
                slice.firstLong = lines;
            }
            ++lines;
            lineStart = nextAt;
            p = next;
        }
        at += got;
    }
    slice.lines = lines;
}

}  // namespace

RowSlicing DefaultRowSlicing() { return kDefaultSlicing; }

std::uint64_t ParallelRowBlocks() { return g_blocksTaken.load(); }

RowSlicing SetRowSlicing(const RowSlicing& slicing)
{
    const RowSlicing old = g_slicing;
    g_slicing = slicing;
    return old;
}

bool ParseRowsInParallel(const CModelFile& file, FileOffset offset, std::uint32_t firstRow,
                         std::uint32_t endRow, RowParser parse, void* context, ParsedRows& where)
{
    if (endRow <= firstRow || !file.IsOpen()) return false;
    const RowSlicing slicing = g_slicing;
    const std::size_t rowsWanted = endRow - firstRow;
    // No row is longer than the line buffer takes, so the rows lie within
    // this many bytes.
    const FileOffset maxBytes = static_cast<FileOffset>(rowsWanted) * kMaxLine;
    if (static_cast<std::uint64_t>(maxBytes) < slicing.minBytes) return false;
    if (offset < 0 || offset >= file.Size()) return false;
    const FileOffset begin = offset;
    const FileOffset end = std::min<FileOffset>(file.Size(), offset + maxBytes);
    const auto bytes = static_cast<std::size_t>(end - begin);
    if (bytes < slicing.minBytes) return false;
    const int sliceNum = slicing.slices > 0 ? slicing.slices : SliceCount(bytes, kMinSliceBytes);
    if (sliceNum <= 1 && slicing.slices == 0) return false;

    // Cut at line starts and count the whole lines of each slice.
    std::vector<SliceLines> slices(static_cast<std::size_t>(sliceNum));
    for (int s = 0; s < sliceNum; ++s) {
        slices[s].begin =
            s == 0 ? begin
                   : LineStartFrom(file, begin,
                                   begin + static_cast<FileOffset>(SliceBegin(bytes, sliceNum, s)),
                                   end);
        slices[s].begin = std::max(slices[s].begin, s == 0 ? begin : slices[s - 1].begin);
    }
    for (int s = 0; s < sliceNum; ++s) {
        slices[s].end = s + 1 < sliceNum ? slices[s + 1].begin : end;
    }
    ForEachSlice(sliceNum, [&](int s) { CountLines(file, slices[s]); });

    // Which rows each slice holds. The rows must be whole lines, each within
    // what the line buffer takes at once: a longer line the serial reader
    // cuts into several rows. A file cut short since it was opened is left
    // to the serial reader, which says where it ends.
    std::size_t row = 0;
    int lastSlice = -1;
    for (int s = 0; s < sliceNum && row < rowsWanted; ++s) {
        SliceLines& slice = slices[s];
        if (slice.shortRead) return false;
        slice.firstRow = row;
        slice.rows = std::min(slice.lines, rowsWanted - row);
        if (slice.firstLong < slice.rows) return false;
        row += slice.rows;
        if (slice.rows > 0) lastSlice = s;
    }
    if (row < rowsWanted || lastSlice < 0) return false;

    // Parse, each row from a copy of its line, as the line reader gives it.
    std::atomic<bool> failed{false};
    ForEachSlice(lastSlice + 1, [&](int s) {
        SliceLines& slice = slices[s];
        char line[CLineReader::kLineBufferSize] = {};
        CLinesOfRange lines(file, slice.begin, slice.end);
        const char* text = nullptr;
        std::size_t length = 0;
        FileOffset at = slice.begin;
        for (std::size_t k = 0; k < slice.rows; ++k) {
            if (!lines.Next(text, length, at)) {
                failed.store(true, std::memory_order_relaxed);
                return;
            }
            std::memcpy(line, text, length);
            line[length] = '\0';
            const auto r = static_cast<std::uint32_t>(firstRow + slice.firstRow + k);
            if (!parse(context, r, line, line + sizeof(line)) ||
                ((k & 1023) == 0 && failed.load(std::memory_order_relaxed))) {
                failed.store(true, std::memory_order_relaxed);
                return;
            }
        }
        if (slice.rows > 0) {
            slice.end = at + static_cast<FileOffset>(length);
            slice.lastLine.assign(text, length);
        }
    });
    if (failed.load()) return false;

    const SliceLines& last = slices[lastSlice];
    where.end = last.end;
    where.lastLine = last.lastLine;
    g_blocksTaken.fetch_add(1);
    return true;
}

bool ParseRowsInParallel(const std::string& path, FileOffset offset, std::uint32_t firstRow,
                         std::uint32_t endRow, RowParser parse, void* context, ParsedRows& where)
{
    const CModelFile file(path);
    return ParseRowsInParallel(file, offset, firstRow, endRow, parse, context, where);
}

}  // namespace field
