// ReadModelFile on generated model files of about 10^4, 10^5 and 10^6
// cells of each type: bytes per second and time per cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app/model_file.h"
#include "bench/bench_support.h"

namespace {

void ReadModel(benchmark::State& state, const bench::GridSize& size)
{
    const std::string path = bench::CachedModelFile(size);
    const std::uint64_t bytes = bench::FileBytes(path);
    bench::CQuietStdout quiet;
    for (auto _ : state) {
        field::CNodeAry nodes;
        field::CElemAryRegistry registry;
        ViewSettings view;
        ReadModelFile(path, nodes, registry, view);
        benchmark::DoNotOptimize(nodes.GetValues().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["per_cell"] = benchmark::Counter(
        static_cast<double>(size.Cells()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // SetBytesProcessed reports binary megabytes; this is decimal MB/s.
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

const int kRegistered = [] {
    for (const bench::GridSize& size : bench::BenchGrids()) {
        benchmark::RegisterBenchmark(("ReadModelFile/" + size.Name()).c_str(), ReadModel, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            // with --benchmark_repetitions: the fastest run, the one least
            // disturbed by other work on the machine
            ->ComputeStatistics("min", [](const std::vector<double>& v) {
                return *std::min_element(v.begin(), v.end());
            });
    }
    return 0;
}();

}  // namespace
