// ReadModelFile on generated model files of about 10^4, 10^5 and 10^6
// cells of each type: bytes per second and time per cell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"

namespace {

void ReadModel(benchmark::State& state, const bench::GridSize& size)
{
    const std::string path = bench::CachedModelFile(size);
    const std::uint64_t bytes = bench::FileBytes(path);
    bench::CQuietStdout quiet;
    for (auto _ : state) {
        bench::ReadModelOnce(path);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["per_cell"] = bench::TimePerItem(static_cast<double>(size.Cells()));
    // SetBytesProcessed reports binary megabytes; this is decimal MB/s.
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

const int kRegistered = [] {
    for (const bench::GridSize& size : bench::BenchGrids()) {
        bench::RegisterRealTime("ReadModelFile/" + size.Name(), ReadModel, size)
            ->ComputeStatistics("min", bench::Least);
    }
    return 0;
}();

}  // namespace
