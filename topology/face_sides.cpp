#include "topology/face_sides.h"

#include <algorithm>
#include <cassert>

#include "topology/compressed_rows.h"

namespace field::topology {

namespace {

// One face's walk along a side, filed under the side's smaller node.
struct SideWalk {
    std::uint32_t second;
    std::uint32_t face;
    bool forward;
};

}  // namespace

FaceSides MakeFaceSides(const ElemTable& faces)
{
    const std::uint32_t perFace = faces.perElem;
    const std::uint32_t faceNum = faces.elemNum;
    const std::uint32_t* conn = faces.conn;
    const std::uint32_t nodeNum = faces.nodeNum;
    FaceSides result;
    result.faceStart.assign(1, 0);
    if (perFace < 2 || faceNum == 0) return result;

    // every side of every face, keyed by its smaller node
    const std::size_t cornerNum = std::size_t{faceNum} * perFace;
    std::vector<std::uint32_t> keys;
    std::vector<SideWalk> walks;
    keys.reserve(cornerNum);
    walks.reserve(cornerNum);
    for (std::uint32_t f = 0; f < faceNum; ++f) {
        const std::uint32_t* face = conn + std::size_t{f} * perFace;
        for (std::uint32_t k = 0; k < perFace; ++k) {
            const std::uint32_t a = face[k];
            const std::uint32_t b = face[(k + 1) % perFace];
            if (a == b) continue;
            assert(a < nodeNum && b < nodeNum);
            keys.push_back(std::min(a, b));
            walks.push_back({std::max(a, b), f, a < b});
        }
    }
    std::vector<std::uint32_t> start(std::size_t{nodeNum} + 1);
    std::vector<SideWalk> rows;
    BuildCompressedRows(nodeNum, start, rows, keys.data(), keys.size(),
                        [&walks](std::size_t p) { return walks[p]; });
    keys = {};
    walks = {};

    // each row by its second node (faces ascending already), then the runs
    // of one second node are the sides
    std::size_t sideNum = 0;
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        SideWalk* begin = rows.data() + start[v];
        SideWalk* end = rows.data() + start[v + 1];
        std::stable_sort(begin, end,
                         [](const SideWalk& x, const SideWalk& y) { return x.second < y.second; });
        for (const SideWalk* w = begin; w != end; ++w) {
            if (w == begin || w->second != (w - 1)->second) ++sideNum;
        }
    }
    result.sides.reserve(sideNum);
    result.faceStart.reserve(sideNum + 1);
    result.faces.reserve(rows.size());
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        for (std::uint32_t p = start[v]; p < start[v + 1]; ++p) {
            const SideWalk& w = rows[p];
            if (p == start[v] || w.second != rows[p - 1].second) {
                if (!result.sides.empty()) {
                    result.faceStart.push_back(static_cast<std::uint32_t>(result.faces.size()));
                }
                result.sides.push_back({v, w.second});
            }
            result.faces.push_back({w.face, w.forward});
        }
    }
    if (!result.sides.empty()) {
        result.faceStart.push_back(static_cast<std::uint32_t>(result.faces.size()));
    }
    return result;
}

}  // namespace field::topology
