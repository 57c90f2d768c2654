// The node-to-element index: for every node, the elements that use it.
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/compressed_rows.h"

namespace field {

bool CElemAry_UNS::MakeNodeElemIndex(std::uint32_t nodeNumIn,
                                     std::vector<std::uint32_t>& nodeElemStart,
                                     std::uint32_t& total,
                                     std::vector<std::uint32_t>& nodeElem) const
{
    if (!topology::AcceptNodeCount(*this, nodeNumIn) ||
        !topology::AcceptTableSize("Node-to-element offset table", nodeElemStart.size(),
                                   std::size_t{nodeNumIn} + 1)) {
        return false;
    }
    const std::uint32_t* conn = connectivity.data();
    const std::uint32_t perElem = nodesPerElem;
    const std::uint32_t elems = elemNum;
    // Elements are visited in ascending order, so every row ascends; a node
    // listed twice by one element gets two adjacent entries.
    total = BuildCompressedRows(nodeNumIn, nodeElemStart, nodeElem, [=](auto&& visit) {
        const std::uint32_t* node = conn;
        for (std::uint32_t i = 0; i < elems; ++i) {
            for (std::uint32_t k = 0; k < perElem; ++k) visit(*node++, i);
        }
    });
    return true;
}

}  // namespace field
