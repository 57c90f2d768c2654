// quenmark-peak-memory MODEL|TYPE/SIZE: loads a model file (or the cached
// benchmark grid of that name, e.g. HEX/1e6), assembles the scene without a
// window, and prints one line: the peak resident memory after loading and
// after the scene, the resident memory at the end, and the bytes of the
// arrays the picture needs (node values, the shown connectivity, the
// drawers' vertex and index arrays), each in MB, with peak / needed.
//   quenmark-peak-memory --list   the benchmark grid names
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/messages.h"
#include "bench_support.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "model/model_file.h"
#include "scene/scene.h"

namespace {

// Resident memory now, from /proc/self/status, in bytes.
std::uint64_t CurrentRssBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

double Mb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quenmark-peak-memory MODEL|TYPE/SIZE|--list\n", stderr);
        return 1;
    }
    std::string path = argv[1];
    std::string label = path;
    if (path == "--list") {
        for (const bench::GridSize& size : bench::BenchGrids())
            std::printf("%s\n", size.Name().c_str());
        return 0;
    }
    for (const bench::GridSize& size : bench::BenchGrids()) {
        if (size.Name() == path) path = bench::CachedModelFile(size);
    }

    const std::uint64_t start = CurrentRssBytes();
    // The model's messages stay off the report.
    auto quiet = std::make_unique<bench::CQuietStdout>();
    auto nodes = std::make_unique<field::CNodeAry>();
    auto registry = std::make_unique<field::CElemAryRegistry>();
    ViewSettings view;
    ReadModelFile(path, *nodes, *registry, view);
    const std::uint64_t loaded = bench::PeakRssBytes();
    const field::CElemAry* elemAry = PickElemAry(*registry, view);
    if (elemAry == nullptr) field::FatalModelError("");
    CheckElemAryNodes(*nodes, *elemAry);
    CheckViewVariables(*nodes, view);
    CViewState fitted;
    auto scene = std::make_unique<Scene>(
        AssembleScene({nodes.get(), {elemAry}, view.posVarId, view.dispVarId}, fitted));

    const std::uint64_t cells = elemAry->GetElemNum();
    std::uint64_t needed = nodes->GetValues().size() * sizeof(double);
    if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(elemAry)) {
        needed += uns->GetConnectivity().size() * sizeof(std::uint32_t);
    }
    needed += scene->surface->Vertices().coords.size() * sizeof(double);
    for (const FaceSet& set : scene->surface->Sets()) {
        needed += set.indices.size() * sizeof(std::uint32_t);
    }
    for (const ArrayLayers& layers : scene->arrays) {
        for (const CDrawerEdge* edge :
             {layers.Displaced(EdgeMode::Mesh), layers.Rest(EdgeMode::Mesh)}) {
            needed += edge->Vertices().coords.size() * sizeof(double);
        }
    }
    const std::uint64_t peak = bench::PeakRssBytes();
    const std::uint64_t end = CurrentRssBytes();
    scene.reset();
    registry.reset();
    nodes.reset();
    quiet.reset();
    std::printf(
        "%-10s cells %8llu  start %6.1f MB  peak load %7.1f MB  peak scene %7.1f MB  "
        "end %7.1f MB  needed %7.1f MB  peak/needed %.3f  (peak-start)/needed %.3f\n",
        label.c_str(), static_cast<unsigned long long>(cells), Mb(start), Mb(loaded), Mb(peak),
        Mb(end), Mb(needed), static_cast<double>(peak) / static_cast<double>(needed),
        static_cast<double>(peak - start) / static_cast<double>(needed));
    return 0;
}
