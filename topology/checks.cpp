#include "topology/checks.h"

#include <limits>
#include <string>

#include "base/messages.h"
#include "topology/elem_type.h"

namespace field::topology {

void RequireTypeShape(const ElemTable& table)
{
    const std::uint32_t need = static_cast<std::uint32_t>(TopologyOf(table.type).nodeCount);
    if (table.perElem != need) {
        FatalError("Element array of type " + std::string(ElemTypeName(table.type)) + " has " +
                   std::to_string(table.perElem) + " nodes per element; the type needs " +
                   std::to_string(need));
    }
    if (table.EntryNum() > std::numeric_limits<std::uint32_t>::max() ||
        table.elemNum > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        FatalError("Element array of " + std::to_string(table.elemNum) +
                   " elements is too large for its topology tables");
    }
}

bool AcceptNodeCount(const ElemTable& table, std::uint32_t nodeNum)
{
    // nodeNum of the table is exactly the largest node number plus one.
    if (table.EntryNum() == 0 || nodeNum >= table.nodeNum) return true;
    WriteError("Node count " + std::to_string(nodeNum) + " is not above the largest node number " +
               std::to_string(table.nodeNum - 1) + " of the element array");
    return false;
}

bool AcceptTableSize(std::string_view name, std::size_t size, std::size_t need)
{
    if (size >= need) return true;
    WriteError(std::string(name) + " has room for " + std::to_string(size) + " entries, " +
               std::to_string(need) + " needed");
    return false;
}

bool AcceptNodeOffsets(const ElemTable& table, std::uint32_t nodeNum, std::string_view name,
                       std::size_t startSize)
{
    return AcceptNodeCount(table, nodeNum) &&
           AcceptTableSize(name, startSize, std::size_t{nodeNum} + 1);
}

bool AcceptNodeElemIndex(const ElemTable& table, std::uint32_t nodeNum,
                         const std::vector<std::uint32_t>& nodeElemStart,
                         const std::vector<std::uint32_t>& nodeElem)
{
    // the last offset is read only once the table is known to hold it
    return AcceptNodeOffsets(table, nodeNum, "Node-to-element offset table",
                             nodeElemStart.size()) &&
           AcceptTableSize("Node-to-element table", nodeElem.size(), nodeElemStart[nodeNum]);
}

}  // namespace field::topology
