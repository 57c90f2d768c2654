// Vertex coordinates of nodes: a position variable, optionally displaced.
#pragma once

#include <cstdint>
#include <vector>

#include "model/elem_ary.h"
#include "model/node_ary.h"

// Reads position (plus displacement) of a node straight from the node rows.
// Building it is where the drawers test their variables.
class CNodeCoords {
public:
    // dispVarId nullptr: positions alone. A missing variable is a fatal
    // model error without a line; a position of other than 2 or 3
    // components one with an "Error!-->" line. The displacement is taken
    // warp times (1: as it is; 0: not at all, the rest shape).
    CNodeCoords(const field::CNodeAry& nodeAry, std::uint32_t posVarId,
                const std::uint32_t* dispVarId, double warp = 1.0);

    std::int32_t Dim() const { return dim; }
    std::uint32_t NodeNum() const { return nodeNum; }
    // Writes Dim() coordinates of node (below NodeNum()) to out. Components
    // the displacement does not have count as 0.
    void Write(std::uint32_t node, double* out) const;
    // The length of node's displacement over the components it moves
    // (those the position has), not scaled by the warp; 0 without one and
    // at warp 0.
    double DisplacementLength(std::uint32_t node) const;

private:
    const double* values;
    std::size_t rowSize;
    std::size_t posOffset;
    std::size_t dispOffset = 0;
    std::int32_t dim;
    std::int32_t dispComps = 0;
    double warp = 1.0;
    std::uint32_t nodeNum;
};

// Whether each of nodeNum nodes is used by an element of arrays (1) or
// not (0); node numbers beyond nodeNum are passed over.
std::vector<std::uint8_t> UsedNodes(const std::vector<const field::CElemAry*>& arrays,
                                    std::uint32_t nodeNum);

// A fatal model error unless node is below nodeNum; what names the owner
// ("Face 3", "Edge 7") in the message.
void CheckNodeNumber(std::uint32_t node, std::uint32_t nodeNum, const char* what,
                     std::uint64_t number);
