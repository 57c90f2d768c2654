#include "draw/node_coords.h"

#include <string>

#include "base/messages.h"

CNodeCoords::CNodeCoords(const field::CNodeAry& nodeAry, std::uint32_t posVarId,
                         const std::uint32_t* dispVarId)
    : values(nodeAry.GetValues().data()), rowSize(static_cast<std::size_t>(nodeAry.GetRowSize())),
      posOffset(0), dim(0), nodeNum(static_cast<std::uint32_t>(nodeAry.GetNodeNum()))
{
    const NodeVar* pos = &field::RequireVar(nodeAry, posVarId);
    const NodeVar* disp = dispVarId != nullptr ? &field::RequireVar(nodeAry, *dispVarId) : nullptr;
    if (const std::string problem = field::PositionVarProblem(posVarId, *pos); !problem.empty()) {
        field::FatalError(problem);
    }
    dim = static_cast<std::int32_t>(pos->compNum);
    posOffset = static_cast<std::size_t>(pos->offset);
    if (disp != nullptr) {
        dispOffset = static_cast<std::size_t>(disp->offset);
        dispComps = disp->compNum < pos->compNum ? static_cast<std::int32_t>(disp->compNum) : dim;
    }
}

void CNodeCoords::Write(std::uint32_t node, double* out) const
{
    const double* row = values + std::size_t{node} * rowSize;
    for (std::int32_t c = 0; c < dim; ++c) {
        double value = row[posOffset + static_cast<std::size_t>(c)];
        if (c < dispComps) value += row[dispOffset + static_cast<std::size_t>(c)];
        out[c] = value;
    }
}

void CheckNodeNumber(std::uint32_t node, std::uint32_t nodeNum, const char* what,
                     std::uint64_t number)
{
    if (node < nodeNum) return;
    field::FatalError(std::string(what) + " " + std::to_string(number) + " refers to node " +
                      std::to_string(std::uint64_t{node} + 1) + ", beyond the " +
                      std::to_string(nodeNum) + " nodes of the node block");
}
