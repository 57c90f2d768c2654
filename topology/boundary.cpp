#include "topology/boundary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/parallel.h"
#include "topology/checks.h"
#include "topology/neighbors.h"
#include "topology/parallel_walks.h"

namespace field::topology {

namespace {

// Below this many elements a slice costs more in hand-over than it saves.
constexpr std::size_t kMinElemsPerSlice = std::size_t{1} << 14;

// The type of the faces of each type; POINT and LINE have none to offer.
bool BoundaryTypeOf(ElemType type, ElemType& faceType)
{
    switch (type) {
    case ElemType::TRI:
    case ElemType::QUAD: faceType = ElemType::LINE; return true;
    case ElemType::TET: faceType = ElemType::TRI; return true;
    case ElemType::HEX: faceType = ElemType::QUAD; return true;
    default: return false;
    }
}

}  // namespace

namespace {

// The faces of the table's elements for which open(element, across) holds,
// across the element on the other side or -1: element order, then face
// order, each row in faceNodes order, which keeps the outward orientation
// of the element's face. Every face of a type has faceStride nodes, so each
// row is filled completely. openNum: how many faces are open where the
// caller knows it, for the walk on one thread, which then need not count.
constexpr std::size_t kUncounted = ~std::size_t{0};

template <typename Open>
std::vector<std::uint32_t> OpenFaces(const ElemTable& table, const std::int32_t* neighbors,
                                     std::size_t openNum, Open&& open)
{
    const ElemTopology& topo = TopologyOf(table.type);
    const auto faceCount = static_cast<std::uint32_t>(topo.faceCount);
    const auto stride = static_cast<std::uint32_t>(topo.faceStride);
    auto faces = [&](std::size_t begin, std::size_t end, auto&& emit) {
        const std::int32_t* across = neighbors + begin * faceCount;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t* row = table.conn + i * table.perElem;
            for (std::uint32_t j = 0; j < faceCount; ++j) {
                if (!open(i, *across++)) continue;
                const std::int32_t* local = topo.faceNodes + j * stride;
                for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) emit(row[local[m]]);
            }
        }
    };
    if (SliceCount(table.elemNum, kMinElemsPerSlice) > 1) {
        // the same walk, slice by slice on every core
        return CollectInSlices<std::uint32_t>(table.elemNum, kMinElemsPerSlice, faces);
    }
    std::size_t count = openNum * stride;
    if (openNum == kUncounted) {
        count = 0;
        faces(0, table.elemNum, [&count](std::uint32_t) { ++count; });
    }
    std::vector<std::uint32_t> rows(count);
    std::uint32_t* out = rows.data();
    faces(0, table.elemNum, [&out](std::uint32_t node) { *out++ = node; });
    return rows;
}

}  // namespace

OwnedElemTable Boundary(const ElemTable& table)
{
    OwnedElemTable boundary;
    // The empty name matches no type.
    if (!BoundaryTypeOf(table.type, boundary.type)) UnknownElemType("");
    RequireTypeShape(table);
    const std::vector<std::int32_t> neighbors = FaceNeighbors(table);
    const auto openNum =
        static_cast<std::size_t>(std::count(neighbors.begin(), neighbors.end(), -1));
    boundary.conn = OpenFaces(table, neighbors.data(), openNum,
                              [](std::size_t, std::int32_t across) { return across == -1; });
    boundary.perElem = static_cast<std::uint32_t>(TopologyOf(table.type).faceStride);
    return boundary;
}

OwnedElemTable BoundaryOfKept(const ElemTable& table, const std::vector<std::int32_t>& neighbors,
                              const std::vector<std::uint8_t>& kept)
{
    OwnedElemTable boundary;
    if (!BoundaryTypeOf(table.type, boundary.type)) UnknownElemType("");
    RequireTypeShape(table);
    const auto faceCount = static_cast<std::size_t>(TopologyOf(table.type).faceCount);
    if (kept.size() < table.elemNum || neighbors.size() < table.elemNum * faceCount) {
        WriteError("The kept marks or the neighbour table hold fewer entries than the " +
                   std::to_string(table.elemNum) + " elements need");
        return boundary;
    }
    const std::size_t elemNum = table.elemNum;
    boundary.conn =
        OpenFaces(table, neighbors.data(), kUncounted, [&](std::size_t i, std::int32_t across) {
            if (!kept[i]) return false;
            return across < 0 || static_cast<std::size_t>(across) >= elemNum ||
                   !kept[static_cast<std::size_t>(across)];
        });
    boundary.perElem = static_cast<std::uint32_t>(TopologyOf(table.type).faceStride);
    return boundary;
}

}  // namespace field::topology
