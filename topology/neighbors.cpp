// Face neighbours: the element across every face of every element, or -1.
//
// Face j of element i has node set S. The candidates are the elements that
// the node-to-element index lists for the face's first node, in ascending
// order; the answer is the first candidate other than i that has a face all
// of whose nodes lie in S. Where more than two elements share a face, each of
// them thus gets the lowest-numbered other one.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/elem_ary_uns.h"
#include "topology/checks.h"

namespace field {

namespace {

constexpr std::uint32_t kMaxNodesPerElem = 8;
constexpr std::int32_t kMaxFaceSize = 4;

// For a mask of local nodes (bit k for local node k): whether some face of
// the type has all its local nodes in the mask, and the first such face.
struct FaceCover {
    std::array<bool, 1u << kMaxNodesPerElem> covered{};
    std::array<std::uint8_t, 1u << kMaxNodesPerElem> firstFace{};
};

FaceCover MakeFaceCover(const ElemTopology& topo)
{
    FaceCover cover;
    for (std::int32_t l = topo.faceCount - 1; l >= 0; --l) {
        unsigned faceMask = 0;
        for (std::int32_t m = 0; m < topo.faceSize[l]; ++m) {
            faceMask |= 1u << topo.faceNodes[l * topo.faceStride + m];
        }
        for (unsigned mask = 0; mask < cover.covered.size(); ++mask) {
            if ((mask & faceMask) != faceMask) continue;
            cover.covered[mask] = true;
            cover.firstFace[mask] = static_cast<std::uint8_t>(l);
        }
    }
    return cover;
}

// The local nodes of one element that are nodes of the face being matched
// (s0 to s3, the face's nodes with the first repeated for smaller faces), as
// bit k for local node k: the test of every node of a candidate at once, in
// registers, so that no node-sized mark array has to be set and restored.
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
inline __m128i Load4(const std::uint32_t* row)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
}

inline unsigned LaneMask(__m128i lanes)
{
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
}

struct FaceNodeVectors {
    __m128i s0, s1, s2, s3;

    FaceNodeVectors(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
        : s0(_mm_set1_epi32(static_cast<int>(a))), s1(_mm_set1_epi32(static_cast<int>(b))),
          s2(_mm_set1_epi32(static_cast<int>(c))), s3(_mm_set1_epi32(static_cast<int>(d)))
    {
    }

    unsigned Hits(const std::uint32_t* row) const
    {
        const __m128i nodes = Load4(row);
        return LaneMask(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(nodes, s0), _mm_cmpeq_epi32(nodes, s1)),
                         _mm_or_si128(_mm_cmpeq_epi32(nodes, s2), _mm_cmpeq_epi32(nodes, s3))));
    }
};

template <>
struct FaceNodeTest<4> : FaceNodeVectors {
    FaceNodeTest(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t)
        : FaceNodeVectors(a, b, c, d)
    {
    }
    unsigned Mask(const std::uint32_t* row) const { return Hits(row); }
};

template <>
struct FaceNodeTest<8> : FaceNodeVectors {
    FaceNodeTest(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t)
        : FaceNodeVectors(a, b, c, d)
    {
    }
    unsigned Mask(const std::uint32_t* row) const { return Hits(row) | Hits(row + 4) << 4; }
};
#endif

// True when no element lists a node twice.
template <std::uint32_t kPerElem>
bool NodesDistinct(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t perElemRuntime)
{
    const std::uint32_t perElem = kPerElem ? kPerElem : perElemRuntime;
    bool repeated = false;
    for (std::uint32_t i = 0; i < elemNum && !repeated; ++i) {
        const std::uint32_t* row = conn + std::size_t{i} * perElem;
        for (std::uint32_t k = 1; k < perElem; ++k) {
            for (std::uint32_t m = 0; m < k; ++m) repeated |= row[k] == row[m];
        }
    }
    return !repeated;
}

#if defined(__SSE2__)
// The lanes rotated by one, two and three places.
inline __m128i Rot1(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 3, 2, 1)); }
inline __m128i Rot2(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)); }
inline __m128i Rot3(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3)); }

// Against itself rotated by one and by two, a vector meets every pair of its
// four lanes.
inline __m128i RepeatsWithin(__m128i v)
{
    return _mm_or_si128(_mm_cmpeq_epi32(v, Rot1(v)), _mm_cmpeq_epi32(v, Rot2(v)));
}

template <>
bool NodesDistinct<4>(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t)
{
    __m128i repeats = _mm_setzero_si128();
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        repeats = _mm_or_si128(repeats, RepeatsWithin(Load4(conn + std::size_t{i} * 4)));
    }
    return LaneMask(repeats) == 0;
}

template <>
bool NodesDistinct<8>(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t)
{
    __m128i repeats = _mm_setzero_si128();
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        const __m128i lo = Load4(conn + std::size_t{i} * 8);
        const __m128i hi = Load4(conn + std::size_t{i} * 8 + 4);
        const __m128i across =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(lo, hi), _mm_cmpeq_epi32(lo, Rot1(hi))),
                         _mm_or_si128(_mm_cmpeq_epi32(lo, Rot2(hi)),
                                      _mm_cmpeq_epi32(lo, Rot3(hi))));
        repeats =
            _mm_or_si128(repeats,
                         _mm_or_si128(across, _mm_or_si128(RepeatsWithin(lo), RepeatsWithin(hi))));
    }
    return LaneMask(repeats) == 0;
}
#endif

struct SearchInput {
    const ElemTopology& topo;
    std::uint32_t perElem;
    std::uint32_t elemNum;
    const std::uint32_t* conn;
    const std::uint32_t* nodeElemStart;
    const std::uint32_t* nodeElem;
    std::int32_t* out;
};

// The face's nodes, the first repeated where the face has fewer than four.
inline void FaceNodesOf(const ElemTopology& topo, const std::uint32_t* row, std::int32_t j,
                        std::uint32_t (&g)[kMaxFaceSize])
{
    const std::int32_t* local = topo.faceNodes + j * topo.faceStride;
    const std::int32_t size = topo.faceSize[j];
    for (std::int32_t m = 0; m < kMaxFaceSize; ++m) g[m] = row[local[m < size ? m : 0]];
}

// Where the first node of the face has a long list (the hub of a fan), the
// face node with the fewest elements; otherwise the first node.
inline std::uint32_t ShortListNode(const SearchInput& in, const std::uint32_t (&g)[kMaxFaceSize],
                                   std::int32_t size)
{
    constexpr std::uint32_t kShortList = 32;
    std::uint32_t key = g[0];
    if (in.nodeElemStart[key + 1] - in.nodeElemStart[key] <= kShortList) return key;
    for (std::int32_t m = 1; m < size; ++m) {
        if (in.nodeElemStart[g[m] + 1] - in.nodeElemStart[g[m]] <
            in.nodeElemStart[key + 1] - in.nodeElemStart[key]) {
            key = g[m];
        }
    }
    return key;
}

// Any array, elements that list a node twice included. A candidate's face
// matches when its distinct nodes D all lie in the face's distinct nodes S.
// Two cases cover every match:
// - D = S. Then the candidate lists every node of S, the first node among
//   them. Where D has as many nodes as the face (no node twice), these are
//   found in one sorted table of whole faces by their node set.
// - D is a proper part of S, or S itself with a node twice. Then D is the
//   set of a face that lists a node twice, and the candidate need not list
//   the face's first node g0 in D; it must still list it somewhere. These
//   faces are kept, for every node their element lists, in a second sorted
//   table by (D, node), and each part T of S is looked up under (T, g0).
// The answer is the lowest element other than i over all the lookups: the
// element the scan of the candidates around g0 would meet first. Each face
// costs a few binary searches, so no mesh, fans of repeated-node elements
// included, makes the search quadratic.
constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct WholeFace {
    std::array<std::uint32_t, kMaxFaceSize> nodes;  // ascending
    std::uint32_t elem;
    friend auto operator<=>(const WholeFace&, const WholeFace&) = default;
};

struct PartFace {
    std::array<std::uint32_t, kMaxFaceSize - 1> nodes;  // ascending, kNoNode after the last
    std::uint32_t node;                                 // a node the element lists
    std::uint32_t elem;
    friend auto operator<=>(const PartFace&, const PartFace&) = default;
};

// The distinct nodes of face j of row, ascending, kNoNode after the last;
// returns how many there are.
inline std::int32_t DistinctFaceNodes(const ElemTopology& topo, const std::uint32_t* row,
                                      std::int32_t j, std::array<std::uint32_t, kMaxFaceSize>& d)
{
    const std::int32_t* local = topo.faceNodes + j * topo.faceStride;
    const std::size_t size =
        std::min<std::size_t>(static_cast<std::size_t>(topo.faceSize[j]), d.size());
    // insertion sort: at most four nodes
    for (std::size_t m = 0; m < size; ++m) {
        const std::uint32_t v = row[local[m]];
        std::size_t k = m;
        for (; k > 0 && d[k - 1] > v; --k) d[k] = d[k - 1];
        d[k] = v;
    }
    std::size_t count = 0;
    for (std::size_t m = 0; m < size; ++m) {
        if (count == 0 || d[m] != d[count - 1]) d[count++] = d[m];
    }
    for (std::size_t m = count; m < d.size(); ++m) d[m] = kNoNode;
    return static_cast<std::int32_t>(count);
}

// Insertion sort for the few entries of one element.
template <class T>
void SmallSort(T* first, std::size_t n)
{
    for (std::size_t m = 1; m < n; ++m) {
        const T v = first[m];
        std::size_t k = m;
        for (; k > 0 && v < first[k - 1]; --k) first[k] = first[k - 1];
        first[k] = v;
    }
}

// The lowest element other than i in a range sorted by element.
template <class It>
std::int64_t LowestOther(It begin, It end, std::uint32_t i)
{
    for (; begin != end; ++begin) {
        if (begin->elem != i) return begin->elem;
    }
    return -1;
}

void SearchSortedFaces(const SearchInput& in)
{
    const ElemTopology& topo = in.topo;
    const std::int32_t faceSize = topo.faceStride;  // every face of a type has as many nodes
    const std::uint32_t perElem = in.perElem;

    std::vector<WholeFace> whole;
    std::vector<PartFace> parts;
    whole.reserve(std::size_t{in.elemNum} * static_cast<std::size_t>(topo.faceCount));
    for (std::uint32_t a = 0; a < in.elemNum; ++a) {
        const std::uint32_t* row = in.conn + std::size_t{a} * perElem;
        std::array<std::array<std::uint32_t, kMaxFaceSize>, 8> partSets{};
        std::size_t partNum = 0;
        for (std::int32_t l = 0; l < topo.faceCount; ++l) {
            std::array<std::uint32_t, kMaxFaceSize> d;
            if (DistinctFaceNodes(topo, row, l, d) == faceSize) {
                whole.push_back({d, a});
            } else {
                partSets[partNum++] = d;
            }
        }
        if (partNum == 0) continue;
        SmallSort(partSets.data(), partNum);
        partNum = static_cast<std::size_t>(
            std::unique(partSets.begin(), partSets.begin() + static_cast<std::ptrdiff_t>(partNum)) -
            partSets.begin());
        std::array<std::uint32_t, kMaxNodesPerElem> listed{};
        std::copy(row, row + perElem, listed.begin());
        SmallSort(listed.data(), perElem);
        const auto listedEnd = std::unique(listed.begin(), listed.begin() + perElem);
        for (std::size_t q = 0; q < partNum; ++q) {
            const std::array<std::uint32_t, kMaxFaceSize - 1> key{partSets[q][0], partSets[q][1],
                                                                  partSets[q][2]};
            for (auto v = listed.begin(); v != listedEnd; ++v) parts.push_back({key, *v, a});
        }
    }
    std::sort(whole.begin(), whole.end());
    std::sort(parts.begin(), parts.end());

    std::int32_t* out = in.out;
    for (std::uint32_t i = 0; i < in.elemNum; ++i) {
        const std::uint32_t* row = in.conn + std::size_t{i} * perElem;
        for (std::int32_t j = 0; j < topo.faceCount; ++j) {
            std::array<std::uint32_t, kMaxFaceSize> s;
            const std::int32_t count = DistinctFaceNodes(topo, row, j, s);
            const std::uint32_t g0 = row[topo.faceNodes[j * topo.faceStride]];
            std::int64_t found = -1;
            auto take = [&found](std::int64_t a) {
                if (a >= 0 && (found < 0 || a < found)) found = a;
            };
            if (count == faceSize) {
                const auto range = std::equal_range(whole.begin(), whole.end(), WholeFace{s, 0},
                                                    [](const WholeFace& x, const WholeFace& y) {
                                                        return x.nodes < y.nodes;
                                                    });
                take(LowestOther(range.first, range.second, i));
            }
            // every part T of S small enough to be a face with a node twice
            for (unsigned mask = 1; mask < (1u << count); ++mask) {
                if (static_cast<std::int32_t>(std::popcount(mask)) >= faceSize) continue;
                PartFace key{{kNoNode, kNoNode, kNoNode}, g0, 0};
                std::size_t size = 0;
                for (std::int32_t m = 0; m < count; ++m) {
                    if ((mask >> m) & 1u) key.nodes[size++] = s[static_cast<std::size_t>(m)];
                }
                const auto range = std::equal_range(parts.begin(), parts.end(), key,
                                                    [](const PartFace& x, const PartFace& y) {
                                                        return std::tie(x.nodes, x.node) <
                                                               std::tie(y.nodes, y.node);
                                                    });
                take(LowestOther(range.first, range.second, i));
            }
            *out++ = static_cast<std::int32_t>(found);
        }
    }
}

// Arrays whose elements list distinct nodes: the same answers with far less
// searching. There every face has distinct nodes, and a candidate's face
// whose nodes all lie in S has the node set S itself. So the elements that
// share the face form a group, those with a face of node set S; each member
// lists every node of S, finds the same group among its own candidates, and
// gets the lowest other member. The lowest member meets the face first, and
// one scan of its candidates above it finds the group and settles the face
// for every member.
template <std::uint32_t kPerElem>
void SearchFaceGroups(const SearchInput& in)
{
    const ElemTopology& topo = in.topo;
    const std::uint32_t faceCount = static_cast<std::uint32_t>(topo.faceCount);
    const FaceCover cover = MakeFaceCover(topo);
    // one bit per face: settled by a lower member of its group
    std::vector<std::uint64_t> settledBits((std::size_t{in.elemNum} * faceCount + 63) / 64);
    for (std::uint32_t i = 0; i < in.elemNum; ++i) {
        const std::uint32_t* row = in.conn + std::size_t{i} * in.perElem;
        for (std::uint32_t j = 0; j < faceCount; ++j) {
            const std::size_t face = std::size_t{i} * faceCount + j;
            if (settledBits[face / 64] >> (face % 64) & 1) continue;
            std::uint32_t g[kMaxFaceSize];
            FaceNodesOf(topo, row, static_cast<std::int32_t>(j), g);
            const FaceNodeTest<kPerElem> test{g[0], g[1], g[2], g[3], in.perElem};
            // every member lists every node of S, so the elements around any
            // one of them hold the whole group
            const std::uint32_t key = ShortListNode(in, g, topo.faceSize[j]);
            // No member lies below i, or it would have settled this face:
            // only the candidates above i, at the end of the ascending list,
            // count. They are tested from the end down, so the lowest member
            // is the last one found.
            const std::uint32_t* listBegin = in.nodeElem + in.nodeElemStart[key];
            const std::uint32_t* candidate = in.nodeElem + in.nodeElemStart[key + 1];
            std::int32_t lowest = -1;
            for (; candidate != listBegin && candidate[-1] > i; --candidate) {
                const std::uint32_t a = candidate[-1];
                const unsigned mask = test.Mask(in.conn + std::size_t{a} * in.perElem);
                if (!cover.covered[mask]) continue;
                const std::size_t memberFace = std::size_t{a} * faceCount + cover.firstFace[mask];
                in.out[memberFace] = static_cast<std::int32_t>(i);
                settledBits[memberFace / 64] |= std::uint64_t{1} << (memberFace % 64);
                lowest = static_cast<std::int32_t>(a);
            }
            in.out[face] = lowest;
        }
    }
}

template <std::uint32_t kPerElem>
void Search(const SearchInput& in)
{
    if (NodesDistinct<kPerElem>(in.conn, in.elemNum, in.perElem)) {
        SearchFaceGroups<kPerElem>(in);
    } else {
        SearchSortedFaces(in);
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
    if (!topology::AcceptNodeElemIndex(*this, nodeNumIn, nodeElemStart, nodeElem) ||
        !topology::AcceptTableSize("Neighbour table", neighbors.size(),
                                   std::size_t{elemNum} * topo.faceCount)) {
        return false;
    }
    assert(topo.faceStride <= kMaxFaceSize && nodesPerElem <= kMaxNodesPerElem);
    if (topo.faceCount == 0) return true;

    const SearchInput in{topo,
                         nodesPerElem,
                         elemNum,
                         connectivity.data(),
                         nodeElemStart.data(),
                         nodeElem.data(),
                         neighbors.data()};
    switch (nodesPerElem) {
    case 2: Search<2>(in); break;
    case 3: Search<3>(in); break;
    case 4: Search<4>(in); break;
    case 8: Search<8>(in); break;
    default: Search<0>(in); break;
    }
    return true;
}

}  // namespace field
