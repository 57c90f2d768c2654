// Helpers of the topology algorithms that run on every core: results
// collected slice by slice in the order of one walk, rows built with atomic
// cursors and put back in order, and repeats found within a turn without a
// stamp array of the mesh's size for every slice.
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/huge_pages.h"
#include "model/parallel.h"
#include "topology/compressed_rows.h"

namespace field::topology {

// Collects what walk(begin, end, emit) emits for the items [0, itemNum),
// with emit(args...) emitting the entry T{args...}: cut into slices on every
// core, a counting walk of each slice, then, with the result allocated once
// at its exact size, a storing walk of each slice from its own offset. The
// entries come out in the order of one walk over all items. walk must emit
// the same entries whenever it is given the same range.
template <typename T, typename Walk>
std::vector<T> CollectInSlices(std::size_t itemNum, std::size_t minItems, Walk&& walk)
{
    const int sliceNum = SliceCount(itemNum, minItems);
    std::vector<std::size_t> offsets(static_cast<std::size_t>(sliceNum) + 1, 0);
    ForEachSlice(sliceNum, [&](int s) {
        std::size_t count = 0;
        walk(SliceBegin(itemNum, sliceNum, s), SliceBegin(itemNum, sliceNum, s + 1),
             [&count](auto&&...) { ++count; });
        offsets[static_cast<std::size_t>(s) + 1] = count;
    });
    for (std::size_t s = 1; s < offsets.size(); ++s) offsets[s] += offsets[s - 1];
    std::vector<T> entries;
    ResizeInHugePages(entries, offsets.back());
    ForEachSlice(sliceNum, [&](int s) {
        T* out = entries.data() + offsets[static_cast<std::size_t>(s)];
        walk(SliceBegin(itemNum, sliceNum, s), SliceBegin(itemNum, sliceNum, s + 1),
             [&out](auto&&... args) { *out++ = T{args...}; });
        assert(out == entries.data() + offsets[static_cast<std::size_t>(s) + 1]);
    });
    return entries;
}

// BuildCompressedRows (compressed_rows.h) for entries that never decrease
// from item to item (entryOf(p) <= entryOf(q) for p < q), on every core for
// many items: the counts and the cursors are taken atomically, so a row's
// entries land in any order, and each row is then sorted, which puts them
// back in item order. The same rows as BuildCompressedRows, bit for bit.
template <typename Entry, typename EntryOf>
std::uint32_t BuildAscendingRows(std::uint32_t keyNum, std::vector<std::uint32_t>& start,
                                 std::vector<Entry>& entries, const std::uint32_t* keys,
                                 std::size_t itemNum, EntryOf&& entryOf)
{
    constexpr std::size_t kMinItems = std::size_t{1} << 16;
    constexpr std::size_t kMinKeys = std::size_t{1} << 16;
    if (SliceCount(itemNum, kMinItems) <= 1) {
        return BuildCompressedRows(keyNum, start, entries, keys, itemNum, entryOf);
    }
    assert(start.size() > keyNum);
    std::uint32_t* offsets = start.data();

    // count into key + 1
    ForEachRange(std::size_t{keyNum} + 1, kMinKeys, [&](std::size_t b, std::size_t e, int) {
        std::fill(offsets + b, offsets + e, 0u);
    });
    ForEachRange(itemNum, kMinItems, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t p = b; p < e; ++p) {
            std::atomic_ref<std::uint32_t>(offsets[keys[p] + 1])
                .fetch_add(1, std::memory_order_relaxed);
        }
    });

    // prefix sums: offset v becomes the start of row v; each slice of keys
    // sums its own, then adds what the slices before it hold
    const int keySlices = SliceCount(std::size_t{keyNum} + 1, kMinKeys);
    std::vector<std::uint32_t> sliceSums(static_cast<std::size_t>(keySlices), 0);
    ForEachSlice(keySlices, [&](int s) {
        const std::size_t b = SliceBegin(std::size_t{keyNum} + 1, keySlices, s);
        const std::size_t e = SliceBegin(std::size_t{keyNum} + 1, keySlices, s + 1);
        for (std::size_t v = b + 1; v < e; ++v) offsets[v] += offsets[v - 1];
        sliceSums[static_cast<std::size_t>(s)] = e > b ? offsets[e - 1] : 0;
    });
    for (std::size_t s = 1; s < sliceSums.size(); ++s) sliceSums[s] += sliceSums[s - 1];
    ForEachSlice(keySlices, [&](int s) {
        if (s == 0) return;
        const std::size_t b = SliceBegin(std::size_t{keyNum} + 1, keySlices, s);
        const std::size_t e = SliceBegin(std::size_t{keyNum} + 1, keySlices, s + 1);
        const std::uint32_t before = sliceSums[static_cast<std::size_t>(s) - 1];
        for (std::size_t v = b; v < e; ++v) offsets[v] += before;
    });
    const std::uint32_t total = offsets[keyNum];

    // fill while advancing: offset v ends as the end of row v
    std::vector<Entry> filled;
    ResizeInHugePages(filled, total);
    Entry* out = filled.data();
    ForEachRange(itemNum, kMinItems, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t p = b; p < e; ++p) {
            const std::uint32_t slot = std::atomic_ref<std::uint32_t>(offsets[keys[p]])
                                           .fetch_add(1, std::memory_order_relaxed);
            out[slot] = entryOf(p);
        }
    });

    // shift back, then each row in item order
    for (std::uint32_t v = keyNum; v > 0; --v) offsets[v] = offsets[v - 1];
    offsets[0] = 0;
    ForEachRange(keyNum, kMinKeys, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t v = b; v < e; ++v) {
            Entry* first = out + offsets[v];
            Entry* last = out + offsets[v + 1];
            if (last - first <= 16) {
                for (Entry* p = first + 1; p < last; ++p) {
                    const Entry x = *p;
                    Entry* q = p;
                    for (; q > first && x < q[-1]; --q) *q = q[-1];
                    *q = x;
                }
            } else {
                std::sort(first, last);
            }
        }
    });

    entries = std::move(filled);
    return total;
}

// Finds the nodes met for the first time in a turn of a walk whose turns
// come in ascending order, keeping them in the order they were met. The few
// nodes of a usual turn are compared one by one; a turn that meets many (the
// hub of a fan) goes over to a stamp array, made the first time one is
// needed: as in CNodeStamps, a stamp holds the last turn that met the node,
// and needs no reset between turns.
class CTurnNodes {
public:
    explicit CTurnNodes(std::uint32_t nodeNum) : nodeNum_(nodeNum) { met_.reserve(kFew); }

    // Starts turn v: no node is met yet.
    void Begin(std::uint32_t v)
    {
        turn_ = v;
        met_.clear();
        stamped_ = false;
    }
    // True the first time node u is met in this turn.
    bool FirstInTurn(std::uint32_t u)
    {
        if (!stamped_) {
            if (std::find(met_.begin(), met_.end(), u) != met_.end()) return false;
            if (met_.size() < kFew) {
                met_.push_back(u);
                return true;
            }
            Stamp();
        }
        if (stamp_[u] == turn_) return false;
        stamp_[u] = turn_;
        met_.push_back(u);
        return true;
    }
    // The nodes met in this turn, in the order they were first met.
    std::vector<std::uint32_t>& Met() { return met_; }

private:
    static constexpr std::size_t kFew = 32;
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    void Stamp()
    {
        if (stamp_.empty()) stamp_.assign(nodeNum_, kNone);
        for (const std::uint32_t u : met_) stamp_[u] = turn_;
        stamped_ = true;
    }

    std::uint32_t nodeNum_;
    std::uint32_t turn_ = 0;
    bool stamped_ = false;
    std::vector<std::uint32_t> met_;
    std::vector<std::uint32_t> stamp_;
};

}  // namespace field::topology
