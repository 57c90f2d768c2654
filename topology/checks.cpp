#include "topology/checks.h"

#include <limits>
#include <string>

#include "base/messages.h"
#include "topology/elem_type.h"

namespace field::topology {

void RequireTypeShape(const CElemAry_UNS& ary)
{
    const ElemType type = ary.GetElemType();
    const std::uint32_t need = static_cast<std::uint32_t>(TopologyOf(type).nodeCount);
    if (ary.GetNodesPerElem() != need) {
        FatalError("Element array of type " + std::string(ElemTypeName(type)) + " has " +
                   std::to_string(ary.GetNodesPerElem()) + " nodes per element; the type needs " +
                   std::to_string(need));
    }
    if (ary.GetConnectivity().size() > std::numeric_limits<std::uint32_t>::max() ||
        ary.GetElemNum() > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        FatalError("Element array of " + std::to_string(ary.GetElemNum()) +
                   " elements is too large for its topology tables");
    }
}

bool AcceptNodeCount(const CElemAry_UNS& ary, std::uint32_t nodeNum)
{
    // nodeNum of the array is exactly the largest node number plus one.
    if (ary.GetConnectivity().empty() || nodeNum >= ary.GetNodeNum()) return true;
    WriteError("Node count " + std::to_string(nodeNum) + " is not above the largest node number " +
               std::to_string(ary.GetNodeNum() - 1) + " of the element array");
    return false;
}

bool AcceptTableSize(std::string_view table, std::size_t size, std::size_t need)
{
    if (size >= need) return true;
    WriteError(std::string(table) + " has room for " + std::to_string(size) + " entries, " +
               std::to_string(need) + " needed");
    return false;
}

bool AcceptNodeOffsets(const CElemAry_UNS& ary, std::uint32_t nodeNum, std::string_view table,
                       std::size_t startSize)
{
    return AcceptNodeCount(ary, nodeNum) &&
           AcceptTableSize(table, startSize, std::size_t{nodeNum} + 1);
}

bool AcceptNodeElemIndex(const CElemAry_UNS& ary, std::uint32_t nodeNum,
                         const std::vector<std::uint32_t>& nodeElemStart,
                         const std::vector<std::uint32_t>& nodeElem)
{
    // the last offset is read only once the table is known to hold it
    return AcceptNodeOffsets(ary, nodeNum, "Node-to-element offset table", nodeElemStart.size()) &&
           AcceptTableSize("Node-to-element table", nodeElem.size(), nodeElemStart[nodeNum]);
}

}  // namespace field::topology
