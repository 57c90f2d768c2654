// Boundary extraction: a new element array of the faces no other element shares.
#include <algorithm>
#include <cstddef>

#include "base/huge_pages.h"
#include "base/parallel.h"
#include "model/elem_ary_uns.h"
#include "topology/checks.h"
#include "topology/parallel_walks.h"

namespace field {

namespace {

// Below this many elements a slice costs more in hand-over than it saves.
constexpr std::size_t kMinElemsPerSlice = std::size_t{1} << 14;

// The type of the faces of each type; POINT and LINE have none to offer.
const char* BoundaryTypeName(ElemType type)
{
    switch (type) {
    case ElemType::TRI:
    case ElemType::QUAD: return "LINE";
    case ElemType::TET: return "TRI";
    case ElemType::HEX: return "QUAD";
    default: return "";
    }
}

}  // namespace

std::unique_ptr<CElemAry> CElemAry_UNS::MakeBoundary() const
{
    const ElemTopology& topo = TopologyOf(elemType);
    const std::string typeName = BoundaryTypeName(elemType);
    auto boundary = std::make_unique<CElemAry_UNS>();
    if (typeName.empty()) {
        // The empty name matches no type: SetElems reports it and ends the run.
        boundary->SetElems(typeName, 0, static_cast<std::uint32_t>(topo.faceStride), nullptr);
        return boundary;
    }
    topology::RequireTypeShape(*this);

    const std::uint32_t faceCount = static_cast<std::uint32_t>(topo.faceCount);
    const std::uint32_t stride = static_cast<std::uint32_t>(topo.faceStride);
    std::vector<std::int32_t> neighbors;
    ResizeInHugePages(neighbors, std::size_t{elemNum} * faceCount);
    MakeNeighbors(neighbors);

    // Element order, then face order; each row in faceNodes order, which
    // keeps the outward orientation of the element's face. Every face of a
    // type has faceStride nodes, so each row is filled completely.
    auto faces = [&](std::size_t begin, std::size_t end, auto&& emit) {
        const std::int32_t* across = neighbors.data() + begin * faceCount;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t* row = connectivity.data() + i * nodesPerElem;
            for (std::uint32_t j = 0; j < faceCount; ++j) {
                if (*across++ != -1) continue;
                const std::int32_t* local = topo.faceNodes + j * stride;
                for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) emit(row[local[m]]);
            }
        }
    };
    std::vector<std::uint32_t> rows;
    if (SliceCount(elemNum, kMinElemsPerSlice) > 1) {
        // the same walk, slice by slice on every core
        rows = topology::CollectInSlices<std::uint32_t>(elemNum, kMinElemsPerSlice, faces);
    } else {
        const auto boundaryNum =
            static_cast<std::size_t>(std::count(neighbors.begin(), neighbors.end(), -1));
        rows.resize(boundaryNum * stride);
        std::uint32_t* out = rows.data();
        faces(0, elemNum, [&out](std::uint32_t node) { *out++ = node; });
    }
    neighbors = {};

    const auto boundaryNum = static_cast<std::uint32_t>(rows.size() / stride);
    boundary->TakeElems(typeName, boundaryNum, stride, std::move(rows));
    return boundary;
}

}  // namespace field
