// Compressed rows: keyNum + 1 offsets (first 0, last the entry count) and one
// flat array of entries; the row of key v runs from offset v up to, not
// including, offset v + 1.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/huge_pages.h"

namespace field {

// Read access to compressed rows of keyNum keys: their keyNum + 1 offsets
// (start) and their entries. The tables stay the owner's; the view is two
// pointers and a count, passed by value.
template <typename Entry>
class CRowsView {
public:
    CRowsView(const std::uint32_t* start, const Entry* entries, std::uint32_t keyNum)
        : start_(start), entries_(entries), keyNum_(keyNum)
    {
    }
    CRowsView(const std::vector<std::uint32_t>& start, const std::vector<Entry>& entries,
              std::uint32_t keyNum)
        : CRowsView(start.data(), entries.data(), keyNum)
    {
        assert(start.size() > keyNum && entries.size() >= start[keyNum]);
    }

    std::uint32_t KeyNum() const { return keyNum_; }
    // Where the row of key v starts among the entries.
    std::uint32_t Start(std::uint32_t v) const { return start_[v]; }
    std::uint32_t RowSize(std::uint32_t v) const { return start_[v + 1] - start_[v]; }
    std::span<const Entry> Row(std::uint32_t v) const
    {
        return std::span<const Entry>(entries_ + start_[v], RowSize(v));
    }
    const Entry* Entries() const { return entries_; }

private:
    const std::uint32_t* start_;
    const Entry* entries_;
    std::uint32_t keyNum_;
};

// Compressed rows that own their tables: start holds keyNum + 1 offsets.
template <typename Entry>
struct CompressedRows {
    std::vector<std::uint32_t> start;
    std::vector<Entry> entries;

    std::uint32_t KeyNum() const { return static_cast<std::uint32_t>(start.size() - 1); }
    CRowsView<Entry> View() const { return CRowsView<Entry>(start, entries, KeyNum()); }

    // The rows of keyNum keys that fill(start, entries) builds into their
    // two tables, start already sized to keyNum + 1.
    template <typename Fill>
    static CompressedRows Built(std::uint32_t keyNum, Fill&& fill)
    {
        CompressedRows rows;
        rows.start.resize(std::size_t{keyNum} + 1);
        fill(rows.start, rows.entries);
        return rows;
    }
};

// Builds the rows of itemNum items, item p under key keys[p] with entry
// entryOf(p), in place in start, which serves as counter, cursor and result:
// count into key + 1, prefix sums, fill while advancing each key's offset,
// shift the offsets back by one. Every key must lie below keyNum, and start
// must hold at least keyNum + 1 entries. Each row keeps the order of its
// items. entries is replaced by a vector of exactly the entry count, which is
// returned.
template <typename Entry, typename EntryOf>
std::uint32_t BuildCompressedRows(std::uint32_t keyNum, std::vector<std::uint32_t>& start,
                                  std::vector<Entry>& entries, const std::uint32_t* keys,
                                  std::size_t itemNum, EntryOf&& entryOf)
{
    assert(start.size() > keyNum);
    std::uint32_t* offsets = start.data();

    // count into key + 1
    std::fill(offsets, offsets + keyNum + 1, 0u);
    for (std::size_t p = 0; p < itemNum; ++p) ++offsets[keys[p] + 1];

    // prefix sums: offset v becomes the start of row v
    for (std::uint32_t v = 1; v <= keyNum; ++v) offsets[v] += offsets[v - 1];
    const std::uint32_t total = offsets[keyNum];

    // fill while advancing: offset v ends as the end of row v. The slots of
    // a batch of items are taken first and written after, which keeps the
    // cursor updates apart from the scattered stores they address.
    std::vector<Entry> filled;
    ResizeInHugePages(filled, total);
    Entry* out = filled.data();
    constexpr std::size_t kBatch = 64;
    std::uint32_t slot[kBatch];
    for (std::size_t first = 0; first < itemNum; first += kBatch) {
        const std::size_t n = std::min(kBatch, itemNum - first);
        for (std::size_t q = 0; q < n; ++q) slot[q] = offsets[keys[first + q]]++;
        for (std::size_t q = 0; q < n; ++q) out[slot[q]] = entryOf(first + q);
    }
    assert(keyNum == 0 || offsets[keyNum - 1] == total);

    // shift back
    for (std::uint32_t v = keyNum; v > 0; --v) offsets[v] = offsets[v - 1];
    offsets[0] = 0;

    entries = std::move(filled);
    return total;
}

}  // namespace field
