// What the benchmark programs share: the grid sizes, a cache of generated
// model files, a guard that keeps the model's messages off the report, and
// the registration and counters every benchmark uses alike.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grid/mesh_grid.h"
#include "standard_output.h"

namespace bench {

// One benchmark grid: about `cells` cells of one type. Names read
// "HEX/1e4"; a smoke run selects the smallest size with the filter "/1e4".
struct GridSize {
    ElemType type;
    const char* sizeLabel;  // "1e4", "1e5", "1e6"
    std::uint32_t nx, ny, nz;
    std::string Name() const;
    std::uint64_t Cells() const;
    grid::StructuredMesh Make() const;
};

// HEX, TET, QUAD and TRI grids of about 10^4, 10^5 and 10^6 cells each.
const std::vector<GridSize>& BenchGrids();

// The folder of generated model files: $QUENMARK_BENCH_CACHE, else
// $TMPDIR/quenmark-bench (or /tmp/quenmark-bench). Created when missing.
std::string CacheDir();

// The model file of the grid in the cache, written (atomically, through a
// temporary name) when it is not there yet.
std::string CachedModelFile(const GridSize& size);

// Size of a file in bytes, 0 when it cannot be read.
std::uint64_t FileBytes(const std::string& path);

// While alive, standard output goes to /dev/null, so that the messages
// the model writes on every load do not break up the benchmark report.
using testsupport::CQuietStdout;

// Peak resident set size of this process so far, in bytes.
std::uint64_t PeakRssBytes();

// Reads the model file at path into arrays of its own, as the viewer loads
// it, and drops them again.
void ReadModelOnce(const std::string& path);

// A counter of the time one of `items` takes, the items of one iteration.
benchmark::Counter TimePerItem(double items);

// The least of the repetitions' figures: with --benchmark_repetitions, the
// one least disturbed by other work on a shared machine.
double Least(const std::vector<double>& values);

// Registers fn(state, args...) under name, timed in real milliseconds.
template <typename Fn, typename... Args>
benchmark::internal::Benchmark* RegisterRealTime(const std::string& name, Fn&& fn, Args&&... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn),
                                        std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace bench
