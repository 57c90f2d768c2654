// Compressed rows: keyNum + 1 offsets (first 0, last the entry count) and one
// flat array of entries; the row of key v runs from offset v up to, not
// including, offset v + 1.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace field {

// Builds the rows in place, with start serving as counter, cursor and result:
// count into key + 1, prefix sums, fill while advancing each key's offset,
// shift the offsets back by one. forEachItem(visit) must call
// visit(key, entry) for the same items in the same order each time it runs
// (it runs twice); every key must lie below keyNum, and start must hold at
// least keyNum + 1 entries. Each row keeps the order of its items. entries is
// replaced by a vector of exactly the entry count, which is returned.
template <typename Entry, typename ForEachItem>
std::uint32_t BuildCompressedRows(std::uint32_t keyNum, std::vector<std::uint32_t>& start,
                                  std::vector<Entry>& entries, ForEachItem&& forEachItem)
{
    assert(start.size() > keyNum);
    std::uint32_t* offsets = start.data();

    // count into key + 1
    std::fill(offsets, offsets + keyNum + 1, 0u);
    forEachItem([offsets](std::uint32_t key, const Entry&) { ++offsets[key + 1]; });

    // prefix sums: offset v becomes the start of row v
    for (std::uint32_t v = 1; v <= keyNum; ++v) offsets[v] += offsets[v - 1];
    const std::uint32_t total = offsets[keyNum];

    // fill while advancing: offset v ends as the end of row v
    std::vector<Entry> filled;
    filled.reserve(total);
    filled.resize(total);
    Entry* out = filled.data();
    forEachItem([offsets, out](std::uint32_t key, const Entry& entry) { out[offsets[key]++] = entry; });
    assert(keyNum == 0 || offsets[keyNum - 1] == total);

    // shift back
    for (std::uint32_t v = keyNum; v > 0; --v) offsets[v] = offsets[v - 1];
    offsets[0] = 0;

    entries = std::move(filled);
    return total;
}

}  // namespace field
