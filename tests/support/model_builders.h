// Models built in code: model file text written by the block writer, node
// arrays read back from it, element arrays, and a fake element array.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elem_ary.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"
#include "topology/elem_type.h"

namespace testsupport {

// One node variable: values holds nodeNum * comps values, node after node.
struct Var {
    std::uint32_t id;
    std::uint32_t comps;
    std::string name;
    std::vector<double> values;
};

// Reals are written to 17 significant digits, so that they read back as
// the same doubles.
inline constexpr int kRealDigits = 17;

// The text of a node block (id 1) of nodeNum nodes holding vars, in their
// order.
std::string NodeBlockText(std::uint32_t nodeNum, const std::vector<Var>& vars);

// An element block of its own id.
struct TestBlock {
    std::int32_t id = 1;
    ElemType type = ElemType::QUAD;
    std::uint32_t nodesPerElem = 4;
    std::vector<std::uint32_t> elems;  // 0-based node numbers, element after element
};

// A whole model file: one node block, one element block (id 1), the
// further blocks in their order, and the view block (label "label", kind
// "VECTOR").
struct TestModel {
    std::uint32_t nodeNum = 0;
    std::vector<Var> vars;
    ElemType type = ElemType::QUAD;
    std::uint32_t nodesPerElem = 4;
    std::vector<std::uint32_t> elems;  // 0-based node numbers, element after element
    std::vector<TestBlock> moreBlocks{};
    // What the view block names.
    std::int32_t elemAryId = 1;
    std::int32_t posVarId = 1;
    std::int32_t dispVarId = 2;
};

std::string ModelText(const TestModel& model);

// A node array read from the node block of nodeNum nodes and vars.
std::unique_ptr<field::CNodeAry> MakeNodeAry(std::uint32_t nodeNum, const std::vector<Var>& vars);

// Positions (id 1, comps per node) and a displacement (id 2, dispComps per
// node) in one node array.
std::unique_ptr<field::CNodeAry> MakePosDisp(std::uint32_t comps, const std::vector<double>& pos,
                                             std::uint32_t dispComps,
                                             const std::vector<double>& disp);

// An element array through SetElems: the elements of nodesPerElem nodes
// each in nodes, element after element.
field::CElemAry_UNS MakeAry(const std::string& typeName, std::uint32_t nodesPerElem,
                            const std::vector<std::uint32_t>& nodes);
// The same array handed over, for tables of arrays of several kinds.
std::unique_ptr<field::CElemAry_UNS> MakeElems(const std::string& typeName,
                                               std::uint32_t nodesPerElem,
                                               const std::vector<std::uint32_t>& nodes);

// One HEX of 2 x 1 x 4 from the origin, at rest (positions id 1,
// displacement id 2), and its element array: a block whose size differs
// along every axis, so that each standard view frames it differently.
struct TallHex {
    TallHex();
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> hex;
};

// An element array with a given edge list and boundary, so the drawers are
// tested on exactly what they are handed. It records which operations were
// asked for.
class CFakeElemAry : public field::CElemAry {
public:
    ElemType type = ElemType::QUAD;
    std::uint32_t nodesPerElem = 4;
    std::vector<std::uint32_t> connectivity;
    std::vector<NodePair> edges;
    std::string boundaryType = "QUAD";
    std::uint32_t boundaryNodesPerElem = 4;
    std::vector<std::uint32_t> boundary;
    mutable int edgeListCalls = 0;
    mutable int boundaryCalls = 0;

    ElemType GetElemType() const override { return type; }
    std::uint32_t GetElemNum() const override;
    std::uint32_t GetElemNodes(std::uint32_t i, std::uint32_t& count,
                               std::uint32_t* nodes) const override;
    bool MakeNodeGraph(std::uint32_t, std::vector<std::uint32_t>&, std::uint32_t&,
                       std::vector<std::uint32_t>&) const override
    {
        return false;
    }
    bool MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edgesOut) const override;
    std::unique_ptr<field::CElemAry> MakeBoundary() const override;
    std::int32_t WriteBlock(const std::string&, std::int32_t) const override { return 0; }
    std::uint32_t GetNodesPerElem() const override { return nodesPerElem; }
};

}  // namespace testsupport
