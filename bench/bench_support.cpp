/*
 * Supplies the benchmarks with their input and turns raw figures into report counters. A row of
 * the grid table gives a mesh its type and cell counts; these form a file name in the cache
 * folder, and the mesh is generated and written only when no file of that name exists. Later runs
 * therefore read the same file again instead of generating it. Failures to create the folder or
 * the file surface as exceptions, while an unreadable file size is reported as 0.
 */
#include "bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "model/model_file.h"

namespace bench {

namespace {

// Part of the cached file names: bump it when the generator's output changes.
constexpr const char* kFormatVersion = "v2";

}  // namespace

std::string GridSize::Name() const { return std::string(ElemTypeName(type)) + "/" + sizeLabel; }

// The first factor is widened, so the product is taken in 64 bits. A TET grid has six cells per
// cube and a TRI grid two per square: 55 x 55 x 55 is 166,375 cubes and so 998,250 tetrahedra.
std::uint64_t GridSize::Cells() const
{
    const std::uint64_t cubes = std::uint64_t{nx} * ny * nz;
    switch (type) {
    case ElemType::TET: return cubes * 6;
    case ElemType::TRI: return cubes * 2;
    default: return cubes;
    }
}

grid::StructuredMesh GridSize::Make() const { return grid::MakeGrid(type, nx, ny, nz); }

const std::vector<GridSize>& BenchGrids()
{
    // Built on the first call, so that the registrations in other files can use it while statics
    // are still being initialized.
    static const std::vector<GridSize> grids = {
        {ElemType::HEX, "1e4", 22, 22, 22},      // 10,648 cells
        {ElemType::HEX, "1e5", 46, 46, 46},      // 97,336
        {ElemType::HEX, "1e6", 100, 100, 100},   // 1,000,000
        {ElemType::TET, "1e4", 12, 12, 12},      // 10,368
        {ElemType::TET, "1e5", 26, 26, 26},      // 105,456
        {ElemType::TET, "1e6", 55, 55, 55},      // 998,250
        {ElemType::QUAD, "1e4", 100, 100, 1},    // 10,000
        {ElemType::QUAD, "1e5", 316, 316, 1},    // 99,856
        {ElemType::QUAD, "1e6", 1000, 1000, 1},  // 1,000,000
        {ElemType::TRI, "1e4", 71, 71, 1},       // 10,082
        {ElemType::TRI, "1e5", 224, 224, 1},     // 100,352
        {ElemType::TRI, "1e6", 707, 707, 1},     // 999,698
    };
    return grids;
}

std::string CacheDir()
{
    std::string dir;
    // A variable set to the empty string counts as unset, here and for TMPDIR below.
    if (const char* env = std::getenv("QUENMARK_BENCH_CACHE"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quenmark-bench";
    }
    std::filesystem::create_directories(dir);
    return dir;
}

std::string CachedModelFile(const GridSize& size)
{
    std::string path = CacheDir() + "/" + ElemTypeName(size.type) + "_" + std::to_string(size.nx) +
                       "x" + std::to_string(size.ny);
    if (size.type == ElemType::HEX || size.type == ElemType::TET)
        path += "x" + std::to_string(size.nz);
    path += std::string("_") + kFormatVersion + ".model";
    // A file is accepted by its name alone and its content is not compared, which is why the
    // version is part of the name.
    if (std::filesystem::exists(path)) return path;
    // Parallel smoke runs may generate the same file: each writes its own
    // temporary and renames it into place.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    if (!grid::WriteModelFile(temporary, size.Make())) {
        throw std::runtime_error("cannot write " + temporary);
    }
    // Within one folder the rename is a single step, so another process sees either no file or a
    // whole one.
    std::filesystem::rename(temporary, path);
    return path;
}

std::uint64_t FileBytes(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : bytes;
}

std::uint64_t PeakRssBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes. The peak does not fall again, so a benchmark
    // also reports what earlier ones in the same process reached.
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Silencing the messages is left to the caller. The arrays are freed on return, so a timed call
// includes that too.
void ReadModelOnce(const std::string& path)
{
    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    ViewSettings view;
    ReadModelFile(path, nodes, registry, view);
    benchmark::DoNotOptimize(nodes.GetValues().data());
}

// The rate is items times iterations per second, and kInvert turns it into seconds per item:
// 10,000 items in 100 iterations over 2 s is 500,000 per second, so 2 microseconds each.
benchmark::Counter TimePerItem(double items)
{
    return benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate |
                                         benchmark::Counter::kInvert);
}

// The values must not be empty, since the iterator found is dereferenced unchecked.
double Least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

}  // namespace bench
