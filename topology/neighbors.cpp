// Face neighbours: the element across every face of every element, or -1.
#include <array>
#include <cassert>
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"

namespace field {

namespace {

constexpr std::uint32_t kMaxNodesPerElem = 8;
constexpr std::int32_t kMaxFaceSize = 4;

// covered[mask] tells whether some face of the type has all its local nodes
// among the local nodes set in mask (bit k for local node k).
struct FaceCover {
    std::array<bool, 1u << kMaxNodesPerElem> covered{};
};

FaceCover MakeFaceCover(const ElemTopology& topo)
{
    FaceCover cover;
    for (std::int32_t l = 0; l < topo.faceCount; ++l) {
        unsigned faceMask = 0;
        for (std::int32_t m = 0; m < topo.faceSize[l]; ++m) {
            faceMask |= 1u << topo.faceNodes[l * topo.faceStride + m];
        }
        for (unsigned mask = 0; mask < cover.covered.size(); ++mask) {
            if ((mask & faceMask) == faceMask) cover.covered[mask] = true;
        }
    }
    return cover;
}

// The search for arrays of perElem nodes per element (a compile-time count
// where the type allows, so that the candidate test unrolls).
template <std::uint32_t kPerElem>
void SearchFaces(const ElemTopology& topo, std::uint32_t perElemRuntime, std::uint32_t elemNum,
                 const std::uint32_t* conn, const std::uint32_t* nodeElemStart,
                 const std::uint32_t* nodeElem, std::uint8_t* mark, std::int32_t* out)
{
    const std::uint32_t perElem = kPerElem ? kPerElem : perElemRuntime;
    const FaceCover cover = MakeFaceCover(topo);
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        const std::uint32_t* row = conn + std::size_t{i} * perElem;
        for (std::int32_t j = 0; j < topo.faceCount; ++j) {
            // collect and mark the face's nodes
            const std::int32_t* local = topo.faceNodes + j * topo.faceStride;
            const std::int32_t size = topo.faceSize[j];
            std::uint32_t g[kMaxFaceSize];
            for (std::int32_t m = 0; m < size; ++m) {
                g[m] = row[local[m]];
                mark[g[m]] = 1;
            }
            // Every element that has this face uses its first node, so the
            // elements around g[0] are all the candidates. A candidate is the
            // neighbour when all nodes of one of its faces are marked; the
            // marks of all its nodes give that test as one table look-up.
            std::int32_t found = -1;
            const std::uint32_t* candidate = nodeElem + nodeElemStart[g[0]];
            const std::uint32_t* candidateEnd = nodeElem + nodeElemStart[g[0] + 1];
            for (; candidate != candidateEnd; ++candidate) {
                const std::uint32_t a = *candidate;
                if (a == i) continue;
                const std::uint32_t* other = conn + std::size_t{a} * perElem;
                unsigned mask = 0;
                for (std::uint32_t k = 0; k < perElem; ++k) mask |= unsigned{mark[other[k]]} << k;
                if (cover.covered[mask]) {
                    found = static_cast<std::int32_t>(a);
                    break;
                }
            }
            *out++ = found;
            // clear only what this face marked: the array is all zero again
            for (std::int32_t m = 0; m < size; ++m) mark[g[m]] = 0;
        }
    }
}

}  // namespace

bool CElemAry_UNS::MakeNeighbors(std::vector<std::int32_t>& neighbors) const
{
    topology::RequireTypeShape(*this);
    const ElemTopology& topo = TopologyOf(elemType);
    if (!topology::AcceptTableSize("Neighbour table", neighbors.size(),
                                   std::size_t{elemNum} * topo.faceCount)) {
        return false;
    }
    std::vector<std::uint32_t> nodeElemStart(std::size_t{nodeNum} + 1);
    std::uint32_t total = 0;
    std::vector<std::uint32_t> nodeElem;
    MakeNodeElemIndex(nodeNum, nodeElemStart, total, nodeElem);
    return FindFaceNeighbors(nodeNum, nodeElemStart, nodeElem, neighbors);
}

bool CElemAry_UNS::FindFaceNeighbors(std::uint32_t nodeNumIn,
                                     const std::vector<std::uint32_t>& nodeElemStart,
                                     const std::vector<std::uint32_t>& nodeElem,
                                     std::vector<std::int32_t>& neighbors) const
{
    topology::RequireTypeShape(*this);
    const ElemTopology& topo = TopologyOf(elemType);
    if (!topology::AcceptNodeCount(*this, nodeNumIn) ||
        !topology::AcceptTableSize("Node-to-element offset table", nodeElemStart.size(),
                                   std::size_t{nodeNumIn} + 1) ||
        !topology::AcceptTableSize("Node-to-element table", nodeElem.size(),
                                   nodeElemStart[nodeNumIn]) ||
        !topology::AcceptTableSize("Neighbour table", neighbors.size(),
                                   std::size_t{elemNum} * topo.faceCount)) {
        return false;
    }
    assert(topo.faceStride <= kMaxFaceSize && nodesPerElem <= kMaxNodesPerElem);
    if (topo.faceCount == 0) return true;

    std::vector<std::uint8_t> mark(nodeNumIn, 0);
    const std::uint32_t* conn = connectivity.data();
    const std::uint32_t* start = nodeElemStart.data();
    const std::uint32_t* elems = nodeElem.data();
    std::int32_t* out = neighbors.data();
    switch (nodesPerElem) {
    case 2: SearchFaces<2>(topo, 2, elemNum, conn, start, elems, mark.data(), out); break;
    case 3: SearchFaces<3>(topo, 3, elemNum, conn, start, elems, mark.data(), out); break;
    case 4: SearchFaces<4>(topo, 4, elemNum, conn, start, elems, mark.data(), out); break;
    case 8: SearchFaces<8>(topo, 8, elemNum, conn, start, elems, mark.data(), out); break;
    default:
        SearchFaces<0>(topo, nodesPerElem, elemNum, conn, start, elems, mark.data(), out);
        break;
    }
    return true;
}

}  // namespace field
