// Node-match kernels of the face-neighbour search: which local nodes of an
// element are nodes of a given face, and whether any element lists a node
// twice; with SSE2 where the element has four or eight nodes.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace field::topology {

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
// Four node numbers of a row.
inline __m128i Load4(const std::uint32_t* row)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
}

// The top bit of each lane, lane k as bit k.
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

// True when no element of the conn table (elemNum elements of perElem
// nodes) lists a node twice.
bool NodesDistinct(const std::uint32_t* conn, std::uint32_t elemNum, std::uint32_t perElem);

}  // namespace field::topology
