// The unstructured element array and the element registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/line_reader.h"
#include "format/row_selection.h"
#include "model/elem_ary.h"
#include "model/id_table.h"
#include "topology/elem_table.h"

namespace field {

// Elements of one type stored element after element: local node k of
// element i is connectivity[i * P + k]. Derived topology (node-to-element
// index, neighbours, graph, edges, boundary) is computed on request and
// never stored: each topology member hands the array's Table() to the free
// function of the same name in topology/ (node_elem_index.h, neighbors.h,
// node_graph.h, edge_list.h, boundary.h).
class CElemAry_UNS : public CElemAry {
public:
    CElemAry_UNS() = default;
    // The elements of table, taken over; its node count computed as
    // SetElems does.
    explicit CElemAry_UNS(topology::OwnedElemTable&& table);

    ElemType GetElemType() const override { return elemType; }
    std::uint32_t GetElemNum() const override { return elemNum; }
    std::uint32_t GetElemNodes(std::uint32_t i, std::uint32_t& count,
                               std::uint32_t* nodes) const override;
    bool MakeNodeGraph(std::uint32_t nodeNum, std::vector<std::uint32_t>& graphStart,
                       std::uint32_t& graphSize,
                       std::vector<std::uint32_t>& graphNodes) const override;
    bool MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edges) const override;
    std::unique_ptr<CElemAry> MakeBoundary() const override;
    std::int32_t WriteBlock(const std::string& fileName, std::int32_t id) const override;
    std::uint32_t GetNodesPerElem() const override { return nodesPerElem; }

    // Replaces the whole content with elemNum elements of nodesPerElem
    // nodes each (nodes holds elemNum * nodesPerElem entries). A type name
    // that matches no type is a fatal model error.
    bool SetElems(const std::string& typeName, std::uint32_t elemNum, std::uint32_t nodesPerElem,
                  const std::uint32_t* nodes);

    // Reads the element block at offset and moves offset behind it. Its id
    // line is taken and not used, whatever it holds: the registry's reader
    // is the one that takes the id. 0 done (also when the file cannot be
    // opened: the message alone tells), 1 the file ended before the block's
    // first line, -1 after it. With rows, only the elements it keeps are
    // stored (every line is still read and checked); block is the number
    // the selection is told.
    std::int32_t ReadBlock(const std::string& fileName, FileOffset& offset,
                           CElemRowSelection* rows = nullptr, std::uint32_t block = 0);
    // The same from a model file opened for all its readers (CModelFile).
    std::int32_t ReadBlock(const CModelFile& file, FileOffset& offset,
                           CElemRowSelection* rows = nullptr, std::uint32_t block = 0);

    // The topology members below end the run (a fatal model error) when the
    // nodes per element differ from the type's node count, which SetElems
    // alone lets through. A node count that is not above every node number,
    // or a caller's table too short for its counts, is refused with one
    // "Error!-->" line and false, before any output is written.

    // Node-to-element index for nodeNum nodes, as compressed rows. The
    // caller sizes nodeElemStart to nodeNum + 1; nodeElem is sized to total.
    bool MakeNodeElemIndex(std::uint32_t nodeNum, std::vector<std::uint32_t>& nodeElemStart,
                           std::uint32_t& total, std::vector<std::uint32_t>& nodeElem) const;
    // The element across every face, or -1. The caller sizes neighbors to
    // GetElemNum() * faceCount.
    bool MakeNeighbors(std::vector<std::int32_t>& neighbors) const;
    // The search behind MakeNeighbors, over an index the caller built.
    bool FindFaceNeighbors(std::uint32_t nodeNum, const std::vector<std::uint32_t>& nodeElemStart,
                           const std::vector<std::uint32_t>& nodeElem,
                           std::vector<std::int32_t>& neighbors) const;
    // Node graph from an index built by MakeNodeElemIndex for the same nodeNum.
    bool BuildNodeGraph(std::uint32_t nodeNum, const std::vector<std::uint32_t>& nodeElemStart,
                        std::uint32_t total, const std::vector<std::uint32_t>& nodeElem,
                        std::vector<std::uint32_t>& graphStart, std::uint32_t& graphSize,
                        std::vector<std::uint32_t>& graphNodes) const;

    // One more than the largest node number; 1 without elements.
    std::uint32_t GetNodeNum() const { return nodeNum; }
    // The array as the topology operations read it; valid while the array
    // is neither changed nor destroyed.
    topology::ElemTable Table() const
    {
        return {elemType, nodesPerElem, elemNum, connectivity.data(), nodeNum};
    }
    const std::vector<std::uint32_t>& GetConnectivity() const { return connectivity; }
    // File line of the first occurrence of the largest node number, when the
    // array was read from a file; 0 otherwise.
    std::int64_t GetMaxNodeLine() const { return maxNodeLine; }

private:
    // SetElems with the table handed over instead of copied: ReadBlock
    // passes the table it has read, SetElems a copy of the caller's nodes.
    void TakeElems(const std::string& typeName, std::uint32_t elemNum, std::uint32_t nodesPerElem,
                   std::vector<std::uint32_t>&& nodes);
    void TakeElems(ElemType type, std::uint32_t elemNum, std::uint32_t nodesPerElem,
                   std::vector<std::uint32_t>&& nodes);

    ElemType elemType = ElemType::POINT;
    std::uint32_t elemNum = 0;
    std::uint32_t nodesPerElem = 0;
    std::vector<std::uint32_t> connectivity;
    std::uint32_t nodeNum = 0;
    std::int64_t maxNodeLine = 0;
};

// The element registry: element arrays by id. It owns its arrays and
// destroys them in id order (the order of insertion).
class CElemAryRegistry : public CIdTable<std::unique_ptr<CElemAry>> {
public:
    CElemAryRegistry() = default;
    ~CElemAryRegistry();
    CElemAryRegistry(const CElemAryRegistry&) = delete;
    CElemAryRegistry& operator=(const CElemAryRegistry&) = delete;

    // Reads consecutive element blocks from offset on, one new array per
    // block, inserted under the block's id. 0 the file cannot be opened;
    // 1 the run of element blocks ended; -1 the file ended after a block's
    // first line. offset is left at the first block not read. With rows,
    // each array holds the elements the selection keeps of its block; the
    // blocks are numbered for it from 0 in file order.
    // Each block head is read, and each block, by a reader that opens the
    // file by its name.
    std::int32_t ReadBlocks(const std::string& fileName, FileOffset& offset,
                            CElemRowSelection* rows = nullptr);
    // The same from a model file opened for all its readers (CModelFile):
    // every block comes from that one file.
    std::int32_t ReadBlocks(const CModelFile& file, FileOffset& offset,
                            CElemRowSelection* rows = nullptr);

private:
    template <typename Source>
    std::int32_t ReadBlocksFrom(const Source& source, FileOffset& offset, CElemRowSelection* rows);
};

}  // namespace field
