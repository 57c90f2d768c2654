// One piece of a model file for a process that shares the mesh with others:
// its share of the elements of one element array, one layer of the elements
// around them on request, and only the nodes these use. Read through the
// model library's own readers, which still check the whole file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"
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

// Reads the file's blocks, passing over their rows unread (their number
// still counts: a file too short for them is refused). Bad input in the
// blocks' heads and view ends the read as a fatal model error, with the
// viewer's messages; bad rows are found by ReadModelPiece.
ModelInfo ReadModelInfo(const std::string& path);

// The part to read: piece of pieces (the elements from E * piece / pieces
// up to E * (piece + 1) / pieces, in file order), with or without one
// layer of ghost elements, of the array with elemAryId (0: the one the view
// block names).
struct PieceRequest {
    std::uint32_t piece = 0;
    std::uint32_t pieces = 1;
    bool ghostCells = false;
    std::int32_t elemAryId = 0;
};

// Global node number to its row in the piece: the rank of the node among
// the kept ones, counted with one prefix sum per 64 nodes.
class CNodeMap {
public:
    // All nodeNum nodes, each its own row.
    void SetAll(std::uint32_t nodeNum);
    // The nodes whose bit is set in kept (nodeNum bits, 64 to a word).
    void SetKept(std::vector<std::uint64_t> kept, std::uint32_t nodeNum);

    bool Holds(std::uint32_t node) const;
    // The row of a node the map holds.
    std::uint32_t Row(std::uint32_t node) const;
    std::uint32_t Count() const { return count; }

private:
    bool all = true;
    std::uint32_t count = 0;
    std::vector<std::uint64_t> bits;
    std::vector<std::uint32_t> before;  // kept nodes in the words before each word
};

// The piece as read. Elements are the piece's own, then its ghosts; nodes
// are the kept rows of the node block, in ascending node number.
struct ModelPiece {
    ViewSettings view;  // as read; elemAryId is the array read
    std::int32_t elemAryId = 0;
    ElemType type = ElemType::POINT;
    std::uint32_t nodesPerElem = 0;
    std::uint32_t totalNodeNum = 0;  // N of the node block
    std::uint32_t totalElemNum = 0;  // E of the array
    std::uint32_t firstOwnElem = 0;  // global number of the first own element

    std::unique_ptr<field::CNodeAry> nodes;                  // the kept rows
    std::unique_ptr<field::CElemAryRegistry> ownRegistry;    // holds own
    std::unique_ptr<field::CElemAryRegistry> ghostRegistry;  // holds ghost, when read
    const field::CElemAry_UNS* own = nullptr;    // the piece's elements, global node numbers
    const field::CElemAry_UNS* ghost = nullptr;  // the ghost layer, or nullptr
    std::vector<std::uint32_t> ghostElems;       // global number of each ghost element
    CNodeMap nodeMap;                            // global node number to row of nodes
    // Per kept row: its global node number, and 1 where another piece owns
    // the node (the lowest piece whose own elements use it; piece 0 for a
    // node no element uses). Empty for a single piece, which owns all.
    std::vector<std::uint32_t> nodeIds;
    std::vector<std::uint8_t> nodeShared;

    std::uint32_t OwnElemNum() const { return own ? own->GetElemNum() : 0; }
    std::uint32_t GhostElemNum() const { return ghost ? ghost->GetElemNum() : 0; }
    std::uint32_t NodeNum() const { return nodeMap.Count(); }
    std::uint32_t GlobalNode(std::uint32_t row) const
    {
        return nodeIds.empty() ? row : nodeIds[row];
    }
};

// Reads the piece. Bad input, an element array or node variable the file
// does not hold, ends the read as a fatal model error with an "Error!-->"
// line: the viewer's, where it has one.
ModelPiece ReadModelPiece(const std::string& path, const PieceRequest& request);

}  // namespace piece
