// The three drawers' construction and AssembleScene on the benchmark grids
// (about 10^4, 10^5 and 10^6 cells of each type), loaded once from their
// model files: time per call and per cell.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "bench_support.h"
#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"
#include "model/model_file.h"
#include "scene/scene.h"

namespace {

// One loaded model; the benchmarks of a grid follow one another, so only
// the last grid's model is kept.
struct LoadedModel {
    // Holds GridSize::Name() of the loaded grid, such as "HEX/1e4"; Load compares it to tell
    // whether the model can be reused.
    std::string name;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAryRegistry> registry;
    ViewSettings view;
    // Borrowed, not owned, so Release clears it before the registry goes. Null also tells Load
    // that nothing usable is held, and it then reads again.
    const field::CElemAry* elemAry = nullptr;

    // The node array's destruction message stays off the report too.
    ~LoadedModel() { Release(); }
    LoadedModel() = default;
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;
    // The guard lives to the end of the body, so output stays silenced while both resets run. A
    // second call on a released model finds null pointers and changes nothing.
    void Release()
    {
        bench::CQuietStdout quiet;
        elemAry = nullptr;
        registry.reset();
        nodes.reset();
    }
};

// Returns the one shared model and reads a file only when the grid differs from the last call's.
// The old model is released before the new one is read, so two large models are not in memory
// together. A reference kept from an earlier call shows the new grid after a switch.
LoadedModel& Load(const bench::GridSize& size)
{
    static LoadedModel model;
    if (model.name == size.Name() && model.elemAry != nullptr) return model;
    model.Release();
    bench::CQuietStdout quiet;
    model.name = size.Name();
    model.nodes = std::make_unique<field::CNodeAry>();
    model.registry = std::make_unique<field::CElemAryRegistry>();
    ReadModelFile(bench::CachedModelFile(size), *model.nodes, *model.registry, model.view);
    model.elemAry = PickElemAry(*model.registry, model.view);
    return model;
}

void ReportPerCell(benchmark::State& state, const bench::GridSize& size)
{
    state.counters["per_cell"] = bench::TimePerItem(static_cast<double>(size.Cells()));
}

enum class Work { kFace, kEdgeDisplaced, kEdgeRest, kScene };

void Run(benchmark::State& state, const bench::GridSize& size, Work work)
{
    LoadedModel& model = Load(size);
    if (model.elemAry == nullptr) {
        state.SkipWithError("no element array");
        return;
    }
    const auto pos = static_cast<std::uint32_t>(model.view.posVarId);
    const auto disp = static_cast<std::uint32_t>(model.view.dispVarId);
    for (auto _ : state) {
        switch (work) {
        case Work::kFace: {
            CDrawerFace drawer(pos, disp, *model.nodes, *model.elemAry);
            benchmark::DoNotOptimize(drawer.Vertices().coords.data());
            break;
        }
        case Work::kEdgeDisplaced: {
            CDrawerEdge drawer(pos, disp, *model.nodes, *model.elemAry);
            benchmark::DoNotOptimize(drawer.Vertices().coords.data());
            break;
        }
        case Work::kEdgeRest: {
            CDrawerEdge drawer(pos, *model.nodes, *model.elemAry);
            benchmark::DoNotOptimize(drawer.Vertices().coords.data());
            break;
        }
        case Work::kScene: {
            CViewState view;
            auto scene = std::make_unique<Scene>(AssembleScene(
                {model.nodes.get(), {model.elemAry}, model.view.posVarId, model.view.dispVarId},
                view));
            state.PauseTiming();
            scene.reset();
            state.ResumeTiming();
            break;
        }
        }
        benchmark::ClobberMemory();
    }
    ReportPerCell(state, size);
}

// Runs before main, as the initializer of a static. The grids are the outer loop so that the four
// works of one grid follow one another and share one Load; with the loops swapped, each benchmark
// would read its model anew.
const int kRegistered = [] {
    const std::pair<const char*, Work> works[] = {{"DrawerFace", Work::kFace},
                                                  {"DrawerEdgeDisplaced", Work::kEdgeDisplaced},
                                                  {"DrawerEdgeRest", Work::kEdgeRest},
                                                  {"AssembleScene", Work::kScene}};
    for (const bench::GridSize& size : bench::BenchGrids()) {
        for (const auto& [name, work] : works) {
            bench::RegisterRealTime(std::string(name) + "/" + size.Name(), Run, size, work)
                ->ComputeStatistics("min", bench::Least);
        }
    }
    return 0;
}();

}  // namespace
