#include "topology/elem_table.h"

#include <algorithm>
#include <limits>

#include "base/messages.h"
#include "base/parallel.h"

namespace field::topology {

namespace {

// Below this many node numbers a slice costs more in hand-over than it saves.
constexpr std::size_t kMinNodesPerSlice = std::size_t{1} << 18;

}  // namespace

std::uint32_t NodeNumOf(const std::uint32_t* nodes, std::size_t entryNum)
{
    std::vector<std::uint32_t> largestOf(
        static_cast<std::size_t>(SliceCount(entryNum, kMinNodesPerSlice)));
    ForEachRange(entryNum, kMinNodesPerSlice, [&](std::size_t begin, std::size_t end, int s) {
        std::uint32_t largest = 0;
        for (std::size_t k = begin; k < end; ++k) largest = std::max(largest, nodes[k]);
        largestOf[static_cast<std::size_t>(s)] = largest;
    });
    std::uint32_t largest = 0;
    for (std::uint32_t value : largestOf) largest = std::max(largest, value);
    // A node number of 2^32 - 1 would leave no count above it.
    if (largest == std::numeric_limits<std::uint32_t>::max()) {
        FatalError("Node number 4294967296 is beyond the node numbers an element array can hold");
    }
    return entryNum == 0 ? 1 : largest + 1;
}

ElemTable ElemTableOf(ElemType type, std::uint32_t perElem, std::uint32_t elemNum,
                      const std::uint32_t* conn)
{
    return {type, perElem, elemNum, conn, NodeNumOf(conn, std::size_t{elemNum} * perElem)};
}

}  // namespace field::topology
