// Helpers of the topology algorithms that run on every core: results
// collected slice by slice in the order of one walk, compressed rows built
// by slices of keys, and repeats found within a turn without a stamp array
// of the mesh's size for every slice.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/huge_pages.h"
#include "base/parallel.h"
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

// BuildCompressedRows (compressed_rows.h) on every core for many items,
// the same rows bit for bit, each in the order of its items. The keys are
// cut into blocks of consecutive keys: each slice of items counts its items
// per block, then copies their positions into the block's bucket, slice
// after slice, so that a bucket lists its items in item order; each bucket
// is then sorted into the rows of its keys by counting, which keeps that
// order. No counter is shared between threads. Costs a table of one
// position per item while it runs.
template <typename Entry, typename EntryOf>
std::uint32_t BuildRowsInSlices(std::uint32_t keyNum, std::vector<std::uint32_t>& start,
                                std::vector<Entry>& entries, const std::uint32_t* keys,
                                std::size_t itemNum, EntryOf&& entryOf)
{
    constexpr std::size_t kMinItems = std::size_t{1} << 17;
    // more passes over the items than the serial building makes, which is
    // the faster one below eight slices running at once (bench/README.md)
    constexpr int kMinWays = 8;
    const int sliceNum = SliceCountForWays(itemNum, kMinItems, kMinWays);
    if (sliceNum <= 1) return BuildCompressedRows(keyNum, start, entries, keys, itemNum, entryOf);
    assert(start.size() > keyNum && itemNum <= std::numeric_limits<std::uint32_t>::max());

    // blocks of 2^shift keys, a few for every slice
    unsigned shift = 0;
    while ((std::size_t{keyNum} >> shift) > 8 * static_cast<std::size_t>(sliceNum)) ++shift;
    const std::size_t blockNum = (std::size_t{keyNum} >> shift) + 1;
    const auto slices = static_cast<std::size_t>(sliceNum);

    // items per block and slice, then where each slice's part of a bucket begins
    std::vector<std::uint32_t> cursor(slices * blockNum, 0);
    ForEachSlice(sliceNum, [&](int s) {
        std::uint32_t* count = cursor.data() + static_cast<std::size_t>(s) * blockNum;
        const std::size_t end = SliceBegin(itemNum, sliceNum, s + 1);
        for (std::size_t p = SliceBegin(itemNum, sliceNum, s); p < end; ++p)
            ++count[keys[p] >> shift];
    });
    std::vector<std::uint32_t> bucket(blockNum + 1, 0);
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < blockNum; ++b) {
        bucket[b] = at;
        for (std::size_t s = 0; s < slices; ++s) {
            const std::uint32_t n = cursor[s * blockNum + b];
            cursor[s * blockNum + b] = at;
            at += n;
        }
    }
    bucket[blockNum] = at;

    // the positions of the items, bucket by bucket, each in item order; a
    // scratch table every entry of which is written next, so not cleared
    const CScratch<std::uint32_t> positions(itemNum);
    ForEachSlice(sliceNum, [&](int s) {
        std::uint32_t* next = cursor.data() + static_cast<std::size_t>(s) * blockNum;
        const std::size_t end = SliceBegin(itemNum, sliceNum, s + 1);
        for (std::size_t p = SliceBegin(itemNum, sliceNum, s); p < end; ++p) {
            positions[next[keys[p] >> shift]++] = static_cast<std::uint32_t>(p);
        }
    });
    cursor = {};

    // each bucket into the rows of its keys: count, offsets, fill in order
    std::vector<Entry> filled;
    ResizeInHugePages(filled, itemNum);
    std::uint32_t* offsets = start.data();
    const int blockSlices = static_cast<int>(std::min<std::size_t>(blockNum, 4 * slices));
    ForEachSlice(blockSlices, [&](int q) {
        const std::size_t firstBlock = SliceBegin(blockNum, blockSlices, q);
        const std::size_t endBlock = SliceBegin(blockNum, blockSlices, q + 1);
        const std::size_t firstKey = std::min<std::size_t>(firstBlock << shift, keyNum);
        const std::size_t endKey = std::min<std::size_t>(endBlock << shift, keyNum);
        // rows of the keys firstKey..endKey - 1, counted from the bucket's start
        std::fill(offsets + firstKey, offsets + endKey, 0u);
        for (std::uint32_t k = bucket[firstBlock]; k < bucket[endBlock]; ++k) {
            ++offsets[keys[positions[k]]];
        }
        std::uint32_t row = bucket[firstBlock];
        for (std::size_t v = firstKey; v < endKey; ++v) {
            const std::uint32_t n = offsets[v];
            offsets[v] = row;
            row += n;
        }
        for (std::uint32_t k = bucket[firstBlock]; k < bucket[endBlock]; ++k) {
            const std::uint32_t p = positions[k];
            filled[offsets[keys[p]]++] = entryOf(std::size_t{p});
        }
        // offset v is now the end of row v, which is the start of row v + 1
    });
    for (std::uint32_t v = keyNum; v > 0; --v) offsets[v] = offsets[v - 1];
    offsets[0] = 0;
    assert(offsets[keyNum] == itemNum);

    entries = std::move(filled);
    return static_cast<std::uint32_t>(itemNum);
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
