// Face neighbours: the element across every face of every element, or -1.
#include <array>
#include <cassert>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The local nodes of one element that are nodes of the face being matched
// (s0 to s3, the face's nodes with the first repeated for smaller faces), as
// bit k for local node k. This is the marking test of every node of the
// candidate at once, done in registers: no node-sized mark array to set and
// restore, and no dependent loads.
template <std::uint32_t kPerElem>
struct FaceNodeTest {
    std::uint32_t s0, s1, s2, s3;
    std::uint32_t perElem;

    unsigned Mask(const std::uint32_t* row) const
    {
        unsigned mask = 0;
        for (std::uint32_t k = 0; k < (kPerElem ? kPerElem : perElem); ++k) {
            const std::uint32_t v = row[k];
            mask |= static_cast<unsigned>((v == s0) | (v == s1) | (v == s2) | (v == s3)) << k;
        }
        return mask;
    }
};

#if defined(__SSE2__)
inline __m128i HitsOf(__m128i nodes, __m128i s0, __m128i s1, __m128i s2, __m128i s3)
{
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(nodes, s0), _mm_cmpeq_epi32(nodes, s1)),
                        _mm_or_si128(_mm_cmpeq_epi32(nodes, s2), _mm_cmpeq_epi32(nodes, s3)));
}

inline unsigned LaneMask(__m128i hits) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(hits))); }

template <>
struct FaceNodeTest<4> {
    __m128i s0, s1, s2, s3;
    FaceNodeTest(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t)
        : s0(_mm_set1_epi32(int(a))), s1(_mm_set1_epi32(int(b))), s2(_mm_set1_epi32(int(c))),
          s3(_mm_set1_epi32(int(d)))
    {
    }
    unsigned Mask(const std::uint32_t* row) const
    {
        const __m128i nodes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        return LaneMask(HitsOf(nodes, s0, s1, s2, s3));
    }
};

template <>
struct FaceNodeTest<8> {
    __m128i s0, s1, s2, s3;
    FaceNodeTest(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t)
        : s0(_mm_set1_epi32(int(a))), s1(_mm_set1_epi32(int(b))), s2(_mm_set1_epi32(int(c))),
          s3(_mm_set1_epi32(int(d)))
    {
    }
    unsigned Mask(const std::uint32_t* row) const
    {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4));
        return LaneMask(HitsOf(lo, s0, s1, s2, s3)) | LaneMask(HitsOf(hi, s0, s1, s2, s3)) << 4;
    }
};
#endif

// The search for arrays of kPerElem nodes per element (0: perElem, known at
// run time only); a compile-time count lets the candidate test unroll.
template <std::uint32_t kPerElem>
void SearchFaces(const ElemTopology& topo, std::uint32_t perElemRuntime, std::uint32_t elemNum,
                 const std::uint32_t* conn, const std::uint32_t* nodeElemStart,
                 const std::uint32_t* nodeElem, std::int32_t* out)
{
    const std::uint32_t perElem = kPerElem ? kPerElem : perElemRuntime;
    const FaceCover cover = MakeFaceCover(topo);
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        const std::uint32_t* row = conn + std::size_t{i} * perElem;
        for (std::int32_t j = 0; j < topo.faceCount; ++j) {
            // the face's nodes
            const std::int32_t* local = topo.faceNodes + j * topo.faceStride;
            const std::int32_t size = topo.faceSize[j];
            std::uint32_t g[kMaxFaceSize];
            for (std::int32_t m = 0; m < kMaxFaceSize; ++m) g[m] = row[local[m < size ? m : 0]];
            const FaceNodeTest<kPerElem> test{g[0], g[1], g[2], g[3], perElem};
            // Every element that has this face uses its first node, so the
            // elements around g[0] are all the candidates, in ascending
            // order. A candidate is the neighbour when all nodes of one of
            // its faces are nodes of this face.
            std::int32_t found = -1;
            const std::uint32_t* candidate = nodeElem + nodeElemStart[g[0]];
            const std::uint32_t* candidateEnd = nodeElem + nodeElemStart[g[0] + 1];
            for (; candidate != candidateEnd; ++candidate) {
                const std::uint32_t a = *candidate;
                const unsigned mask = test.Mask(conn + std::size_t{a} * perElem);
                if (cover.covered[mask] & (a != i)) {
                    found = static_cast<std::int32_t>(a);
                    break;
                }
            }
            *out++ = found;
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

    const std::uint32_t* conn = connectivity.data();
    const std::uint32_t* start = nodeElemStart.data();
    const std::uint32_t* elems = nodeElem.data();
    std::int32_t* out = neighbors.data();
    switch (nodesPerElem) {
    case 2: SearchFaces<2>(topo, 2, elemNum, conn, start, elems, out); break;
    case 3: SearchFaces<3>(topo, 3, elemNum, conn, start, elems, out); break;
    case 4: SearchFaces<4>(topo, 4, elemNum, conn, start, elems, out); break;
    case 8: SearchFaces<8>(topo, 8, elemNum, conn, start, elems, out); break;
    default:
        SearchFaces<0>(topo, nodesPerElem, elemNum, conn, start, elems, out);
        break;
    }
    return true;
}

}  // namespace field
