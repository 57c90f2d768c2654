#include "draw/node_coords.h"

#include <cmath>
#include <string>

#include "base/messages.h"

CNodeCoords::CNodeCoords(const field::CNodeAry& nodeAry, std::uint32_t posVarId,
                         const std::uint32_t* dispVarId, double warpIn)
    : values(nodeAry.GetValues().data()), rowSize(static_cast<std::size_t>(nodeAry.GetRowSize())),
      posOffset(0), dim(0), warp(warpIn), nodeNum(static_cast<std::uint32_t>(nodeAry.GetNodeNum()))
{
    const NodeVar* pos = &field::RequireVar(nodeAry, posVarId);
    const NodeVar* disp = dispVarId != nullptr ? &field::RequireVar(nodeAry, *dispVarId) : nullptr;
    if (const std::string problem = field::PositionVarProblem(posVarId, *pos); !problem.empty()) {
        field::FatalError(problem);
    }
    dim = static_cast<std::int32_t>(pos->compNum);
    posOffset = static_cast<std::size_t>(pos->offset);
    // warp 0 is the rest shape, whatever the displacement holds
    if (disp != nullptr && warp != 0.0) {
        dispOffset = static_cast<std::size_t>(disp->offset);
        dispComps = disp->compNum < pos->compNum ? static_cast<std::int32_t>(disp->compNum) : dim;
    }
}

void CNodeCoords::Write(std::uint32_t node, double* out) const
{
    const double* row = values + std::size_t{node} * rowSize;
    for (std::int32_t c = 0; c < dim; ++c) {
        double value = row[posOffset + static_cast<std::size_t>(c)];
        // times 1 is exact: warp 1 gives position plus displacement
        if (c < dispComps) value += warp * row[dispOffset + static_cast<std::size_t>(c)];
        out[c] = value;
    }
}

double CNodeCoords::DisplacementLength(std::uint32_t node) const
{
    const double* row = values + std::size_t{node} * rowSize + dispOffset;
    double sum = 0.0;
    for (std::int32_t c = 0; c < dispComps; ++c) {
        const double d = row[static_cast<std::size_t>(c)];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void CheckNodeNumber(std::uint32_t node, std::uint32_t nodeNum, const char* what,
                     std::uint64_t number)
{
    if (node < nodeNum) return;
    // Messages count nodes from 1, and widening first keeps the largest 32-bit index from wrapping
    // to 0.
    field::FatalError(std::string(what) + " " + std::to_string(number) + " refers to node " +
                      std::to_string(std::uint64_t{node} + 1) + ", beyond the " +
                      std::to_string(nodeNum) + " nodes of the node block");
}

std::vector<std::uint8_t> UsedNodes(const std::vector<const field::CElemAry*>& arrays,
                                    std::uint32_t nodeNum)
{
    std::vector<std::uint8_t> used(nodeNum, 0);
    for (const field::CElemAry* elems : arrays) {
        std::vector<std::uint32_t> buffer(elems->GetNodesPerElem());
        const std::uint32_t elemNum = elems->GetElemNum();
        for (std::uint32_t e = 0; e < elemNum && !buffer.empty(); ++e) {
            std::uint32_t count = 0;
            elems->GetElemNodes(e, count, buffer.data());
            for (std::uint32_t k = 0; k < count && k < buffer.size(); ++k) {
                if (buffer[k] < nodeNum) used[buffer[k]] = 1;
            }
        }
    }
    return used;
}
