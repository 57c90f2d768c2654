#include "format/parallel_rows.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file, read-only, mapped from a page boundary at or before offset up
// to end; unmapped and closed at the end of the scope.
class CMappedFile {
public:
    CMappedFile(const std::string& path, FileOffset offset, FileOffset maxBytes)
    {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || offset < 0 || offset >= st.st_size) {
            return;
        }
        const FileOffset page = sysconf(_SC_PAGESIZE);
        const FileOffset start = offset / page * page;
        const FileOffset end = std::min<FileOffset>(st.st_size, offset + maxBytes);
        if (end <= offset) return;
        length_ = static_cast<std::size_t>(end - start);
        void* map = mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd_, start);
        if (map == MAP_FAILED) return;
        map_ = static_cast<const char*>(map);
        // The threads walk their slices front to back.
        madvise(map, length_, MADV_SEQUENTIAL);
        begin_ = map_ + (offset - start);
        end_ = map_ + length_;
        startOffset_ = start;
    }
    ~CMappedFile()
    {
        if (map_ != nullptr) munmap(const_cast<char*>(map_), length_);
        if (fd_ >= 0) close(fd_);
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    bool Mapped() const { return map_ != nullptr; }
    // The bytes from the offset asked for up to the end of the mapping.
    const char* Begin() const { return begin_; }
    const char* End() const { return end_; }
    FileOffset OffsetOf(const char* p) const { return startOffset_ + (p - map_); }

private:
    int fd_ = -1;
    const char* map_ = nullptr;
    std::size_t length_ = 0;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    FileOffset startOffset_ = 0;
};

// The start of the first line that begins at or after p, in [begin, end).
const char* LineStartFrom(const char* begin, const char* p, const char* end)
{
    if (p <= begin) return begin;
    if (p >= end) return end;
    if (p[-1] == '\n') return p;
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return newline == nullptr ? end : static_cast<const char*>(newline) + 1;
}

constexpr std::size_t kNoLongLine = SIZE_MAX;

// The whole lines of one slice: how many, and the first longer than the
// line buffer takes at once.
struct SliceLines {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::size_t lines = 0;
    std::size_t firstLong = kNoLongLine;
    std::size_t firstRow = 0;  // of the rows asked for, the one on its first line
    std::size_t rows = 0;      // how many of them it holds
    bool failed = false;
};

void CountLines(SliceLines& slice)
{
    const char* p = slice.begin;
    std::size_t lines = 0;
    while (p < slice.end) {
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(slice.end - p));
        if (newline == nullptr) break;  // a last line without newline is not whole
        const char* next = static_cast<const char*>(newline) + 1;
        if (slice.firstLong == kNoLongLine && static_cast<std::size_t>(next - p) > kMaxLine) {
            slice.firstLong = lines;
        }
        ++lines;
        p = next;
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

bool ParseRowsInParallel(const std::string& path, FileOffset offset, std::uint32_t firstRow,
                         std::uint32_t endRow, RowParser parse, void* context, ParsedRows& where)
{
    if (endRow <= firstRow) return false;
    const RowSlicing slicing = g_slicing;
    const std::size_t rowsWanted = endRow - firstRow;
    // No row is longer than the line buffer takes, so the rows lie within
    // this many bytes.
    const FileOffset maxBytes = static_cast<FileOffset>(rowsWanted) * kMaxLine;
    if (static_cast<std::uint64_t>(maxBytes) < slicing.minBytes) return false;
    const CMappedFile file(path, offset, maxBytes);
    if (!file.Mapped()) return false;
    const auto bytes = static_cast<std::size_t>(file.End() - file.Begin());
    if (bytes < slicing.minBytes) return false;
    const int sliceNum = slicing.slices > 0 ? slicing.slices : SliceCount(bytes, kMinSliceBytes);
    if (sliceNum <= 1 && slicing.slices == 0) return false;

    // Cut at line starts and count the whole lines of each slice.
    std::vector<SliceLines> slices(static_cast<std::size_t>(sliceNum));
    const char* begin = file.Begin();
    const char* end = file.End();
    for (int s = 0; s < sliceNum; ++s) {
        slices[s].begin =
            s == 0 ? begin : LineStartFrom(begin, begin + SliceBegin(bytes, sliceNum, s), end);
        slices[s].begin = std::max(slices[s].begin, s == 0 ? begin : slices[s - 1].begin);
    }
    for (int s = 0; s < sliceNum; ++s) {
        slices[s].end = s + 1 < sliceNum ? slices[s + 1].begin : end;
    }
    ForEachSlice(sliceNum, [&](int s) { CountLines(slices[s]); });

    // Which rows each slice holds. The rows must be whole lines, each within
    // what the line buffer takes at once: a longer line the serial reader
    // cuts into several rows.
    std::size_t row = 0;
    int lastSlice = -1;
    for (int s = 0; s < sliceNum && row < rowsWanted; ++s) {
        SliceLines& slice = slices[s];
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
        const char* p = slice.begin;
        for (std::size_t k = 0; k < slice.rows; ++k) {
            const char* newline = static_cast<const char*>(
                std::memchr(p, '\n', static_cast<std::size_t>(slice.end - p)));
            const auto length = static_cast<std::size_t>(newline + 1 - p);
            std::memcpy(line, p, length);
            line[length] = '\0';
            const auto r = static_cast<std::uint32_t>(firstRow + slice.firstRow + k);
            if (!parse(context, r, line, line + sizeof(line)) ||
                ((k & 1023) == 0 && failed.load(std::memory_order_relaxed))) {
                slice.failed = true;
                failed.store(true, std::memory_order_relaxed);
                return;
            }
            p = newline + 1;
        }
        slice.end = p;
    });
    if (failed.load()) return false;

    const SliceLines& last = slices[lastSlice];
    const char* lastBegin = last.end - 1;
    while (lastBegin > last.begin && lastBegin[-1] != '\n') --lastBegin;
    where.end = file.OffsetOf(last.end);
    where.lastLine.assign(lastBegin, static_cast<std::size_t>(last.end - lastBegin));
    g_blocksTaken.fetch_add(1);
    return true;
}

}  // namespace field
