// Compressed rows: keyNum + 1 offsets (first 0, last the entry count) and one
// flat array of entries; the row of key v runs from offset v up to, not
// including, offset v + 1.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace field {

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
    std::vector<Entry> filled(total);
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
