#include "topology/face_sides.h"

#include <algorithm>
#include <cassert>

#include "topology/compressed_rows.h"

namespace field::topology {

namespace {

// One face's walk along a side, its nodes in ascending order.
struct SideWalk {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t face;
    bool forward;
};

// The walks in the order of their sides (first, then second node) and,
// within a side, of their faces. Node numbers up to about the number of
// walks are sorted into rows of their first node and each row by its
// second, in linear time; sparser ones, which would make the rows longer
// than the faces, are sorted outright.
void SortBySide(std::vector<SideWalk>& walks, std::uint32_t nodeNum)
{
    if (std::size_t{nodeNum} > 2 * walks.size() + 1) {
        std::sort(walks.begin(), walks.end(), [](const SideWalk& x, const SideWalk& y) {
            if (x.first != y.first) return x.first < y.first;
            if (x.second != y.second) return x.second < y.second;
            return x.face < y.face;
        });
        return;
    }
    std::vector<std::uint32_t> keys(walks.size());
    for (std::size_t p = 0; p < walks.size(); ++p) keys[p] = walks[p].first;
    std::vector<std::uint32_t> start(std::size_t{nodeNum} + 1);
    std::vector<SideWalk> rows;
    BuildCompressedRows(nodeNum, start, rows, keys.data(), keys.size(),
                        [&walks](std::size_t p) { return walks[p]; });
    for (std::uint32_t v = 0; v < nodeNum; ++v) {
        std::sort(rows.begin() + start[v], rows.begin() + start[v + 1],
                  [](const SideWalk& x, const SideWalk& y) {
                      return x.second != y.second ? x.second < y.second : x.face < y.face;
                  });
    }
    walks = std::move(rows);
}

}  // namespace

FaceSides MakeFaceSides(const ElemTable& faces)
{
    const std::uint32_t perFace = faces.perElem;
    const std::uint32_t faceNum = faces.elemNum;
    const std::uint32_t* conn = faces.conn;
    FaceSides result;
    result.faceStart.assign(1, 0);
    if (perFace < 2 || faceNum == 0) return result;

    // every side of every face
    std::vector<SideWalk> walks;
    walks.reserve(std::size_t{faceNum} * perFace);
    for (std::uint32_t f = 0; f < faceNum; ++f) {
        const std::uint32_t* face = conn + std::size_t{f} * perFace;
        for (std::uint32_t k = 0; k < perFace; ++k) {
            const std::uint32_t a = face[k];
            const std::uint32_t b = face[(k + 1) % perFace];
            if (a == b) continue;
            assert(a < faces.nodeNum && b < faces.nodeNum);
            walks.push_back({std::min(a, b), std::max(a, b), f, a < b});
        }
    }
    SortBySide(walks, faces.nodeNum);

    // the runs of one side
    std::size_t sideNum = 0;
    for (std::size_t p = 0; p < walks.size(); ++p) {
        if (p == 0 || walks[p].first != walks[p - 1].first ||
            walks[p].second != walks[p - 1].second) {
            ++sideNum;
        }
    }
    result.sides.reserve(sideNum);
    result.faceStart.reserve(sideNum + 1);
    result.faces.reserve(walks.size());
    for (std::size_t p = 0; p < walks.size(); ++p) {
        const SideWalk& w = walks[p];
        if (p == 0 || w.first != walks[p - 1].first || w.second != walks[p - 1].second) {
            if (!result.sides.empty()) {
                result.faceStart.push_back(static_cast<std::uint32_t>(result.faces.size()));
            }
            result.sides.push_back({w.first, w.second});
        }
        result.faces.push_back({w.face, w.forward});
    }
    if (!result.sides.empty()) {
        result.faceStart.push_back(static_cast<std::uint32_t>(result.faces.size()));
    }
    return result;
}

}  // namespace field::topology
