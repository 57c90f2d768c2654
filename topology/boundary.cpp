#include "topology/boundary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

OwnedElemTable Boundary(const ElemTable& table)
{
    OwnedElemTable boundary;
    // The empty name matches no type.
    if (!BoundaryTypeOf(table.type, boundary.type)) UnknownElemType("");
    RequireTypeShape(table);

    const ElemTopology& topo = TopologyOf(table.type);
    const std::uint32_t faceCount = static_cast<std::uint32_t>(topo.faceCount);
    const std::uint32_t stride = static_cast<std::uint32_t>(topo.faceStride);
    std::vector<std::int32_t> neighbors = FaceNeighbors(table);

    // Element order, then face order; each row in faceNodes order, which
    // keeps the outward orientation of the element's face. Every face of a
    // type has faceStride nodes, so each row is filled completely.
    auto faces = [&](std::size_t begin, std::size_t end, auto&& emit) {
        const std::int32_t* across = neighbors.data() + begin * faceCount;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t* row = table.conn + i * table.perElem;
            for (std::uint32_t j = 0; j < faceCount; ++j) {
                if (*across++ != -1) continue;
                const std::int32_t* local = topo.faceNodes + j * stride;
                for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) emit(row[local[m]]);
            }
        }
    };
    if (SliceCount(table.elemNum, kMinElemsPerSlice) > 1) {
        // the same walk, slice by slice on every core
        boundary.conn = CollectInSlices<std::uint32_t>(table.elemNum, kMinElemsPerSlice, faces);
    } else {
        const auto boundaryNum =
            static_cast<std::size_t>(std::count(neighbors.begin(), neighbors.end(), -1));
        boundary.conn.resize(boundaryNum * stride);
        std::uint32_t* out = boundary.conn.data();
        faces(0, table.elemNum, [&out](std::uint32_t node) { *out++ = node; });
    }
    boundary.perElem = stride;
    return boundary;
}

}  // namespace field::topology
