#include "scene/clip.h"

#include <algorithm>
#include <cmath>

#include "base/huge_pages.h"
#include "base/parallel.h"
#include "draw/node_coords.h"
#include "topology/boundary.h"
#include "topology/neighbors.h"
#include "topology/parallel_walks.h"

namespace {

// Below this many nodes or elements a slice costs more in hand-over than it saves.
constexpr std::size_t kMinPerSlice = std::size_t{1} << 15;

}  // namespace

std::vector<double> NodeDistances(const field::CNodeAry& nodes, std::uint32_t posVarId,
                                  const Plane& plane)
{
    const CNodeCoords rest(nodes, posVarId, nullptr);
    std::vector<double> distance(rest.NodeNum());
    field::ForEachRange(distance.size(), kMinPerSlice,
                        [&](std::size_t begin, std::size_t end, int) {
                            std::array<double, 3> p{0.0, 0.0, 0.0};
                            for (std::size_t i = begin; i < end; ++i) {
                                rest.Write(static_cast<std::uint32_t>(i), p.data());
                                distance[i] = plane.Distance(p);
                            }
                        });
    return distance;
}

std::vector<std::uint32_t> KeptElements(const field::CElemAry& elems,
                                        const std::vector<double>& distance, KeptSide keep)
{
    const std::uint32_t perElem = elems.GetNodesPerElem();
    const bool negative = keep == KeptSide::Negative;
    auto walk = [&](std::size_t begin, std::size_t end, auto&& emit) {
        std::vector<std::uint32_t> nodes(perElem);
        for (std::size_t i = begin; i < end; ++i) {
            std::uint32_t count = 0;
            elems.GetElemNodes(static_cast<std::uint32_t>(i), count, nodes.data());
            double sum = 0.0;
            bool within = count > 0;
            for (std::uint32_t k = 0; k < count; ++k) {
                within = within && nodes[k] < distance.size();
                if (within) sum += distance[nodes[k]];
            }
            if (!within) continue;
            const double centroid = sum / count;
            if (!std::isfinite(centroid)) continue;
            if (negative ? centroid <= 0.0 : centroid > 0.0) emit(static_cast<std::uint32_t>(i));
        }
    };
    return field::topology::CollectInSlices<std::uint32_t>(elems.GetElemNum(), kMinPerSlice, walk);
}

std::unique_ptr<field::CElemAry_UNS> KeptArray(const field::CElemAry& elems,
                                               const std::vector<std::uint32_t>& kept)
{
    field::topology::OwnedElemTable table;
    table.type = elems.GetElemType();
    table.perElem = elems.GetNodesPerElem();
    const std::uint32_t perElem = table.perElem;
    // written whole below: no clearing first, the pages advised huge
    field::ResizeInHugePages(table.conn, kept.size() * perElem);
    field::ForEachRange(kept.size(), kMinPerSlice, [&](std::size_t begin, std::size_t end, int) {
        for (std::size_t k = begin; k < end; ++k) {
            std::uint32_t count = 0;
            elems.GetElemNodes(kept[k], count, table.conn.data() + k * perElem);
        }
    });
    return std::make_unique<field::CElemAry_UNS>(std::move(table));
}

CClipper::CClipper(const field::CElemAry& elemsIn) : elems(elemsIn)
{
    const ElemType type = elems.GetElemType();
    if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(&elems)) {
        table = uns->Table();
    } else {
        const std::uint32_t perElem = elems.GetNodesPerElem();
        copied.resize(std::size_t{elems.GetElemNum()} * perElem);
        for (std::uint32_t i = 0; i < elems.GetElemNum(); ++i) {
            std::uint32_t count = 0;
            elems.GetElemNodes(i, count, copied.data() + std::size_t{i} * perElem);
        }
        table = field::topology::ElemTableOf(type, perElem, elems.GetElemNum(), copied.data());
    }
    if (type == ElemType::TET || type == ElemType::HEX) {
        neighbors = field::topology::FaceNeighbors(table);
    }
}

void CClipper::Cut(const std::vector<double>& distance, KeptSide keep)
{
    kept = KeptElements(elems, distance, keep);
    marks.assign(elems.GetElemNum(), 0);
    for (const std::uint32_t e : kept) marks[e] = 1;
    outer = {};
    const ElemType type = elems.GetElemType();
    if (type == ElemType::TET || type == ElemType::HEX) {
        outer = field::topology::BoundaryOfKept(table, neighbors, marks);
    } else if (type == ElemType::TRI || type == ElemType::QUAD) {
        // the kept elements' first three or four nodes
        outer.type = type;
        outer.perElem = type == ElemType::TRI ? 3 : 4;
        outer.conn.reserve(kept.size() * outer.perElem);
        for (const std::uint32_t e : kept) {
            const std::uint32_t* row = table.conn + std::size_t{e} * table.perElem;
            outer.conn.insert(outer.conn.end(), row, row + std::min(outer.perElem, table.perElem));
        }
        if (table.perElem < outer.perElem) outer.conn.clear();
    }
}

std::vector<NodePair> ClosedSurfaceSides(const field::topology::OwnedElemTable& faces)
{
    std::vector<NodePair> sides;
    const std::uint32_t perFace = faces.perElem;
    if (perFace < 2) return sides;
    sides.reserve(faces.conn.size() / 2);
    const std::size_t faceNum = faces.conn.size() / perFace;
    for (std::size_t f = 0; f < faceNum; ++f) {
        const std::uint32_t* face = faces.conn.data() + f * perFace;
        for (std::uint32_t m = 0; m < perFace; ++m) {
            const std::uint32_t a = face[m];
            const std::uint32_t b = face[(m + 1) % perFace];
            if (a < b) sides.push_back({a, b});
        }
    }
    return sides;
}
