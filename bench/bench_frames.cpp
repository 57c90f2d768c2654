// One frame of the scene drawn offscreen at 800 x 600, on the HEX
// benchmark grids seen from iso: the full picture of each edge mode, and
// the lighter one that a move draws, grey and lit. The time per frame
// includes glFinish, so it is the renderer's whole work.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "model/load.h"
#include "offscreen/offscreen_context.h"
#include "scene/camera.h"
#include "scene/render.h"
#include "scene/scene.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// How a frame is drawn.
enum class Draw { kFull, kLight };

struct Case {
    const char* name;
    Draw draw;
    EdgeMode edges;
    EdgeMode rest;
    bool lit;
};

const Case kCases[] = {
    {"Full/mesh", Draw::kFull, EdgeMode::Mesh, EdgeMode::Mesh, false},
    {"Full/surface", Draw::kFull, EdgeMode::Surface, EdgeMode::Surface, false},
    {"Full/feature", Draw::kFull, EdgeMode::Feature, EdgeMode::Feature, false},
    {"Full/lit_surface", Draw::kFull, EdgeMode::Surface, EdgeMode::Surface, true},
    {"Full/no_edges", Draw::kFull, EdgeMode::None, EdgeMode::None, false},
    {"Full/surface_none", Draw::kFull, EdgeMode::Surface, EdgeMode::None, false},
    {"Light/mesh", Draw::kLight, EdgeMode::Mesh, EdgeMode::Mesh, false},
    {"Light/lit", Draw::kLight, EdgeMode::Mesh, EdgeMode::Mesh, true},
    {"Light/no_edges", Draw::kLight, EdgeMode::None, EdgeMode::None, false},
    {"Light/no_rest", Draw::kLight, EdgeMode::Mesh, EdgeMode::None, false},
    {"Light/lit_no_edges", Draw::kLight, EdgeMode::None, EdgeMode::None, true},
};

// The model of the last grid asked for, and an offscreen context to draw
// into; the benchmarks of a grid follow one another.
struct Loaded {
    std::string name;
    std::unique_ptr<LoadedModel> model;
};

Loaded& Load(const bench::GridSize& size)
{
    static Loaded loaded;
    if (loaded.name == size.Name() && loaded.model) return loaded;
    bench::CQuietStdout quiet;
    loaded.model.reset();
    loaded.model = LoadModel(bench::CachedModelFile(size));
    loaded.name = size.Name();
    return loaded;
}

void Frames(benchmark::State& state, const bench::GridSize& size, const Case& row)
{
    std::string error;
    const auto context = COffscreenContext::Create(kWidth, kHeight, error);
    if (context == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const LoadedModel& model = *Load(size).model;
    Frame frame;
    frame.view.camera = MakeCamera({StandardView::Iso, 20.0, 10.0, 1.0});
    frame.shown = {true, row.edges, row.rest, row.lit};
    Scene scene;
    {
        bench::CQuietStdout quiet;
        scene = AssembleScene(
            {model.nodes.get(), {model.elemAry}, model.view->posVarId, model.view->dispVarId, 1.0},
            frame.view, frame.shown);
        if (row.draw != Draw::kFull) PrepareLayers(scene, frame.shown, SceneDetail::Light);
    }
    Reshape(scene, frame, kWidth, kHeight);
    // what a frame hands over: the surface's faces and the lines of the edges
    const SceneDetail detail = row.draw == Draw::kFull ? SceneDetail::Full : SceneDetail::Light;
    double lines = 0.0;
    for (const ArrayLayers& layers : scene.arrays) {
        for (const bool displaced : {true, false}) {
            const CDrawerEdge* layer =
                DrawnLayer(layers, displaced,
                           displaced ? frame.shown.displacedEdges : frame.shown.restEdges, detail);
            if (layer != nullptr) lines += layer->EdgeNum();
        }
    }
    state.counters["faces"] = scene.Surface(row.lit, detail)->FaceNum();
    state.counters["lines"] = lines;
    for (auto _ : state) {
        switch (row.draw) {
        case Draw::kFull: DrawScene(scene, frame); break;
        case Draw::kLight: DrawScene(scene, frame, SceneDetail::Light); break;
        }
        glFinish();
    }
}

const int kRegistered = [] {
    for (const bench::GridSize& size : bench::BenchGrids()) {
        if (size.type != ElemType::HEX) continue;
        for (const Case& row : kCases) {
            bench::RegisterRealTime(std::string("Frame/") + row.name + "/" + size.Name(),
                                    [size, row](benchmark::State& state) {
                                        Frames(state, size, row);
                                    });
        }
    }
    return 0;
}();

}  // namespace
