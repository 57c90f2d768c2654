// The whole quenmark-snapshot run on generated HEX grids of about 10^4, 10^5
// and 10^6 cells and on the bundled example: load, scene, offscreen context,
// render (one frame read back) and PNG write, each reported as a counter in
// milliseconds per run, plus the total as the benchmark's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "base/messages.h"
#include "bench_support.h"
#include "model/model_file.h"
#include "offscreen/offscreen_context.h"
#include "picture/png_writer.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Snapshot(benchmark::State& state, const std::string& path)
{
    const std::string out = bench::CacheDir() + "/bench_snapshot.png";
    double load = 0;
    double scene = 0;
    double context = 0;
    double render = 0;
    double write = 0;
    for (auto _ : state) {
        bench::CQuietStdout quiet;
        const Clock::time_point start = Clock::now();
        auto nodes = std::make_unique<field::CNodeAry>();
        auto registry = std::make_unique<field::CElemAryRegistry>();
        auto view = std::make_unique<ViewSettings>();
        ReadModelFile(path, *nodes, *registry, *view);
        const field::CElemAry* elemAry = PickElemAry(*registry, *view);
        if (elemAry == nullptr) {
            state.SkipWithError("no element array");
            break;
        }
        CheckElemAryNodes(*nodes, *elemAry);
        CheckViewVariables(*nodes, *view);
        const Clock::time_point loaded = Clock::now();
        Frame frame;
        const Scene drawn =
            AssembleScene({nodes.get(), {elemAry}, view->posVarId, view->dispVarId}, frame.view);
        const Clock::time_point assembled = Clock::now();
        std::string error;
        auto offscreen = COffscreenContext::Create(400, 400, error);
        if (offscreen == nullptr) {
            state.SkipWithError(error.c_str());
            break;
        }
        const Clock::time_point contextMade = Clock::now();
        Reshape(drawn, frame, 400, 400);
        DrawScene(drawn, frame);
        const std::vector<unsigned char> rgb = offscreen->ReadRgb();
        const Clock::time_point rendered = Clock::now();
        offscreen.reset();
        if (!WritePngRgb(out, 400, 400, rgb, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const Clock::time_point written = Clock::now();
        load += Milliseconds(start, loaded);
        scene += Milliseconds(loaded, assembled);
        context += Milliseconds(assembled, contextMade);
        render += Milliseconds(contextMade, rendered);
        write += Milliseconds(rendered, written);
    }
    std::remove(out.c_str());
    const auto perRun = benchmark::Counter::kAvgIterations;
    state.counters["load_ms"] = benchmark::Counter(load, perRun);
    state.counters["scene_ms"] = benchmark::Counter(scene, perRun);
    state.counters["context_ms"] = benchmark::Counter(context, perRun);
    state.counters["render_ms"] = benchmark::Counter(render, perRun);
    state.counters["write_ms"] = benchmark::Counter(write, perRun);
}

// The lambda made for each grid holds its own copy of size, because it is called only after this
// loop has ended.
const int kRegistered = [] {
    bench::RegisterRealTime("Snapshot/cantilever", Snapshot,
                            std::string(QUENMARK_SOURCE_DIR) + "/examples/cantilever.model");
    for (const bench::GridSize& size : bench::BenchGrids()) {
        if (size.type != ElemType::HEX) continue;
        // The file is made when the benchmark runs: a filtered run makes only those it needs.
        bench::RegisterRealTime("Snapshot/" + size.Name(), [size](benchmark::State& state) {
            Snapshot(state, bench::CachedModelFile(size));
        });
    }
    return 0;
}();

}  // namespace
