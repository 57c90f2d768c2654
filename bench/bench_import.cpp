// quenmark-import on Gmsh meshes of a cube cut into about 10^4, 10^5 and
// 10^6 tetrahedra (six per cell of an n x n x n grid, written by Gmsh as
// .msh 4.1): the reading through Gmsh, the writing of the model file, the
// whole program, and the viewer's loading of its output.
#include <benchmark/benchmark.h>
#include <gmsh.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "import/gmsh_import.h"
#include "import/import_cli.h"
#include "import/model_writer.h"

namespace {

struct CubeSize {
    const char* label;  // "1e4", "1e5", "1e6"
    int n;
    std::uint64_t Tets() const { return 6ull * n * n * n; }
};

constexpr CubeSize kSizes[] = {{"1e4", 12}, {"1e5", 26}, {"1e6", 55}};

// The Gmsh mesh of the cube in the cache, meshed and written on first use.
std::string CachedCube(const CubeSize& size)
{
    const std::string stem = bench::CacheDir() + "/gmsh_cube_tet_" + std::to_string(size.n);
    const std::string path = stem + ".msh";
    if (std::filesystem::exists(path)) return path;
    // Gmsh chooses the format by the extension, so the temporary keeps it.
    const std::string temporary = stem + ".tmp" + std::to_string(::getpid()) + ".msh";
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::model::add("cube");
    const int point = gmsh::model::geo::addPoint(0, 0, 0);
    gmsh::vectorpair out;
    gmsh::model::geo::extrude({{0, point}}, 1, 0, 0, out, {size.n});
    gmsh::model::geo::extrude({{1, out[1].second}}, 0, 1, 0, out, {size.n});
    gmsh::model::geo::extrude({{2, out[1].second}}, 0, 0, 1, out, {size.n});
    gmsh::model::geo::synchronize();
    gmsh::model::mesh::generate(3);
    gmsh::option::setNumber("Mesh.SaveAll", 1);
    gmsh::option::setNumber("Mesh.MshFileVersion", 4.1);
    gmsh::write(temporary);
    gmsh::finalize();
    std::filesystem::rename(temporary, path);
    return path;
}

std::string OutputPath(const CubeSize& size)
{
    return bench::CacheDir() + "/imported_cube_tet_" + std::to_string(size.n) + "_" +
           std::to_string(::getpid()) + ".model";
}

// quenmark-import of input into output; throws when it fails.
void Import(const std::string& input, const std::string& output)
{
    const char* argv[] = {"quenmark-import", input.c_str(), output.c_str()};
    if (ImportMain(3, argv) != 0) throw std::runtime_error("cannot import " + input);
}

void Counters(benchmark::State& state, const CubeSize& size, const std::string& file)
{
    state.counters["per_tet"] = bench::TimePerItem(static_cast<double>(size.Tets()));
    state.counters["tets"] = static_cast<double>(size.Tets());
    state.counters["file_MB"] = static_cast<double>(bench::FileBytes(file)) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(bench::PeakRssBytes()) / 1e6;
}

void GmshRead(benchmark::State& state, const CubeSize& size)
{
    const std::string input = CachedCube(size);
    bench::CQuietStdout quiet;
    for (auto _ : state) {
        ImportedMesh mesh;
        if (!ReadGmshMesh(input, MeshReadOptions{}, mesh))
            throw std::runtime_error("cannot read " + input);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    Counters(state, size, input);
}

void WriteModel(benchmark::State& state, const CubeSize& size)
{
    const std::string input = CachedCube(size);
    const std::string output = OutputPath(size);
    bench::CQuietStdout quiet;
    ImportedMesh mesh;
    if (!ReadGmshMesh(input, MeshReadOptions{}, mesh))
        throw std::runtime_error("cannot read " + input);
    for (auto _ : state) {
        if (WriteImportedModel(output, mesh, ElemType::TET, "benchmark") == 0)
            throw std::runtime_error("cannot write " + output);
    }
    Counters(state, size, output);
    std::filesystem::remove(output);
}

void ImportProgram(benchmark::State& state, const CubeSize& size)
{
    const std::string input = CachedCube(size);
    const std::string output = OutputPath(size);
    bench::CQuietStdout quiet;
    for (auto _ : state) Import(input, output);
    Counters(state, size, output);
    std::filesystem::remove(output);
}

void LoadImported(benchmark::State& state, const CubeSize& size)
{
    const std::string input = CachedCube(size);
    const std::string output = OutputPath(size);
    bench::CQuietStdout quiet;
    Import(input, output);
    for (auto _ : state) bench::ReadModelOnce(output);
    Counters(state, size, output);
    std::filesystem::remove(output);
}

const int kRegistered = [] {
    for (const CubeSize& size : kSizes) {
        const std::string suffix = std::string("/TET/") + size.label;
        for (auto [name, fn] :
             {std::pair{"GmshRead", &GmshRead}, std::pair{"WriteModel", &WriteModel},
              std::pair{"ImportProgram", &ImportProgram},
              std::pair{"LoadImported", &LoadImported}}) {
            bench::RegisterRealTime(name + suffix, fn, size);
        }
    }
    return 0;
}();

}  // namespace
