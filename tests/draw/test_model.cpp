/*
 * Builds small node and element arrays for tests from plain vectors. Node arrays go through a
 * temporary model file, written as text and parsed back by ReadBlock, while element arrays are
 * filled directly through SetElems. CFakeElemAry answers from its own vectors, counts the requests
 * for edges and boundary, and builds its boundary with MakeElems.
 */
#include "test_model.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "temp_folder.h"

namespace testmodel {

std::unique_ptr<field::CNodeAry> MakeNodeAry(std::uint32_t nodeNum, const std::vector<Var>& vars)
{
    std::uint32_t width = 0;
    for (const Var& var : vars) width += var.comps;
    testsupport::TempModelFile file;
    {
        // The inner scope closes the stream, so the whole text is written out before ReadBlock
        // opens the file.
        std::ofstream out(file.path);
        out << "$$$$$$\nNODE\n1\n" << nodeNum << " " << width << "\n" << vars.size() << "\n";
        for (const Var& var : vars)
            out << "1 " << var.id << " " << var.comps << " " << var.name << "\n";
        char buffer[40];
        for (std::uint32_t i = 0; i < nodeNum; ++i) {
            out << i + 1;
            for (const Var& var : vars) {
                for (std::uint32_t c = 0; c < var.comps; ++c) {
                    // Seventeen significant digits bring a finite double back unchanged. Values
                    // lie node by node: with 3 components, component 1 of node 2 is values[7].
                    // at() throws if a variable has too few.
                    std::snprintf(buffer, sizeof buffer, " %.17g",
                                  var.values.at(i * var.comps + c));
                    out << buffer;
                }
            }
            out << "\n";
        }
    }
    auto nodes = std::make_unique<field::CNodeAry>();
    field::FileOffset offset = 0;
    const bool read = nodes->ReadBlock(file.path, offset);
    if (!read || nodes->GetNodeNum() != static_cast<std::int32_t>(nodeNum)) {
        throw std::runtime_error("node block did not read back");
    }
    return nodes;
}

std::unique_ptr<field::CNodeAry> MakePosDisp(std::uint32_t comps, const std::vector<double>& pos,
                                             std::uint32_t dispComps,
                                             const std::vector<double>& disp)
{
    // Values that fill no whole node are dropped: 7 values at 2 components give 3 nodes. disp must
    // cover as many nodes, or MakeNodeAry throws.
    const auto nodeNum = static_cast<std::uint32_t>(pos.size() / comps);
    return MakeNodeAry(nodeNum, {{1, comps, "pos", pos}, {2, dispComps, "disp", disp}});
}

std::unique_ptr<field::CElemAry_UNS> MakeElems(const std::string& typeName,
                                               std::uint32_t nodesPerElem,
                                               const std::vector<std::uint32_t>& nodes)
{
    auto elems = std::make_unique<field::CElemAry_UNS>();
    // Zero nodes per element yields zero elements instead of a division by zero.
    const auto elemNum = static_cast<std::uint32_t>(nodesPerElem ? nodes.size() / nodesPerElem : 0);
    elems->SetElems(typeName, elemNum, nodesPerElem, nodes.data());
    return elems;
}

std::uint32_t CFakeElemAry::GetElemNum() const
{
    return nodesPerElem ? static_cast<std::uint32_t>(connectivity.size() / nodesPerElem) : 0;
}

std::uint32_t CFakeElemAry::GetElemNodes(std::uint32_t i, std::uint32_t& count,
                                         std::uint32_t* nodes) const
{
    // The caller's buffer needs room for nodesPerElem entries; with 3 per element, element 2
    // copies entries 6 to 8.
    for (std::uint32_t k = 0; k < nodesPerElem; ++k) nodes[k] = connectivity[i * nodesPerElem + k];
    count = nodesPerElem;
    return nodesPerElem;
}

bool CFakeElemAry::MakeEdgeList(std::uint32_t& edgeNum, std::vector<NodePair>& edgesOut) const
{
    ++edgeListCalls;
    edgeNum = static_cast<std::uint32_t>(edges.size());
    edgesOut = edges;
    return true;
}

std::unique_ptr<field::CElemAry> CFakeElemAry::MakeBoundary() const
{
    ++boundaryCalls;
    return MakeElems(boundaryType, boundaryNodesPerElem, boundary);
}

}  // namespace testmodel
