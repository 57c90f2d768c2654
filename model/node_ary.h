// The node array: node count, named node variables and one matrix of values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/line_reader.h"
#include "format/node_var.h"
#include "format/row_selection.h"
#include "model/id_table.h"
#include "model/vector_blk.h"

namespace field {

// Nodes with their variables. Value c of node i stands at
// i * rowSize + c of the values; each variable's columns follow those of
// the variables added before it, without gaps.
class CNodeAry {
public:
    // Both write their message line (code page 932) to standard output.
    CNodeAry();
    virtual ~CNodeAry();
    CNodeAry(const CNodeAry&) = delete;
    CNodeAry& operator=(const CNodeAry&) = delete;

    // Reads the node block at offset, replacing the whole content, and moves
    // offset behind its last node row. False only when the file cannot be
    // opened; bad input is a fatal model error. With rows, only the node
    // rows it keeps are stored (every row is still read and checked), and
    // the node count is the number kept.
    bool ReadBlock(const std::string& path, FileOffset& offset, CNodeRowSelection* rows = nullptr);
    // The same from a model file opened for all its readers (CModelFile).
    bool ReadBlock(const CModelFile& file, FileOffset& offset, CNodeRowSelection* rows = nullptr);

    // Replaces the whole content with nodeNum nodes holding the records'
    // variables, whose values the block gives (one block per node; it is
    // taken, not copied). Gives the id each variable was stored under, in
    // record order, or nothing (and no variables) when the block does not
    // fit the records and the node count.
    std::vector<std::int32_t> SetNodes(std::int32_t nodeNum, const std::vector<VarRecord>& records,
                                       ls::CVector_Blk&& block);
    // Adds the variables and their values (one block per node) as new
    // columns. Gives the id each variable was stored under, in record order,
    // or nothing when the block does not fit the records and the node count.
    std::vector<std::int32_t> AddVars(const std::vector<VarRecord>& records,
                                      const ls::CVector_Blk& block);
    // Enters the variables in the table and widens the values; the new
    // columns are left for the caller to fill.
    std::vector<std::int32_t> InsertVars(const std::vector<VarRecord>& records);
    // Replaces the whole content, as ReadBlock does, with nodeNum nodes of
    // the variables of records and their rows (the records' components of
    // each node in turn): a node array made in memory rather than read.
    // False, the content unchanged, when rows does not fit the records and
    // the node count.
    bool Assign(std::int32_t nodeNum, const std::vector<VarRecord>& records,
                std::vector<double> rows);

    std::int32_t GetNodeNum() const { return nodeNum; }
    // The variable under id, or nullptr.
    const NodeVar* FindVar(std::uint32_t id) const;
    // Value comp of variable varId at node. False, value untouched, when the
    // node or the variable does not exist; comp is the caller's to keep
    // below the variable's compNum.
    bool GetValue(std::uint32_t node, std::uint32_t varId, std::int32_t comp, double& value) const;
    std::int32_t GetRowSize() const { return rowSize; }
    const std::vector<double>& GetValues() const { return values; }
    // Ids of the variables, in the order they were added.
    const std::vector<std::int32_t>& GetVarIds() const { return vars.Ids(); }

private:
    // AddVars for ReadBlock, which hands over its block: into an array
    // without columns the block's values move instead of being copied.
    std::vector<std::int32_t> AddVarsTaking(const std::vector<VarRecord>& records,
                                            ls::CVector_Blk&& block);
    // The table half of InsertVars: enters the variables from column
    // rowSize on and gives their ids and the new row width.
    std::vector<std::int32_t> EnterVars(const std::vector<VarRecord>& records,
                                        std::size_t& newWidth);

    std::string name;
    std::int32_t nodeNum = 0;
    CIdTable<NodeVar> vars;
    std::vector<double> values;
    std::int32_t rowSize = 0;
};

// The variable under id, which must exist: a missing one ends the run as a
// fatal model error without a line of its own (the view block named a
// variable the node block lacks).
const NodeVar& RequireVar(const CNodeAry& nodes, std::uint32_t id);

// Empty when var, the variable under id, can give node positions (2 or 3
// components); otherwise the reason, for an error line.
std::string PositionVarProblem(std::uint32_t id, const NodeVar& var);

}  // namespace field
