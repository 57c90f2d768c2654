// The node-to-element index: for every node, the elements that use it.
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"
#include "topology/parallel_walks.h"

namespace field {

namespace {

// Items are the connectivity entries in order, so elements come in ascending
// order and every row ascends; a node listed twice by one element gets two
// adjacent entries. The element of entry pos is pos / P, with P a constant
// wherever the type allows (a division by a run-time count would dominate).
// Large tables are built on every core.
template <std::uint32_t kPerElem>
std::uint32_t IndexRowsOf(std::uint32_t nodeNum, std::uint32_t perElem,
                          const std::vector<std::uint32_t>& connectivity,
                          std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& elems)
{
    return topology::BuildRowsInSlices(nodeNum, start, elems, connectivity.data(),
                                       connectivity.size(), [perElem](std::size_t pos) {
                                           return static_cast<std::uint32_t>(
                                               pos / (kPerElem ? kPerElem : perElem));
                                       });
}

std::uint32_t IndexRows(std::uint32_t nodeNum, std::uint32_t perElem,
                        const std::vector<std::uint32_t>& connectivity,
                        std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& elems)
{
    switch (perElem) {
    case 1: return IndexRowsOf<1>(nodeNum, perElem, connectivity, start, elems);
    case 2: return IndexRowsOf<2>(nodeNum, perElem, connectivity, start, elems);
    case 3: return IndexRowsOf<3>(nodeNum, perElem, connectivity, start, elems);
    case 4: return IndexRowsOf<4>(nodeNum, perElem, connectivity, start, elems);
    case 8: return IndexRowsOf<8>(nodeNum, perElem, connectivity, start, elems);
    default: return IndexRowsOf<0>(nodeNum, perElem, connectivity, start, elems);
    }
}

}  // namespace

bool CElemAry_UNS::MakeNodeElemIndex(std::uint32_t nodeNumIn,
                                     std::vector<std::uint32_t>& nodeElemStart,
                                     std::uint32_t& total,
                                     std::vector<std::uint32_t>& nodeElem) const
{
    if (!topology::AcceptNodeOffsets(*this, nodeNumIn, "Node-to-element offset table",
                                     nodeElemStart.size())) {
        return false;
    }
    total = IndexRows(nodeNumIn, nodesPerElem, connectivity, nodeElemStart, nodeElem);
    return true;
}

}  // namespace field
