// MakeNeighbors, MakeBoundary and MakeEdgeList on HEX and TET grids of about
// 10^4, 10^5 and 10^6 cells, with the node-to-element index they start from:
// time per call and per cell.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "grid/mesh_grid.h"
#include "model/elem_ary_uns.h"

namespace {

// The element count is that of one iteration: the items processed need it multiplied by the
// iterations, while TimePerItem does that itself.
void ReportPerCell(benchmark::State& state, const field::CElemAry_UNS& ary)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ary.GetElemNum());
    state.counters["per_cell"] = bench::TimePerItem(static_cast<double>(ary.GetElemNum()));
}

// The mesh is made in memory before the loop, so only the index is timed. The array start is
// reused, while elems begins empty each time, which puts its allocation inside the measurement.
void NodeElemIndex(benchmark::State& state, const bench::GridSize& size)
{
    const auto ary = grid::MakeElemAry(size.Make());
    std::vector<std::uint32_t> start(std::size_t{ary->GetNodeNum()} + 1);
    for (auto _ : state) {
        std::uint32_t total = 0;
        std::vector<std::uint32_t> elems;
        ary->MakeNodeElemIndex(ary->GetNodeNum(), start, total, elems);
        benchmark::DoNotOptimize(elems.data());
    }
    ReportPerCell(state, *ary);
}

void Neighbors(benchmark::State& state, const bench::GridSize& size)
{
    const auto ary = grid::MakeElemAry(size.Make());
    // One entry for each face of each element: the smallest HEX grid has 10,648 cells of six
    // faces, so 63,888 entries. It is allocated once, ahead of the timed loop.
    std::vector<std::int32_t> neighbors(std::size_t{ary->GetElemNum()} *
                                        TopologyOf(ary->GetElemType()).faceCount);
    for (auto _ : state) {
        ary->MakeNeighbors(neighbors);
        benchmark::DoNotOptimize(neighbors.data());
        // The array outlives the iteration, so the compiler is made to treat its contents as used;
        // otherwise it could drop writes that the next iteration repeats.
        benchmark::ClobberMemory();
    }
    ReportPerCell(state, *ary);
}

void Boundary(benchmark::State& state, const bench::GridSize& size)
{
    const auto ary = grid::MakeElemAry(size.Make());
    for (auto _ : state) {
        // The result is freed at the end of each iteration, within the timed part.
        std::unique_ptr<field::CElemAry> boundary = ary->MakeBoundary();
        benchmark::DoNotOptimize(boundary.get());
    }
    ReportPerCell(state, *ary);
}

void EdgeList(benchmark::State& state, const bench::GridSize& size)
{
    const auto ary = grid::MakeElemAry(size.Make());
    for (auto _ : state) {
        std::uint32_t edgeNum = 0;
        std::vector<NodePair> edges;
        ary->MakeEdgeList(edgeNum, edges);
        benchmark::DoNotOptimize(edges.data());
    }
    ReportPerCell(state, *ary);
}

const int kRegistered = [] {
    using Fn = void (*)(benchmark::State&, const bench::GridSize&);
    const std::pair<const char*, Fn> operations[] = {{"MakeNodeElemIndex", NodeElemIndex},
                                                     {"MakeNeighbors", Neighbors},
                                                     {"MakeBoundary", Boundary},
                                                     {"MakeEdgeList", EdgeList}};
    // Each benchmark makes its own mesh and shares nothing with the next, so the order of these
    // loops does not affect the work done.
    for (const auto& [name, fn] : operations) {
        for (const bench::GridSize& size : bench::BenchGrids()) {
            // Six of the twelve grids pass, which with four operations makes 24 benchmarks.
            if (size.type != ElemType::HEX && size.type != ElemType::TET) continue;
            bench::RegisterRealTime(std::string(name) + "/" + size.Name(), fn, size)
                ->ComputeStatistics("min", bench::Least);
        }
    }
    return 0;
}();

}  // namespace
