// The abstract element-array interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "topology/edge_list.h"
#include "topology/elem_type.h"

namespace field {

// A set of elements of one type. Node numbers are 0-based positions in the
// node array. Every table or array an operation hands out is owned by the
// caller through its type.
class CElemAry {
public:
    virtual ~CElemAry() = default;

    virtual ElemType GetElemType() const = 0;
    virtual std::uint32_t GetElemNum() const = 0;
    // Copies the nodes of element i (below GetElemNum) to nodes, which has
    // room for the array's nodes per element; writes and returns that count.
    virtual std::uint32_t GetElemNodes(std::uint32_t i, std::uint32_t& count,
                                       std::uint32_t* nodes) const = 0;
    // Node graph for nodeNum nodes; graphStart must hold nodeNum + 1 entries.
    virtual bool MakeNodeGraph(std::uint32_t nodeNum, std::vector<std::uint32_t>& graphStart,
                               std::uint32_t& graphSize,
                               std::vector<std::uint32_t>& graphNodes) const = 0;
    // Every edge once; edges is sized to exactly edgeNum.
    virtual bool MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edges) const = 0;
    // A new array of the faces that no other element shares.
    virtual std::unique_ptr<CElemAry> MakeBoundary() const = 0;
    // Appends the array to the file as an element block under id; always 0.
    virtual std::int32_t WriteBlock(const std::string& fileName, std::int32_t id) const = 0;
    // Nodes per element: how many GetElemNodes writes, the room it needs.
    virtual std::uint32_t GetNodesPerElem() const = 0;
};

}  // namespace field
