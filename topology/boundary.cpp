// Boundary extraction: a new element array of the faces no other element shares.
#include <algorithm>
#include <cstddef>

#include "model/elem_ary_uns.h"
#include "topology/checks.h"

namespace field {

namespace {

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
    std::vector<std::int32_t> neighbors(std::size_t{elemNum} * faceCount);
    MakeNeighbors(neighbors);

    const std::uint32_t boundaryNum =
        static_cast<std::uint32_t>(std::count(neighbors.begin(), neighbors.end(), -1));
    std::vector<std::uint32_t> rows(std::size_t{boundaryNum} * stride);

    // Element order, then face order; each row in faceNodes order, which
    // keeps the outward orientation of the element's face. Every face of a
    // type has faceStride nodes, so each row is filled completely.
    std::uint32_t* out = rows.data();
    const std::int32_t* across = neighbors.data();
    for (std::uint32_t i = 0; i < elemNum; ++i) {
        const std::uint32_t* row = connectivity.data() + std::size_t{i} * nodesPerElem;
        for (std::uint32_t j = 0; j < faceCount; ++j) {
            if (*across++ != -1) continue;
            const std::int32_t* local = topo.faceNodes + j * stride;
            for (std::int32_t m = 0; m < topo.faceSize[j]; ++m) *out++ = row[local[m]];
        }
    }

    boundary->SetElems(typeName, boundaryNum, stride, rows.data());
    return boundary;
}

}  // namespace field
