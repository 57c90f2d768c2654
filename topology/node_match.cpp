/*
 * Tells whether every element of a connectivity table lists distinct nodes, by comparing all pairs
 * of nodes within each element. A switch on the node count picks an instance with that count as a
 * constant, or one that reads it at run time. With SSE2, elements of four and eight nodes compare
 * whole vectors against rotated copies instead. Those versions gather matches over the whole table
 * and test them once at the end, while the scalar loop stops after the first element with a
 * repeat.
 */
#include "topology/node_match.h"

#include <cstddef>

namespace field::topology {

namespace {

// NodesDistinct for kPerElem nodes per element (0: perElemRuntime).
template <std::uint32_t kPerElem>
bool NodesDistinctOf(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t perElemRuntime)
{
    const std::uint32_t perElem = kPerElem ? kPerElem : perElemRuntime;
    bool repeated = false;
    for (std::uint32_t i = 0; i < elemNum && !repeated; ++i) {
        const std::uint32_t* row = conn + std::size_t{i} * perElem;
        for (std::uint32_t k = 1; k < perElem; ++k) {
            // Pairs with m < k meet once each; with fewer than two nodes there are none, so the
            // element counts as distinct.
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
    // Rotation by one pairs neighbouring lanes, by two the opposite ones: (5, 7, 9, 7) misses (7,
    // 9, 7, 5) but matches (9, 7, 5, 7) in lanes 1 and 3.
    return _mm_or_si128(_mm_cmpeq_epi32(v, Rot1(v)), _mm_cmpeq_epi32(v, Rot2(v)));
}

template <>
bool NodesDistinctOf<4>(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t)
{
    __m128i repeats = _mm_setzero_si128();
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        repeats = _mm_or_si128(repeats, RepeatsWithin(Load4(conn + std::size_t{i} * 4)));
    }
    return LaneMask(repeats) == 0;
}

template <>
bool NodesDistinctOf<8>(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t)
{
    __m128i repeats = _mm_setzero_si128();
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        const __m128i lo = Load4(conn + std::size_t{i} * 8);
        const __m128i hi = Load4(conn + std::size_t{i} * 8 + 4);
        // Four rotations of four lanes cover the 16 pairs between the halves; with six inside each
        // half that makes all 28 pairs of eight nodes.
        const __m128i across =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(lo, hi), _mm_cmpeq_epi32(lo, Rot1(hi))),
                         _mm_or_si128(_mm_cmpeq_epi32(lo, Rot2(hi)),
                                      _mm_cmpeq_epi32(lo, Rot3(hi))));
        repeats =
            _mm_or_si128(repeats,
                         _mm_or_si128(across, _mm_or_si128(RepeatsWithin(lo), RepeatsWithin(hi))));
    }
    // A match sets every bit of its lane and the OR keeps it, so the top bits suffice.
    return LaneMask(repeats) == 0;
}
#endif

}  // namespace

bool NodesDistinct(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t perElem)
{
    switch (perElem) {
    case 2: return NodesDistinctOf<2>(conn, elemNum, perElem);
    case 3: return NodesDistinctOf<3>(conn, elemNum, perElem);
    case 4: return NodesDistinctOf<4>(conn, elemNum, perElem);
    case 8: return NodesDistinctOf<8>(conn, elemNum, perElem);
    default: return NodesDistinctOf<0>(conn, elemNum, perElem);
    }
}

}  // namespace field::topology
