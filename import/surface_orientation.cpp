#include "import/surface_orientation.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// One side of one element: its nodes sorted, the element, and whether the
// element walks it from the smaller node to the larger.
struct Side {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t elem;
    bool upward;
};

// Two elements joined by a side; flip is true when they walk it the same
// way, so that one of them must be turned for them to agree.
struct Link {
    std::uint32_t other;
    bool flip;
};

}  // namespace

SurfaceOrientation OrientSurface(std::vector<std::uint32_t>& elems, int nodesPerElem)
{
    SurfaceOrientation report;
    const auto stride = static_cast<std::size_t>(nodesPerElem);
    const std::size_t elemNum = stride == 0 ? 0 : elems.size() / stride;
    report.elements = elemNum;
    if (elemNum < 2) return report;
    auto nodesOf = [&](std::size_t e) -> std::pair<std::uint32_t*, int> {
        return {elems.data() + stride * e, nodesPerElem};
    };

    std::vector<Side> sides;
    sides.reserve(elemNum * stride);
    for (std::size_t e = 0; e < elemNum; ++e) {
        const auto [nodes, count] = nodesOf(e);
        for (int k = 0; k < count; ++k) {
            const std::uint32_t a = nodes[k];
            const std::uint32_t b = nodes[(k + 1) % count];
            if (a == b) continue;  // a collapsed side joins nothing
            sides.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(e), a < b});
        }
    }
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
        return x.low != y.low     ? x.low < y.low
               : x.high != y.high ? x.high < y.high
                                  : x.elem < y.elem;
    });

    // The links of each element, as compressed rows: counted, then filled.
    std::vector<std::uint32_t> linkStart(elemNum + 1, 0);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // sides of a two-element run
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i + 1;
        while (j < sides.size() && sides[j].low == sides[i].low && sides[j].high == sides[i].high)
            ++j;
        if (j - i > 2) {
            ++report.nonManifoldSides;
        } else if (j - i == 2 && sides[i].elem != sides[i + 1].elem) {
            pairs.emplace_back(i, i + 1);
            ++linkStart[sides[i].elem + 1];
            ++linkStart[sides[i + 1].elem + 1];
        }
        i = j;
    }
    for (std::size_t e = 0; e < elemNum; ++e) linkStart[e + 1] += linkStart[e];
    std::vector<Link> links(linkStart[elemNum]);
    {
        std::vector<std::uint32_t> cursor(linkStart.begin(), linkStart.end() - 1);
        for (const auto& [x, y] : pairs) {
            const Side& a = sides[x];
            const Side& b = sides[y];
            const bool flip = a.upward == b.upward;
            links[cursor[a.elem]++] = {b.elem, flip};
            links[cursor[b.elem]++] = {a.elem, flip};
        }
    }
    sides = {};
    pairs = {};

    // Each patch in turn: every element gets a parity (turned relative to
    // the patch's first element or not) by a breadth-first walk.
    constexpr std::uint8_t kUnseen = 2;
    std::vector<std::uint8_t> parity(elemNum, kUnseen);
    std::vector<std::uint32_t> patch;
    for (std::size_t start = 0; start < elemNum; ++start) {
        if (parity[start] != kUnseen) continue;
        patch.clear();
        patch.push_back(static_cast<std::uint32_t>(start));
        parity[start] = 0;
        bool orientable = true;
        std::size_t turned = 0;
        for (std::size_t next = 0; next < patch.size(); ++next) {
            const std::uint32_t e = patch[next];
            for (std::uint32_t l = linkStart[e]; l < linkStart[e + 1]; ++l) {
                const std::uint8_t want = parity[e] ^ (links[l].flip ? 1 : 0);
                std::uint8_t& seen = parity[links[l].other];
                if (seen == kUnseen) {
                    seen = want;
                    turned += want;
                    patch.push_back(links[l].other);
                } else if (seen != want) {
                    orientable = false;
                }
            }
        }
        if (!orientable) {
            ++report.nonOrientablePatches;
            report.nonOrientableElements += patch.size();
            continue;
        }
        // Keep what most of the patch has: turn the smaller part.
        const std::uint8_t turn = 2 * turned > patch.size() ? 0 : 1;
        for (std::uint32_t e : patch) {
            if (parity[e] != turn) continue;
            const auto [nodes, count] = nodesOf(e);
            std::reverse(nodes + 1, nodes + count);
            ++report.flipped;
        }
    }
    return report;
}
