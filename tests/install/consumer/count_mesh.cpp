// count_mesh MODEL: the nodes of a model file and, for its first element
// array, the elements, the outer faces and the edges.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/elem_ary_uns.h"
#include "model/node_ary.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const std::string path = argv[1];
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    field::FileOffset offset = 0;
    nodes.ReadBlock(path, offset);
    registry.ReadBlocks(path, offset);
    if (!registry.Contains(1)) return 1;
    const field::CElemAry& elems = *registry.Item(1);

    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    elems.MakeEdgeList(edgeNum, edges);
    const std::unique_ptr<field::CElemAry> boundary = elems.MakeBoundary();
    std::printf("%d nodes, %u elements, %u outer faces, %u edges\n", nodes.GetNodeNum(),
                elems.GetElemNum(), boundary ? boundary->GetElemNum() : 0u, edgeNum);
    return 0;
}
