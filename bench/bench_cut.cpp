// What a move of the plane costs in quenmark-view on the benchmark's HEX
// and TET grids: the cut layers made again for a clip and for a slice
// through the middle, each plane a step along x from the last, as PageUp
// moves it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "bench_support.h"
#include "model_builders.h"
#include "scene/cut.h"
#include "scene/scene.h"

namespace {

// One grid's scene; the benchmarks of a grid follow one another, so only
// the last grid's is kept.
struct GridScene {
    std::string name;
    grid::StructuredMesh mesh;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAry_UNS> elems;
    std::unique_ptr<Scene> scene;
};

GridScene& Build(const bench::GridSize& size)
{
    static GridScene built;
    if (built.name == size.Name()) return built;
    bench::CQuietStdout quiet;
    built.scene.reset();
    built.name = size.Name();
    built.mesh = size.Make();
    built.nodes =
        testsupport::MakeNodeAry(built.mesh.nodeNum,
                                 {{1, built.mesh.dim, "pos", built.mesh.positions},
                                  {2, built.mesh.dim, "disp",
                                   std::vector<double>(built.mesh.positions.size(), 0.0)}});
    built.elems = grid::MakeElemAry(built.mesh);
    CViewState view;
    built.scene = std::make_unique<Scene>(
        AssembleScene({built.nodes.get(), {built.elems.get()}, 1, 2}, view));
    return built;
}

// kClip and kSlice: the cut layers made again (ApplyCut); kClipFaces: the
// distances and the clipper's kept elements and outer faces alone, what a
// lighter picture of the clip needs.
// kClipLight: ApplyCut of the clip with only what the lighter picture of
// a moving plane needs.
enum class Work { kClip, kSlice, kClipFaces, kClipLight };

void Run(benchmark::State& state, const bench::GridSize& size, Work work)
{
    GridScene& built = Build(size);
    std::unique_ptr<CClipper> clipper;
    if (work == Work::kClipFaces) clipper = std::make_unique<CClipper>(*built.elems);
    // the middle of the grid, then a fiftieth of its length further each time
    const double step = size.nx / 50.0;
    double at = size.nx / 2.0 + 0.01;
    for (auto _ : state) {
        Plane plane;
        MakePlane({1, 0, 0}, at, plane);
        if (clipper) {
            clipper->Cut(NodeDistances(*built.nodes, 1, plane), KeptSide::Negative);
            benchmark::DoNotOptimize(clipper->OuterFaces().conn.data());
        } else {
            CutRequest request;
            if (work == Work::kClip || work == Work::kClipLight) {
                request.clip = Clip{plane, KeptSide::Negative};
            }
            if (work == Work::kSlice) request.slice = plane;
            ApplyCut(*built.scene, request, Shown{},
                     work == Work::kClipLight ? SceneDetail::Light : SceneDetail::Full);
            benchmark::DoNotOptimize(built.scene->cuts.get());
        }
        at += step;
        if (at > size.nx * 0.9) at = size.nx / 2.0 + 0.01;
    }
    state.counters["per_cell"] = bench::TimePerItem(static_cast<double>(size.Cells()));
}

const int kRegistered = [] {
    const std::pair<const char*, Work> works[] = {{"Clip", Work::kClip},
                                                  {"Slice", Work::kSlice},
                                                  {"ClipFaces", Work::kClipFaces},
                                                  {"ClipLight", Work::kClipLight}};
    for (const bench::GridSize& size : bench::BenchGrids()) {
        if (size.type != ElemType::HEX && size.type != ElemType::TET) continue;
        for (const auto& [name, work] : works) {
            bench::RegisterRealTime(std::string(name) + "/" + size.Name(), Run, size, work)
                ->ComputeStatistics("min", bench::Least);
        }
    }
    return 0;
}();

}  // namespace
