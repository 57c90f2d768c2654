// One piece of a model file for each of the processes that share a mesh:
// each reads its share of the file, the rows of its byte range of every
// block, and the processes hand each other the rest: a piece's elements,
// one layer of the elements around them on request, and only the nodes
// these use. Read through the model library's own readers and row parsers,
// so that every piece refuses what the viewer refuses, with its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/node_var.h"
#include "model/model_file.h"
#include "paraview/piece/ranks.h"
#include "topology/elem_type.h"

namespace piece {

// One element array of a file: its registry id, type and element count.
struct ElemArrayInfo {
    std::int32_t id = 0;
    ElemType type = ElemType::POINT;
    std::uint32_t elemNum = 0;
};

// One node variable: id, name and components, in the order of the file.
struct NodeVarInfo {
    std::int32_t id = 0;
    std::string name;
    std::uint32_t compNum = 0;
};

// What a file holds, without its rows.
struct ModelInfo {
    ViewSettings view;
    std::uint32_t nodeNum = 0;
    std::vector<NodeVarInfo> vars;
    std::vector<ElemArrayInfo> arrays;  // in registry order (file order)
};

// Reads the heads of the file's blocks and finds where their rows end (from
// the rows' numbers, reading some kilobytes of them, where they are
// numbered one by one; else reading over them), in this process alone. Bad
// input in the blocks' heads and view ends the read as a fatal model error,
// with the viewer's messages; bad rows are found by ReadModelPiece.
ModelInfo ReadModelInfo(const std::string& path);

// What to read besides the piece's own elements: one layer of ghost
// elements (when there are several pieces), and which element array (0:
// the one the view block names).
struct PieceRequest {
    bool ghostCells = false;
    std::int32_t elemAryId = 0;
};

// Global node number to its row in the piece: the rank of the node among
// the kept ones, counted with one prefix sum per 64 nodes over the range
// of node numbers the piece holds.
class CNodeMap {
public:
    // All nodeNum nodes, each its own row.
    void SetAll(std::uint32_t nodeNum);
    // The nodes of ids, in ascending order, each once.
    void SetKept(const std::vector<std::uint32_t>& ids);

    bool Holds(std::uint32_t node) const;
    // The row of a node the map holds.
    std::uint32_t Row(std::uint32_t node) const;
    std::uint32_t Count() const { return count; }

private:
    bool all = true;
    std::uint32_t count = 0;
    std::uint32_t first = 0;            // the node of bit 0
    std::vector<std::uint64_t> bits;    // nodes first, first + 1, ...
    std::vector<std::uint32_t> before;  // kept nodes in the words before each word
};

// A node variable of the piece under its id.
struct PieceVar {
    std::int32_t id = 0;
    NodeVar var;
};

// The piece as read. Elements are the piece's own, then its ghosts, each as
// nodesPerElem global node numbers (0-based); nodes are the kept rows of the
// node block, in ascending node number.
struct ModelPiece {
    std::uint32_t piece = 0;
    std::uint32_t pieces = 1;
    ViewSettings view;  // as read; elemAryId is the array read
    std::int32_t elemAryId = 0;
    ElemType type = ElemType::POINT;
    std::uint32_t nodesPerElem = 0;
    std::uint32_t totalNodeNum = 0;  // N of the node block
    std::uint32_t totalElemNum = 0;  // E of the array
    std::uint32_t firstOwnElem = 0;  // global number of the first own element

    std::vector<PieceVar> vars;   // the node block's variables, in its order
    std::uint32_t rowSize = 0;    // values per node row
    std::vector<double> values;   // NodeNum() rows of rowSize values
    std::vector<std::uint32_t> own;    // the piece's elements
    std::vector<std::uint32_t> ghost;  // the ghost layer, when read
    std::vector<std::uint32_t> ghostElems;  // global number of each ghost element
    CNodeMap nodeMap;                       // global node number to row
    // Per kept row: its global node number, and 1 where another piece owns
    // the node (the lowest piece whose own elements use it; piece 0 for a
    // node no element uses). Empty for a single piece, which owns all.
    std::vector<std::uint32_t> nodeIds;
    std::vector<std::uint8_t> nodeShared;

    std::uint32_t OwnElemNum() const { return Count(own); }
    std::uint32_t GhostElemNum() const { return Count(ghost); }
    std::uint32_t NodeNum() const { return nodeMap.Count(); }
    std::uint32_t GlobalNode(std::uint32_t row) const
    {
        return nodeIds.empty() ? row : nodeIds[row];
    }
    // The variable under id, or nullptr.
    const NodeVar* FindVar(std::int32_t id) const;

private:
    std::uint32_t Count(const std::vector<std::uint32_t>& elems) const
    {
        return nodesPerElem == 0 ? 0 : static_cast<std::uint32_t>(elems.size() / nodesPerElem);
    }
};

// Hands a vector's memory back (assigning {} would keep it for reuse).
template <class T>
void Release(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

// Reads piece ranks.Rank() of ranks.Size(), every rank at once: each reads
// its byte range of every block's rows, so that no rank reads more than its
// share of the file, the blocks' heads and a few kilobytes to find where
// the rows lie. A fault any rank finds (a bad line, a node number beyond
// the node block, a file cut short) ends the read on every rank, with the
// same "Error!-->" line, the one the viewer gives, as a fatal model error;
// so does an element array or node variable the file does not hold. Running
// out of memory on any rank throws std::bad_alloc on every rank.
ModelPiece ReadModelPiece(const std::string& path, const PieceRequest& request, CRanks& ranks);

}  // namespace piece
