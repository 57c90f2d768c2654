// The face-group search of the face neighbours (see neighbor_search.h).
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "topology/neighbor_search.h"
#include "topology/node_match.h"

namespace field::topology {

namespace {

// For a mask of local nodes (bit k for local node k): whether some face of
// the type has all its local nodes in the mask, and the first such face.
struct FaceCover {
    std::array<bool, 1u << kMaxNodeCount> covered{};
    std::array<std::uint8_t, 1u << kMaxNodeCount> firstFace{};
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

// The face's nodes, the first repeated where the face has fewer than four.
inline void FaceNodesOf(const ElemTopology& topo, const std::uint32_t* row, std::int32_t j,
                        std::uint32_t (&g)[kMaxFaceStride])
{
    const std::int32_t* local = topo.faceNodes + j * topo.faceStride;
    const std::int32_t size = topo.faceSize[j];
    for (std::int32_t m = 0; m < kMaxFaceStride; ++m) g[m] = row[local[m < size ? m : 0]];
}

// Where the first node of the face has a long list (the hub of a fan), the
// face node with the fewest elements; otherwise the first node.
inline std::uint32_t ShortListNode(const SearchInput& in, const std::uint32_t (&g)[kMaxFaceStride],
                                   std::int32_t size)
{
    constexpr std::uint32_t kShortList = 32;
    std::uint32_t key = g[0];
    if (in.elemsOf.RowSize(key) <= kShortList) return key;
    for (std::int32_t m = 1; m < size; ++m) {
        if (in.elemsOf.RowSize(g[m]) < in.elemsOf.RowSize(key)) key = g[m];
    }
    return key;
}

// The face node with the fewest elements: every member of the face's group
// lists every face node, so the shortest list holds the whole group.
inline std::uint32_t ShortestListNode(const SearchInput& in,
                                      const std::uint32_t (&g)[kMaxFaceStride], std::int32_t size)
{
    std::uint32_t key = g[0];
    for (std::int32_t m = 1; m < size; ++m) {
        if (in.elemsOf.RowSize(g[m]) < in.elemsOf.RowSize(key)) key = g[m];
    }
    return key;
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
void SearchFaceGroupsOf(const SearchInput& in)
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
            std::uint32_t g[kMaxFaceStride];
            FaceNodesOf(topo, row, static_cast<std::int32_t>(j), g);
            const FaceNodeTest<kPerElem> test{g[0], g[1], g[2], g[3], in.perElem};
            // every member lists every node of S, so the elements around any
            // one of them hold the whole group
            const std::uint32_t key = ShortListNode(in, g, topo.faceSize[j]);
            // No member lies below i, or it would have settled this face:
            // only the candidates above i, at the end of the ascending list,
            // count. They are tested from the end down, so the lowest member
            // is the last one found.
            const std::span<const std::uint32_t> list = in.elemsOf.Row(key);
            const std::uint32_t* listBegin = list.data();
            const std::uint32_t* candidate = list.data() + list.size();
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

// The same answers on every core, for slices of consecutive elements. The
// group search runs within each slice as it runs over the whole array,
// settling the faces of the members that lie in the slice. A member in an
// earlier slice may be the lowest of a face's group, so a face first looks
// at the candidates below the slice: the first that covers it is the lowest
// member, its answer. Only where there is none does the face go on as in the
// group search, over the candidates above its element; candidates between
// the slice's start and the element need no look, since a member there
// would have settled the face. Each slice writes its own elements' entries
// only.
template <std::uint32_t kPerElem>
void SearchFaceGroupsInSlicesOf(const SearchInput& in, std::size_t minElems)
{
    const ElemTopology& topo = in.topo;
    const std::uint32_t faceCount = static_cast<std::uint32_t>(topo.faceCount);
    const FaceCover cover = MakeFaceCover(topo);
    ForEachRange(in.elemNum, minElems, [&](std::size_t begin, std::size_t end, int) {
        const auto first = static_cast<std::uint32_t>(begin);
        // one bit per face of the slice: settled by a lower member in it
        std::vector<std::uint64_t> settledBits(((end - begin) * faceCount + 63) / 64);
        const auto settled = [&](std::size_t face) {
            const std::size_t bit = face - begin * faceCount;
            return (settledBits[bit / 64] >> (bit % 64) & 1) != 0;
        };
        const auto settle = [&](std::size_t face) {
            const std::size_t bit = face - begin * faceCount;
            settledBits[bit / 64] |= std::uint64_t{1} << (bit % 64);
        };
        for (auto i = static_cast<std::uint32_t>(begin); i < end; ++i) {
            const std::uint32_t* row = in.conn + std::size_t{i} * in.perElem;
            for (std::uint32_t j = 0; j < faceCount; ++j) {
                const std::size_t face = std::size_t{i} * faceCount + j;
                if (settled(face)) continue;
                std::uint32_t g[kMaxFaceStride];
                FaceNodesOf(topo, row, static_cast<std::int32_t>(j), g);
                const FaceNodeTest<kPerElem> test{g[0], g[1], g[2], g[3], in.perElem};
                const std::uint32_t key = ShortestListNode(in, g, topo.faceSize[j]);
                const std::span<const std::uint32_t> list = in.elemsOf.Row(key);
                // a member below the slice: the lowest one answers
                std::int32_t lowest = -1;
                for (const std::uint32_t a : list) {
                    if (a >= first) break;
                    if (cover.covered[test.Mask(in.conn + std::size_t{a} * in.perElem)]) {
                        lowest = static_cast<std::int32_t>(a);
                        break;
                    }
                }
                if (lowest >= 0) {
                    in.out[face] = lowest;
                    continue;
                }
                // i is the lowest member: as in the group search
                const std::uint32_t* listBegin = list.data();
                const std::uint32_t* candidate = list.data() + list.size();
                for (; candidate != listBegin && candidate[-1] > i; --candidate) {
                    const std::uint32_t a = candidate[-1];
                    const unsigned mask = test.Mask(in.conn + std::size_t{a} * in.perElem);
                    if (!cover.covered[mask]) continue;
                    if (a < end) {
                        const std::size_t memberFace =
                            std::size_t{a} * faceCount + cover.firstFace[mask];
                        in.out[memberFace] = static_cast<std::int32_t>(i);
                        settle(memberFace);
                    }
                    lowest = static_cast<std::int32_t>(a);
                }
                in.out[face] = lowest;
            }
        }
    });
}

template <std::uint32_t kPerElem>
void SearchFaceGroupsBySize(const SearchInput& in)
{
    // Below this many elements a slice costs more in hand-over than it saves.
    constexpr std::size_t kMinElemsPerSlice = std::size_t{1} << 13;
    if (SliceCount(in.elemNum, kMinElemsPerSlice) > 1) {
        SearchFaceGroupsInSlicesOf<kPerElem>(in, kMinElemsPerSlice);
    } else {
        SearchFaceGroupsOf<kPerElem>(in);
    }
}

}  // namespace

void SearchFaceGroups(const SearchInput& in)
{
    switch (in.perElem) {
    case 2: SearchFaceGroupsBySize<2>(in); break;
    case 3: SearchFaceGroupsBySize<3>(in); break;
    case 4: SearchFaceGroupsBySize<4>(in); break;
    case 8: SearchFaceGroupsBySize<8>(in); break;
    default: SearchFaceGroupsBySize<0>(in); break;
    }
}

}  // namespace field::topology
