#include "paraview/piece/model_piece.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "base/messages.h"
#include "base/parallel.h"
#include "paraview/piece/file_part.h"
#include "paraview/piece/model_layout.h"
#include "paraview/piece/row_shares.h"

namespace piece {

namespace {

// What one rank found in its share of every block's rows, and rank 0 in
// every block's first row, as the ranks hand it to each other.
struct RankRead {
    bool ok = true;  // false: it ran out of memory
    std::uint64_t digest = 0;
    std::int32_t chosenId = 0;  // the element array it reads
    bool ghosts = false;        // whether it asks for a ghost layer
    std::vector<ShareRead> blocks;
    std::vector<ShareRead> firstRows;
};

void PackSpot(CPacker& out, const RowSpot& spot)
{
    out.Put(spot.any);
    out.Put(spot.row);
    out.Put(spot.newlinesBefore);
}

RowSpot UnpackSpot(CUnpacker& in)
{
    RowSpot spot;
    spot.any = in.Get<bool>();
    spot.row = in.Get<std::uint64_t>();
    spot.newlinesBefore = in.Get<std::uint64_t>();
    return spot;
}

void PackReads(CPacker& out, const std::vector<ShareRead>& reads)
{
    out.Put<std::uint64_t>(reads.size());
    for (const ShareRead& read : reads) {
        out.Put(read.rows);
        out.Put(read.newlines);
        PackSpot(out, read.fault);
        out.PutText(read.what);
        PackSpot(out, read.largestAt);
        out.Put(read.largest);
    }
}

std::vector<ShareRead> UnpackReads(CUnpacker& in)
{
    std::vector<ShareRead> reads(static_cast<std::size_t>(in.Get<std::uint64_t>()));
    for (ShareRead& read : reads) {
        read.rows = in.Get<std::uint64_t>();
        read.newlines = in.Get<std::uint64_t>();
        read.fault = UnpackSpot(in);
        read.what = in.GetText();
        read.largestAt = UnpackSpot(in);
        read.largest = in.Get<std::uint32_t>();
    }
    return reads;
}

std::string Pack(const RankRead& read)
{
    CPacker out;
    out.Put(read.ok);
    out.Put(read.digest);
    out.Put(read.chosenId);
    out.Put(read.ghosts);
    PackReads(out, read.blocks);
    PackReads(out, read.firstRows);
    return out.Bytes();
}

RankRead Unpack(const std::string& bytes)
{
    CUnpacker in(bytes);
    RankRead read;
    read.ok = in.Get<bool>();
    read.digest = in.Get<std::uint64_t>();
    read.chosenId = in.Get<std::int32_t>();
    read.ghosts = in.Get<bool>();
    read.blocks = UnpackReads(in);
    read.firstRows = UnpackReads(in);
    return read;
}

// The file's layout, this rank's rows of it, and what every rank found.
struct SharedRead {
    ModelLayout layout;
    const RowBlock* chosen = nullptr;  // the element array to read, where there is one
    std::int32_t chosenId = 0;
    std::size_t chosenBlock = 0;
    std::vector<double> nodeValues;         // this rank's node rows
    std::vector<std::uint32_t> elemNodes;   // this rank's elements of the chosen array
    std::vector<RankRead> ranks;
};

// The element array a read keeps: the one asked for, or the view block's;
// 0 where the file does not hold it (which is refused once the file is read).
std::int32_t ArrayToRead(const ModelLayout& layout, std::int32_t asked)
{
    if (layout.failed) return 0;
    const std::int32_t id = asked == 0 ? layout.view.elemAryId : asked;
    return layout.BlockOf(id) != nullptr ? id : 0;
}

// Every rank reads the layout and its share of the rows; then they hand
// each other what they found.
SharedRead ReadShares(const std::string& path, const PieceRequest& request, CRanks& ranks,
                      bool guess)
{
    SharedRead shared;
    RankRead mine;
    try {
        // One descriptor for the layout and the rows, so that they are the
        // same file whatever happens to its name.
        const CModelFile file(path);
        shared.layout = ReadModelLayout(file, guess);
        shared.chosenId = ArrayToRead(shared.layout, request.elemAryId);
        shared.chosen = shared.chosenId != 0 ? shared.layout.BlockOf(shared.chosenId) : nullptr;
        const std::vector<RowBlock>& blocks = shared.layout.blocks;
        mine.blocks.resize(blocks.size());
        if (ranks.Rank() == 0) mine.firstRows.resize(blocks.size());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const RowBlock& block = blocks[b];
            std::vector<std::uint32_t>* nodes = nullptr;
            if (&block == shared.chosen) {
                shared.chosenBlock = b;
                nodes = &shared.elemNodes;
            }
            if (ranks.Rank() == 0) {
                mine.firstRows[b] = ParseFirstRow(block, &shared.nodeValues, nodes);
            }
            mine.blocks[b] = ParseShare(file, block, ShareOf(file, block, ranks.Rank(), ranks.Size()),
                                        &shared.nodeValues, nodes);
        }
        mine.digest = shared.layout.Digest();
        mine.chosenId = shared.chosenId;
        mine.ghosts = request.ghostCells;
    } catch (const std::bad_alloc&) {
        mine = RankRead{};
        mine.ok = false;
        Release(shared.nodeValues);
        Release(shared.elemNodes);
    }
    for (const std::string& bytes : ranks.AllGather(Pack(mine))) shared.ranks.push_back(Unpack(bytes));
    return shared;
}

// What ends every rank's read alike before the rows are looked at: a rank
// out of memory, ranks that read different files, or found them laid out
// differently (the file changed while they read it).
void CheckTheRanksAgree(const SharedRead& shared)
{
    for (const RankRead& rank : shared.ranks) {
        if (!rank.ok) throw std::bad_alloc();
    }
    for (const RankRead& rank : shared.ranks) {
        if (rank.digest != shared.ranks[0].digest) {
            field::FatalError("The model file reads differently in the processes that share it");
        }
        if (rank.chosenId != shared.ranks[0].chosenId) {
            field::FatalError(
                "The processes that share the model file ask for different element arrays");
        }
    }
}

// Whether the rows of every block whose end was found from the rows'
// numbers are what they were taken for: as many whole lines as rows.
bool Confirmed(const SharedRead& shared)
{
    const std::vector<RowBlock>& blocks = shared.layout.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (!blocks[b].guessed) continue;
        std::uint64_t rows = 0;
        std::uint64_t newlines = 0;
        for (const RankRead& rank : shared.ranks) {
            rows += rank.blocks[b].rows;
            newlines += rank.blocks[b].newlines;
        }
        const std::uint64_t expected = blocks[b].taken - 1;
        if (rows != expected || newlines + (blocks[b].lastEnded ? 0 : 1) != expected) return false;
    }
    return true;
}

// The first bad row of the file, on every rank: in file order, block by
// block, the block's first row, then each rank's share in rank order.
void RefuseBadRows(const SharedRead& shared)
{
    const std::vector<RowBlock>& blocks = shared.layout.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const ShareRead& first = shared.ranks[0].firstRows[b];
        if (first.fault.any) field::FatalInputError(first.what, blocks[b].firstLineNo);
        std::uint64_t newlines = 0;
        for (const RankRead& rank : shared.ranks) {
            const ShareRead& read = rank.blocks[b];
            if (read.fault.any) {
                field::FatalInputError(read.what, blocks[b].beginLineNo +
                                                      static_cast<std::int64_t>(
                                                          newlines + read.fault.newlinesBefore));
            }
            newlines += read.newlines;
        }
    }
}

// A node number beyond the node block in the chosen array, as the viewer
// refuses it: the largest, on the first line that holds it.
void RefuseNodesBeyond(const SharedRead& shared, std::uint32_t nodeNum)
{
    const RowBlock& block = *shared.chosen;
    const std::size_t b = shared.chosenBlock;
    const ShareRead& first = shared.ranks[0].firstRows[b];
    std::uint32_t largest = first.largest;
    std::int64_t line = block.firstLineNo;
    std::uint64_t newlines = 0;
    for (const RankRead& rank : shared.ranks) {
        const ShareRead& read = rank.blocks[b];
        if (read.largestAt.any && read.largest > largest) {
            largest = read.largest;
            line = block.beginLineNo + static_cast<std::int64_t>(newlines + read.largestAt.newlinesBefore);
        }
        newlines += read.newlines;
    }
    CheckLargestNode(nodeNum, largest + 1, line);
}

// A variable the view block names must be there; the viewer ends without
// a word here, a host that keeps running says why.
void CheckVariableExists(const field::CNodeAry& nodes, std::int32_t id, const char* what,
                         std::int64_t line)
{
    if (nodes.FindVar(static_cast<std::uint32_t>(id)) != nullptr) return;
    field::FatalInputError(std::string("The view block names ") + what + " variable " +
                               std::to_string(id) + ", which the node block does not hold",
                           line);
}

// The array to read, which must be in the file: the view block's (its own
// line where it is not), or the one asked for.
void CheckArrayExists(const field::CElemAryRegistry& registry, const ViewSettings& view,
                      std::int32_t asked)
{
    if (asked == 0) {
        if (PickElemAry(registry, view) == nullptr) field::FatalModelError("");
    } else if (!registry.Contains(asked)) {
        field::FatalError("Element array " + std::to_string(asked) +
                          " was asked for, which the model does not hold");
    }
}

// Where each rank's rows of a block begin, as global row numbers: rank 0's
// at the block's first row, every other rank's behind the rows of the ranks
// in front of it; the last entry is the block's row count.
std::vector<std::uint32_t> RowStarts(const SharedRead& shared, std::size_t b)
{
    std::vector<std::uint32_t> starts(shared.ranks.size() + 1, 0);
    std::uint64_t at = 1;
    for (std::size_t r = 0; r < shared.ranks.size(); ++r) {
        if (r > 0) starts[r] = static_cast<std::uint32_t>(at);
        at += shared.ranks[r].blocks[b].rows;
    }
    starts.back() = static_cast<std::uint32_t>(at);
    return starts;
}

// The node numbers of elems, each once, in ascending order.
std::vector<std::uint32_t> SortedNodes(const std::vector<std::uint32_t>& elems)
{
    if (elems.empty()) return {};
    // on every core: the range, a bit per node of it, the nodes of the bits
    constexpr std::size_t kMinItems = std::size_t{1} << 16;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(
        static_cast<std::size_t>(field::SliceCount(elems.size(), kMinItems)));
    field::ForEachRange(elems.size(), kMinItems, [&](std::size_t begin, std::size_t end, int s) {
        const auto [low, high] = std::minmax_element(elems.begin() + static_cast<std::ptrdiff_t>(begin),
                                                     elems.begin() + static_cast<std::ptrdiff_t>(end));
        ranges[static_cast<std::size_t>(s)] = {*low, *high};
    });
    std::uint32_t first = ranges[0].first;
    std::uint32_t last = ranges[0].second;
    for (const auto& [low, high] : ranges) {
        first = std::min(first, low);
        last = std::max(last, high);
    }
    std::vector<std::uint64_t> bits((std::size_t{last - first} >> 6) + 1, 0);
    field::ForEachRange(elems.size(), kMinItems, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t at = elems[k] - first;
            std::atomic_ref<std::uint64_t>(bits[at >> 6])
                .fetch_or(std::uint64_t{1} << (at & 63), std::memory_order_relaxed);
        }
    });
    const int count = field::SliceCount(bits.size(), kMinItems / 64);
    std::vector<std::size_t> before(static_cast<std::size_t>(count) + 1, 0);
    field::ForEachSlice(count, [&](int s) {
        std::size_t set = 0;
        for (std::size_t w = field::SliceBegin(bits.size(), count, s);
             w < field::SliceBegin(bits.size(), count, s + 1); ++w) {
            set += static_cast<std::size_t>(std::popcount(bits[w]));
        }
        before[static_cast<std::size_t>(s) + 1] = set;
    });
    for (int s = 0; s < count; ++s) before[static_cast<std::size_t>(s) + 1] += before[static_cast<std::size_t>(s)];
    std::vector<std::uint32_t> nodes(before.back());
    field::ForEachSlice(count, [&](int s) {
        std::uint32_t* out = nodes.data() + before[static_cast<std::size_t>(s)];
        for (std::size_t w = field::SliceBegin(bits.size(), count, s);
             w < field::SliceBegin(bits.size(), count, s + 1); ++w) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                *out++ = first + static_cast<std::uint32_t>(w * 64 + std::countr_zero(word));
            }
        }
    });
    return nodes;
}

// The part of sorted nodes that each rank's rows hold.
std::vector<std::vector<std::uint32_t>> ByHome(const std::vector<std::uint32_t>& nodes,
                                               const std::vector<std::uint32_t>& starts)
{
    std::vector<std::vector<std::uint32_t>> parts(starts.size() - 1);
    auto from = nodes.begin();
    for (std::size_t h = 0; h + 1 < starts.size(); ++h) {
        const auto to = std::lower_bound(from, nodes.end(), starts[h + 1]);
        parts[h].assign(from, to);
        from = to;
    }
    return parts;
}

// Hands the ranks their pieces from the rows each has read: the elements
// to the pieces that own them; to the ranks that hold the rows of the nodes
// these use, which nodes; to the users of a node, when a ghost layer is
// asked for, the others that use it, so that each rank sends its elements
// to the ranks that share a node with them; last, to every rank the rows of
// the nodes its elements use. Every step is collective; a rank out of
// memory on the way fails every rank's next exchange, which then throws
// std::bad_alloc on all of them.
class CPieceSharing {
public:
    CPieceSharing(SharedRead& sharedIn, CRanks& ranksIn, ModelPiece& partIn)
        : shared(sharedIn), ranks(ranksIn), part(partIn), n(static_cast<std::size_t>(ranks.Size())),
          me(static_cast<std::size_t>(ranks.Rank())), per(part.nodesPerElem), width(part.rowSize),
          nodeStarts(RowStarts(shared, 0)), elemStarts(RowStarts(shared, shared.chosenBlock)),
          homeFirst(nodeStarts[me]), homeRows(nodeStarts[me + 1] - homeFirst)
    {
    }

    // Piece r owns the elements from E r / n up to E (r + 1) / n: each rank
    // hands the elements it read to the pieces they belong to; the part it
    // keeps stays where it was read.
    void OwnElements()
    {
        const std::uint32_t elemNum = elemStarts[n];
        auto ownedFrom = [&](std::size_t r) {
            return static_cast<std::uint32_t>(std::uint64_t{elemNum} * r / n);
        };
        const std::uint32_t readFirst = elemStarts[me];
        const std::uint32_t readEnd = elemStarts[me + 1];
        auto readOf = [&](std::size_t r, std::uint32_t& from, std::uint32_t& to) {
            from = std::clamp(ownedFrom(r), readFirst, readEnd) - readFirst;
            to = std::clamp(ownedFrom(r + 1), readFirst, readEnd) - readFirst;
        };
        part.firstOwnElem = ownedFrom(me);
        std::uint32_t keepFrom = 0;
        std::uint32_t keepTo = 0;
        readOf(me, keepFrom, keepTo);
        const std::size_t kept = std::size_t{keepTo - keepFrom} * per;
        std::vector<std::vector<std::uint32_t>> toOwners(n);
        Local([&] {
            for (std::size_t q = 0; q < n; ++q) {
                if (q == me) continue;
                std::uint32_t from = 0;
                std::uint32_t to = 0;
                readOf(q, from, to);
                toOwners[q].assign(shared.elemNodes.begin() + std::ptrdiff_t{from} * per,
                                   shared.elemNodes.begin() + std::ptrdiff_t{to} * per);
            }
        });
        const auto keep = [&](std::vector<std::uint32_t>& elems, const std::vector<std::size_t>& at) {
            elems = std::move(shared.elemNodes);
            std::copy_n(elems.begin() + std::ptrdiff_t{keepFrom} * per, kept, elems.begin());
            ShiftInPlace(elems, kept, at[me], at.back());
        };
        std::vector<std::size_t> from;
        if (!ExchangeInto(ranks, toOwners, kept, keep, part.own, from, failed)) {
            throw std::bad_alloc();
        }
    }

    // Which ranks' own elements use each node this rank holds the row of.
    void NodeUsers()
    {
        std::vector<std::vector<std::uint32_t>> toHomes;
        Local([&] {
            used = SortedNodes(part.own);
            toHomes = ByHome(used, nodeStarts);
        });
        Swap(toHomes, asked, askedFrom);
        Local([&] {
            userStart.assign(std::size_t{homeRows} + 1, 0);
            for (std::uint32_t node : asked) ++userStart[node - homeFirst + 1];
            for (std::size_t v = 0; v < homeRows; ++v) userStart[v + 1] += userStart[v];
            users.resize(asked.size());
            std::vector<std::uint32_t> fill(userStart.begin(), userStart.end() - 1);
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t k = askedFrom[p]; k < askedFrom[p + 1]; ++k) {
                    users[fill[asked[k] - homeFirst]++] = static_cast<std::uint32_t>(p);
                }
            }
        });
    }

    // The ghost layer of the ranks that ask for one: every element of
    // another piece that uses a node its elements use. Each of them then
    // asks for the rows of the nodes of its ghosts that its own elements do
    // not use. Every rank takes part, whether it asks or not.
    void GhostLayer()
    {
        // node << 32 | another rank that uses it, in order
        std::vector<std::vector<std::uint64_t>> toUsers(n);
        Local([&] {
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t k = askedFrom[p]; k < askedFrom[p + 1]; ++k) {
                    const auto [begin, end] = UsersOf(asked[k]);
                    if (end - begin < 2) continue;
                    for (auto q = begin; q != end; ++q) {
                        if (*q != p) toUsers[p].push_back(std::uint64_t{asked[k]} << 32 | *q);
                    }
                }
            }
        });
        std::vector<std::uint64_t> others;
        std::vector<std::size_t> othersFrom;
        Swap(toUsers, others, othersFrom);
        Release(toUsers);

        std::vector<std::vector<std::uint32_t>> toGhosts(n);
        Local([&] { toGhosts = GhostsFor(others); });
        std::vector<std::uint32_t> ghosts;
        std::vector<std::size_t> ghostsFrom;
        Swap(toGhosts, ghosts, ghostsFrom);
        Release(toGhosts);

        std::vector<std::vector<std::uint32_t>> toHomes;
        Local([&] {
            const std::size_t count = ghosts.size() / (per + 1);
            part.ghostElems.resize(count);
            part.ghost.resize(count * per);
            for (std::size_t g = 0; g < count; ++g) {
                const auto record = ghosts.begin() + static_cast<std::ptrdiff_t>(g * (per + 1));
                part.ghostElems[g] = *record;
                std::copy_n(record + 1, per, part.ghost.begin() + static_cast<std::ptrdiff_t>(g * per));
            }
            std::vector<std::uint32_t> extra;
            const std::vector<std::uint32_t> ghostNodes = SortedNodes(part.ghost);
            std::set_difference(ghostNodes.begin(), ghostNodes.end(), used.begin(), used.end(),
                                std::back_inserter(extra));
            toHomes = ByHome(extra, nodeStarts);
        });
        std::vector<std::uint32_t> extra;
        std::vector<std::size_t> extraFrom;
        Swap(toHomes, extra, extraFrom);
        Local([&] {
            std::vector<std::uint32_t> merged;
            std::vector<std::size_t> mergedFrom(n + 1, 0);
            for (std::size_t p = 0; p < n; ++p) {
                std::merge(Part(asked, askedFrom, p), Part(asked, askedFrom, p + 1),
                           Part(extra, extraFrom, p), Part(extra, extraFrom, p + 1),
                           std::back_inserter(merged));
                mergedFrom[p + 1] = merged.size();
            }
            asked = std::move(merged);
            askedFrom = std::move(mergedFrom);
        });
    }

    // To every rank the rows it asked for, and to rank 0 the nodes no
    // element uses, each node marked where another piece owns it: the
    // lowest whose own elements use it. This rank's rows from its own go
    // in place where it read them: mostly the same rows, so that the node
    // values are never held twice.
    void NodeRows()
    {
        std::vector<std::vector<std::uint32_t>> idsTo(n);
        std::vector<std::vector<double>> valuesTo(n);
        Local([&] {
            std::vector<std::uint32_t> unused;
            for (std::uint32_t v = 0; v < homeRows; ++v) {
                if (userStart[v] == userStart[v + 1]) unused.push_back(homeFirst + v);
            }
            for (std::size_t p = 0; p < n; ++p) {
                std::vector<std::uint32_t>& ids = idsTo[p];
                std::merge(Part(asked, askedFrom, p), Part(asked, askedFrom, p + 1), unused.begin(),
                           p == 0 ? unused.end() : unused.begin(), std::back_inserter(ids));
                for (std::uint32_t& id : ids) {
                    const auto [begin, end] = UsersOf(id);
                    if ((begin == end ? 0 : *begin) != p) id |= kSharedBit;
                }
                if (p == me) continue;
                valuesTo[p].reserve(ids.size() * width);
                for (std::uint32_t id : ids) {
                    const auto row = HomeRow(shared.nodeValues, id);
                    valuesTo[p].insert(valuesTo[p].end(), row, row + width);
                }
            }
        });
        std::vector<std::uint32_t> ids;
        std::vector<std::size_t> idsFrom;
        Swap(idsTo, ids, idsFrom);
        const std::vector<std::uint32_t>& mine = failed ? ids : idsTo[me];
        const std::size_t kept = mine.size() * width;
        const auto keep = [&](std::vector<double>& values, const std::vector<std::size_t>& at) {
            values = std::move(shared.nodeValues);
            for (std::size_t k = 0; k < mine.size(); ++k) {
                // row k lies at or behind k: the rows move towards the front
                std::copy_n(HomeRow(values, mine[k]), width,
                            values.begin() + static_cast<std::ptrdiff_t>(k * width));
            }
            ShiftInPlace(values, kept, at[me], at.back());
        };
        std::vector<std::size_t> valuesFrom;
        if (!ExchangeInto(ranks, valuesTo, kept, keep, part.values, valuesFrom, failed)) {
            throw std::bad_alloc();
        }
        part.nodeIds.resize(ids.size());
        part.nodeShared.resize(ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k) {
            part.nodeIds[k] = ids[k] & ~kSharedBit;
            part.nodeShared[k] = (ids[k] & kSharedBit) != 0 ? 1 : 0;
        }
        part.nodeMap.SetKept(part.nodeIds);
    }

private:
    // A node number as handed over with a kept row: the high bit set where
    // another piece owns the node.
    static constexpr std::uint32_t kSharedBit = 0x80000000u;

    template <class Step>
    void Local(Step&& step)
    {
        if (failed) return;
        try {
            step();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }

    template <class T>
    void Swap(const std::vector<std::vector<T>>& toEach, std::vector<T>& received,
              std::vector<std::size_t>& offsets)
    {
        if (!Exchange(ranks, toEach, received, offsets, failed)) throw std::bad_alloc();
    }

    // Part p of values that come in parts at offsets.
    template <class T>
    static typename std::vector<T>::const_iterator Part(const std::vector<T>& values,
                                                        const std::vector<std::size_t>& offsets,
                                                        std::size_t p)
    {
        return values.begin() + static_cast<std::ptrdiff_t>(offsets[p]);
    }

    // The first count values of values moved to at, within size values.
    template <class T>
    static void ShiftInPlace(std::vector<T>& values, std::size_t count, std::size_t at,
                             std::size_t size)
    {
        values.resize(size);
        const auto begin = values.begin();
        std::copy_backward(begin, begin + static_cast<std::ptrdiff_t>(count),
                           begin + static_cast<std::ptrdiff_t>(at + count));
    }

    // The row of node (its shared bit aside) among the rows this rank read.
    template <class Values>
    typename Values::iterator HomeRow(Values& values, std::uint32_t node) const
    {
        return values.begin() +
               static_cast<std::ptrdiff_t>(std::size_t{(node & ~kSharedBit) - homeFirst} * width);
    }

    // The users of a node this rank holds the row of, in rank order.
    std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator>
    UsersOf(std::uint32_t node) const
    {
        const std::size_t v = (node & ~kSharedBit) - homeFirst;
        return {users.begin() + userStart[v], users.begin() + userStart[v + 1]};
    }

    // For each rank, the own elements (their number, then their nodes) that
    // use a node it uses too, from the pairs of a node this rank's elements
    // use and another rank that uses it, which come in order. On every
    // core: the elements each slice sends each rank counted first, then
    // written where the counts put them, so that they keep their order.
    std::vector<std::vector<std::uint32_t>> GhostsFor(const std::vector<std::uint64_t>& others) const
    {
        const std::uint32_t low = used.empty() ? 0 : used.front();
        std::vector<std::uint64_t> sharedNodes(
            used.empty() ? 0 : (std::size_t{used.back() - low} >> 6) + 1);
        for (std::uint64_t entry : others) {
            const auto node = static_cast<std::uint32_t>(entry >> 32) - low;
            sharedNodes[node >> 6] |= std::uint64_t{1} << (node & 63);
        }
        // The ranks other than this one that use a node of element e, each
        // once, into ranksOf (room for per * n of them).
        auto ranksOfElem = [&](std::uint32_t e, std::uint32_t* ranksOf) {
            std::size_t count = 0;
            const std::uint32_t* nodes = part.own.data() + std::size_t{e} * per;
            for (std::uint32_t k = 0; k < per; ++k) {
                const std::uint32_t bit = nodes[k] - low;
                if (((sharedNodes[bit >> 6] >> (bit & 63)) & 1) == 0) continue;
                const std::uint64_t node = nodes[k];
                for (auto at = std::lower_bound(others.begin(), others.end(), node << 32);
                     at != others.end() && *at >> 32 == node; ++at) {
                    ranksOf[count++] = static_cast<std::uint32_t>(*at);
                }
            }
            std::sort(ranksOf, ranksOf + count);
            return static_cast<std::size_t>(std::unique(ranksOf, ranksOf + count) - ranksOf);
        };
        constexpr std::size_t kMinElems = std::size_t{1} << 14;
        const std::uint32_t elems = part.OwnElemNum();
        const int count = field::SliceCount(elems, kMinElems);
        const std::size_t record = per + 1;
        // per slice: a scratch list of ranks, then how many records for each rank
        std::vector<std::vector<std::uint32_t>> scratch(static_cast<std::size_t>(count),
                                                        std::vector<std::uint32_t>(per * n));
        std::vector<std::vector<std::size_t>> sent(static_cast<std::size_t>(count),
                                                   std::vector<std::size_t>(n + 1, 0));
        auto eachElem = [&](int s, auto&& take) {
            std::uint32_t* ranksOf = scratch[static_cast<std::size_t>(s)].data();
            for (std::size_t e = field::SliceBegin(elems, count, s);
                 e < field::SliceBegin(elems, count, s + 1); ++e) {
                const std::size_t found = ranksOfElem(static_cast<std::uint32_t>(e), ranksOf);
                for (std::size_t k = 0; k < found; ++k) {
                    if (shared.ranks[ranksOf[k]].ghosts) take(static_cast<std::uint32_t>(e), ranksOf[k]);
                }
            }
        };
        field::ForEachSlice(count, [&](int s) {
            eachElem(s, [&](std::uint32_t, std::uint32_t q) { ++sent[static_cast<std::size_t>(s)][q]; });
        });
        std::vector<std::vector<std::uint32_t>> toGhosts(n);
        for (std::size_t q = 0; q < n; ++q) {
            std::size_t total = 0;
            for (auto& counts : sent) {
                const std::size_t records = counts[q];
                counts[q] = total;  // where the slice's records for q begin
                total += records;
            }
            toGhosts[q].resize(total * record);
        }
        field::ForEachSlice(count, [&](int s) {
            std::vector<std::size_t>& at = sent[static_cast<std::size_t>(s)];
            eachElem(s, [&](std::uint32_t e, std::uint32_t q) {
                std::uint32_t* out = toGhosts[q].data() + at[q]++ * record;
                out[0] = part.firstOwnElem + e;
                std::copy_n(part.own.data() + std::size_t{e} * per, per, out + 1);
            });
        });
        return toGhosts;
    }

    SharedRead& shared;
    CRanks& ranks;
    ModelPiece& part;
    const std::size_t n;
    const std::size_t me;
    const std::uint32_t per;
    const std::uint32_t width;
    const std::vector<std::uint32_t> nodeStarts;
    const std::vector<std::uint32_t> elemStarts;
    const std::uint32_t homeFirst;
    const std::uint32_t homeRows;
    bool failed = false;

    std::vector<std::uint32_t> used;        // the nodes this piece's own elements use
    std::vector<std::uint32_t> asked;       // from each rank, the nodes of this one's rows it uses
    std::vector<std::size_t> askedFrom;     // where each rank's begin
    std::vector<std::uint32_t> userStart;   // per node of this rank's rows: its users
    std::vector<std::uint32_t> users;       // in rank order
};

}  // namespace

void CNodeMap::SetAll(std::uint32_t nodeNum)
{
    all = true;
    count = nodeNum;
    first = 0;
    bits.clear();
    before.clear();
}

void CNodeMap::SetKept(const std::vector<std::uint32_t>& ids)
{
    all = false;
    count = static_cast<std::uint32_t>(ids.size());
    first = ids.empty() ? 0 : ids.front();
    bits.assign(ids.empty() ? 0 : (std::size_t{ids.back() - first} >> 6) + 1, 0);
    for (std::uint32_t id : ids) bits[(id - first) >> 6] |= std::uint64_t{1} << ((id - first) & 63);
    before.assign(bits.size(), 0);
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < bits.size(); ++w) {
        before[w] = sum;
        sum += static_cast<std::uint32_t>(std::popcount(bits[w]));
    }
}

bool CNodeMap::Holds(std::uint32_t node) const
{
    if (all) return node < count;
    if (node < first || std::size_t{node - first} / 64 >= bits.size()) return false;
    return (bits[(node - first) / 64] >> ((node - first) % 64)) & 1;
}

std::uint32_t CNodeMap::Row(std::uint32_t node) const
{
    if (all) return node;
    const std::uint32_t at = node - first;
    const std::uint64_t below = (std::uint64_t{1} << (at % 64)) - 1;
    return before[at / 64] + static_cast<std::uint32_t>(std::popcount(bits[at / 64] & below));
}

const NodeVar* ModelPiece::FindVar(std::int32_t id) const
{
    for (const PieceVar& v : vars) {
        if (v.id == id) return &v.var;
    }
    return nullptr;
}

ModelInfo ReadModelInfo(const std::string& path)
{
    const CModelFile file(path);
    ModelLayout layout = ReadModelLayout(file, true);
    // Rows not numbered as their ends were taken to be can make a head
    // seem bad that is not: read over them, then.
    if (layout.failed && layout.Guessed()) layout = ReadModelLayout(file, false);
    field::WriteRaw(layout.output);
    if (layout.failed) field::FatalModelError("");

    ModelInfo info;
    info.view = layout.view;
    if (!layout.blocks.empty()) info.nodeNum = layout.blocks[0].rows;
    for (std::int32_t id : layout.nodes->GetVarIds()) {
        const NodeVar* var = layout.nodes->FindVar(static_cast<std::uint32_t>(id));
        info.vars.push_back({id, var->name, var->compNum});
    }
    for (std::int32_t id : layout.registry->Ids()) {
        const RowBlock* block = layout.BlockOf(id);
        info.arrays.push_back({id, block->type, block->rows});
    }
    return info;
}

ModelPiece ReadModelPiece(const std::string& path, const PieceRequest& request, CRanks& ranks)
{
    SharedRead shared = ReadShares(path, request, ranks, true);
    CheckTheRanksAgree(shared);
    if (!Confirmed(shared)) {
        // The rows are not numbered as their ends were taken to be: read
        // over them to find their ends, and read the shares again.
        shared = SharedRead{};
        shared = ReadShares(path, request, ranks, false);
        CheckTheRanksAgree(shared);
    }

    // Every rank has what every rank found: they refuse alike, in the
    // viewer's order.
    RefuseBadRows(shared);
    const ModelLayout& layout = shared.layout;
    field::WriteRaw(layout.output);
    if (layout.failed) field::FatalModelError("");
    CheckArrayExists(*layout.registry, layout.view, request.elemAryId);
    const std::uint32_t nodeNum = layout.blocks[0].rows;
    RefuseNodesBeyond(shared, nodeNum);
    CheckVariableExists(*layout.nodes, layout.view.posVarId, "position", layout.view.posVarIdLine);
    CheckVariableExists(*layout.nodes, layout.view.dispVarId, "displacement",
                        layout.view.dispVarIdLine);
    CheckViewVariables(*layout.nodes, layout.view);

    ModelPiece part;
    part.piece = static_cast<std::uint32_t>(ranks.Rank());
    part.pieces = static_cast<std::uint32_t>(ranks.Size());
    part.view = layout.view;
    part.elemAryId = shared.chosenId;
    part.view.elemAryId = shared.chosenId;
    part.type = shared.chosen->type;
    part.nodesPerElem = shared.chosen->fields;
    part.totalNodeNum = nodeNum;
    part.totalElemNum = shared.chosen->rows;
    for (std::int32_t id : layout.nodes->GetVarIds()) {
        part.vars.push_back({id, *layout.nodes->FindVar(static_cast<std::uint32_t>(id))});
    }
    part.rowSize = static_cast<std::uint32_t>(layout.nodes->GetRowSize());
    if (ranks.Size() == 1) {
        part.values = std::move(shared.nodeValues);
        part.own = std::move(shared.elemNodes);
        part.nodeMap.SetAll(nodeNum);
        return part;
    }
    CPieceSharing sharing(shared, ranks, part);
    sharing.OwnElements();
    sharing.NodeUsers();
    // Processes may ask for ghosts differently (filters of their own): the
    // layer is made when any does, with every rank.
    if (std::any_of(shared.ranks.begin(), shared.ranks.end(),
                    [](const RankRead& rank) { return rank.ghosts; })) {
        sharing.GhostLayer();
    }
    sharing.NodeRows();
    // The tables of the sharing are gone: their memory goes back before the
    // caller copies the piece into its own arrays. (Under AddressSanitizer
    // the heap is the sanitizer's, and glibc's trim meets arenas it never
    // set up on this thread.)
#if !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
    return part;
}

}  // namespace piece
