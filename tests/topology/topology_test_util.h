// Small helpers shared by the topology tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/elem_ary_uns.h"

// Prints a pair in failure messages.
inline void PrintTo(const NodePair& pair, std::ostream* os)
{
    *os << "(" << pair.first << ", " << pair.second << ")";
}

namespace testsupport {

// A node count and offset table size that an indexing operation refuses,
// with the line it writes.
struct CountRefusal {
    std::uint32_t nodeNum;
    std::size_t startSize;
    const char* line;
};

// A caller's node-to-element index that a search over it refuses (a correct
// index cut to startSize offsets and elemsSize entries, used for nodeNum),
// the size of the table the search fills, and the line it writes.
struct IndexRefusal {
    std::uint32_t nodeNum;
    std::size_t startSize;
    std::size_t elemsSize;
    std::size_t outSize;
    const char* line;
};

// The array's node-to-element index for its own node count, cut to the
// row's offset and entry counts.
struct CutIndex {
    std::vector<std::uint32_t> start;
    std::uint32_t total = 0;
    std::vector<std::uint32_t> elems;

    CutIndex(const field::CElemAry_UNS& ary, const IndexRefusal& row)
        : start(std::size_t{ary.GetNodeNum()} + 1)
    {
        EXPECT_TRUE(ary.MakeNodeElemIndex(ary.GetNodeNum(), start, total, elems));
        start.resize(row.startSize);
        elems.resize(row.elemsSize);
    }
};

// What an operation must leave as it was.
struct AryState {
    ElemType type;
    std::uint32_t elemNum;
    std::uint32_t nodesPerElem;
    std::uint32_t nodeNum;
    std::vector<std::uint32_t> connectivity;

    explicit AryState(const field::CElemAry_UNS& ary)
        : type(ary.GetElemType()), elemNum(ary.GetElemNum()), nodesPerElem(ary.GetNodesPerElem()),
          nodeNum(ary.GetNodeNum()), connectivity(ary.GetConnectivity())
    {
    }

    friend bool operator==(const AryState&, const AryState&) = default;
};

inline void ExpectUnchanged(const AryState& before, const field::CElemAry_UNS& ary)
{
    EXPECT_TRUE(before == AryState(ary)) << "the operation changed its element array";
}

}  // namespace testsupport
