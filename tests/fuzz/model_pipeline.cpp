#include "tests/fuzz/model_pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/model_file.h"
#include "model/messages.h"

namespace quenmark_fuzz {

namespace {

// A node number that the scene would use as a vertex index must name a node
// of the node block; anything else is a fault of the code, not of the file.
void RequireNode(std::uint32_t node, std::uint32_t nodeNum, const char* what)
{
    if (node < nodeNum) return;
    std::fprintf(stderr, "quenmark: %s refers to node %u of %u\n", what, node, nodeNum);
    std::abort();
}

// The geometry the drawers take from the element array: the faces (the
// elements of a surface array, the boundary of a volume array) and every
// edge once.
void BuildSceneGeometry(const field::CNodeAry& nodes, const field::CElemAry& elemAry)
{
    const auto nodeNum = static_cast<std::uint32_t>(nodes.GetNodeNum());
    std::unique_ptr<field::CElemAry> boundary;
    const field::CElemAry* faces = nullptr;
    switch (elemAry.GetElemType()) {
    case ElemType::TRI:
    case ElemType::QUAD: faces = &elemAry; break;
    case ElemType::TET:
    case ElemType::HEX:
        boundary = elemAry.MakeBoundary();
        faces = boundary.get();
        break;
    default: break;
    }
    if (faces != nullptr) {
        std::uint32_t buffer[8];
        for (std::uint32_t f = 0; f < faces->GetElemNum(); ++f) {
            std::uint32_t count = 0;
            faces->GetElemNodes(f, count, buffer);
            for (std::uint32_t m = 0; m < count; ++m) RequireNode(buffer[m], nodeNum, "a face");
        }
    }
    boundary.reset();

    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    elemAry.MakeEdgeList(edgeNum, edges);
    if (edges.size() != edgeNum) {
        std::fprintf(stderr, "quenmark: %u edges counted, %zu listed\n", edgeNum, edges.size());
        std::abort();
    }
    for (const NodePair& edge : edges) {
        RequireNode(edge.first, nodeNum, "an edge");
        RequireNode(edge.second, nodeNum, "an edge");
    }
}

}  // namespace

void ThrowFatalModelExit() { throw field::FatalModelExit{}; }

PipelineResult RunModelPipeline(const std::string& path)
{
    try {
        // The same objects as the entry point, owned the same way.
        auto nodes = std::make_unique<field::CNodeAry>();
        auto registry = std::make_unique<field::CElemAryRegistry>();
        auto view = std::make_unique<ViewSettings>();

        ReadModelFile(path, *nodes, *registry, *view);
        const field::CElemAry* elemAry = PickElemAry(*registry, *view);
        if (elemAry == nullptr) field::FatalModelError("");
        CheckElemAryNodes(*nodes, *elemAry);
        BuildSceneGeometry(*nodes, *elemAry);
        return PipelineResult::kLoaded;
    } catch (const field::FatalModelExit&) {
        return PipelineResult::kFatal;
    }
}

bool FatalOutputNamesLine(std::string_view output, std::string& why)
{
    constexpr std::string_view kError = "Error!-->";
    std::string_view last;
    for (std::size_t begin = 0; begin < output.size();) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        if (line.starts_with(kError)) last = line;
        begin = end + 1;
    }
    if (last.empty()) {
        why = "no \"Error!-->\" line";
        return false;
    }
    if (last.starts_with("Error!-->Not Implimented")) return true;
    if (last.find("(line ") != std::string_view::npos) return true;
    why = "the last error line names no file line: " + std::string(last.substr(0, 200));
    return false;
}

}  // namespace quenmark_fuzz
