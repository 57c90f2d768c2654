// libFuzzer target for the topology of one element array, without a file:
// the first byte picks the type (TRI, QUAD, TET, HEX), the second how many
// distinct nodes the elements draw from (few, so that elements share faces,
// repeat nodes and pile up around one node) and how many unused nodes to
// add, every further byte is one node number. The node-to-element index,
// the node graph, the neighbour table, the boundary and the edge list must
// match the plain reference of scene_oracle.h exactly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fatal.h"
#include "model/elem_ary_uns.h"
#include "scene_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    static const char* const kTypes[] = {"TRI", "QUAD", "TET", "HEX"};
    const char* typeName = kTypes[data[0] % 4];
    const std::uint32_t distinct = 1u + data[1] % 32u;
    const std::uint32_t unused = data[1] / 32u % 4u;
    ElemType type = ElemType::POINT;
    ElemTypeFromName(typeName, type);
    const auto perElem = static_cast<std::uint32_t>(TopologyOf(type).nodeCount);

    std::vector<std::uint32_t> nodes;
    for (std::size_t k = 2; k < size; ++k) nodes.push_back(data[k] % distinct);
    std::uint32_t elemNum = static_cast<std::uint32_t>(nodes.size() / perElem);
    if (elemNum > testsupport::kOracleMaxElems) elemNum = testsupport::kOracleMaxElems;

    field::SetFatalHandler(&testsupport::ThrowFatalModelExit);
    field::CElemAry_UNS ary;
    ary.SetElems(typeName, elemNum, perElem, nodes.data());
    std::string why;
    if (!testsupport::TopologyMatchesReference(ary, ary.GetNodeNum() + unused, why)) {
        std::fprintf(stderr, "quenmark: %s array of %u elements: %s\n", typeName, elemNum,
                     why.c_str());
        std::abort();
    }
    return 0;
}
