// The search over sorted faces of the face neighbours (see
// neighbor_search.h), for arrays in which elements may list a node twice.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <tuple>
#include <vector>

#include "topology/neighbor_search.h"

namespace field::topology {

namespace {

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
    std::array<std::uint32_t, kMaxFaceStride> nodes;  // ascending
    std::uint32_t elem;
    friend auto operator<=>(const WholeFace&, const WholeFace&) = default;
};

struct PartFace {
    std::array<std::uint32_t, kMaxFaceStride - 1> nodes;  // ascending, kNoNode after the last
    std::uint32_t node;                                   // a node the element lists
    std::uint32_t elem;
    friend auto operator<=>(const PartFace&, const PartFace&) = default;
};

// The distinct nodes of face j of row, ascending, kNoNode after the last;
// returns how many there are.
inline std::int32_t DistinctFaceNodes(const ElemTopology& topo, const std::uint32_t* row,
                                      std::int32_t j, std::array<std::uint32_t, kMaxFaceStride>& d)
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

}  // namespace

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
        std::array<std::array<std::uint32_t, kMaxFaceStride>, kMaxFaceCount> partSets{};
        std::size_t partNum = 0;
        for (std::int32_t l = 0; l < topo.faceCount; ++l) {
            std::array<std::uint32_t, kMaxFaceStride> d;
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
        std::array<std::uint32_t, kMaxNodeCount> listed{};
        std::copy(row, row + perElem, listed.begin());
        SmallSort(listed.data(), perElem);
        const auto listedEnd = std::unique(listed.begin(), listed.begin() + perElem);
        for (std::size_t q = 0; q < partNum; ++q) {
            const std::array<std::uint32_t, kMaxFaceStride - 1> key{partSets[q][0], partSets[q][1],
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
            std::array<std::uint32_t, kMaxFaceStride> s;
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

}  // namespace field::topology
