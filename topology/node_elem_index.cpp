#include "topology/node_elem_index.h"

#include <cstddef>

#include "topology/checks.h"
#include "topology/parallel_walks.h"

namespace field::topology {

namespace {

// Items are the connectivity entries in order, so elements come in ascending
// order and every row ascends; a node listed twice by one element gets two
// adjacent entries. The element of entry pos is pos / P, with P a constant
// wherever the type allows (a division by a run-time count would dominate).
// Large tables are built on every core.
template <std::uint32_t kPerElem>
std::uint32_t IndexRowsOf(const ElemTable& table, std::uint32_t nodeNum,
                          std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& elems)
{
    const std::uint32_t perElem = table.perElem;
    return BuildRowsInSlices(nodeNum, start, elems, table.conn, table.EntryNum(),
                             [perElem](std::size_t pos) {
                                 return static_cast<std::uint32_t>(pos /
                                                                   (kPerElem ? kPerElem : perElem));
                             });
}

std::uint32_t IndexRows(const ElemTable& table, std::uint32_t nodeNum,
                        std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& elems)
{
    switch (table.perElem) {
    case 1: return IndexRowsOf<1>(table, nodeNum, start, elems);
    case 2: return IndexRowsOf<2>(table, nodeNum, start, elems);
    case 3: return IndexRowsOf<3>(table, nodeNum, start, elems);
    case 4: return IndexRowsOf<4>(table, nodeNum, start, elems);
    case 8: return IndexRowsOf<8>(table, nodeNum, start, elems);
    default: return IndexRowsOf<0>(table, nodeNum, start, elems);
    }
}

}  // namespace

CompressedRows<std::uint32_t> NodeElemIndex(const ElemTable& table)
{
    return CompressedRows<std::uint32_t>::Built(table.nodeNum, [&](auto& start, auto& elems) {
        IndexRows(table, table.nodeNum, start, elems);
    });
}

bool MakeNodeElemIndex(const ElemTable& table, std::uint32_t nodeNum,
                       std::vector<std::uint32_t>& nodeElemStart, std::uint32_t& total,
                       std::vector<std::uint32_t>& nodeElem)
{
    if (!AcceptNodeOffsets(table, nodeNum, "Node-to-element offset table", nodeElemStart.size())) {
        return false;
    }
    total = IndexRows(table, nodeNum, nodeElemStart, nodeElem);
    return true;
}

}  // namespace field::topology
