// What the import tests share: the importer run in this process with its
// output captured, its lines sorted out, and an imported model loaded the
// way the viewer loads it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/load.h"
#include "process.h"

namespace importtest {

std::vector<std::string> Lines(const std::string& text);

// The "Error!-->" lines of an output.
std::vector<std::string> ErrorLines(const std::string& out);

// ImportMain in this process, its standard output and error captured.
testsupport::RunResult RunImport(const std::vector<std::string>& args);

// Expects only the importer's own lines: Gmsh must add none.
void ExpectOnlyOwnLines(const std::string& out);

// A model file loaded as the viewer loads it.
struct ImportedModel {
    explicit ImportedModel(std::unique_ptr<LoadedModel> model);

    std::unique_ptr<LoadedModel> loaded;
    const field::CNodeAry& nodes;
    const field::CElemAryRegistry& registry;
    const ViewSettings& view;
    const field::CElemAry* shown;

    // Components of variable varId at node i.
    std::array<double, 3> Var(std::uint32_t i, std::int32_t varId) const;
    std::array<double, 3> Pos(std::uint32_t i) const { return Var(i, view.posVarId); }
    std::array<double, 3> Disp(std::uint32_t i) const { return Var(i, view.dispVarId); }

    // The array of the given type, or nullptr.
    const field::CElemAry_UNS* Ary(ElemType type) const;
    std::uint32_t Count(ElemType type) const;
};

// After a failed load, reported here, an empty model, so that the test's
// own checks fail rather than the test process.
std::unique_ptr<ImportedModel> Load(const std::filesystem::path& path);

// A unit cube of n x n x n cells, extruded from a corner point: hexahedra
// when hex, else six tetrahedra per cell; with the boundary quadrangles or
// triangles, the 12 n edge lines and the 8 corner points. Gmsh writes it in
// the format its extension names.
void WriteCube(const std::filesystem::path& path, int n, bool hex, double mshVersion);

// The node sets of an array's elements, sorted: faces compared whatever
// their orientation and order.
std::vector<std::vector<std::uint32_t>> SortedRows(const field::CElemAry& ary);

// The signed volume of the tetrahedron on the four nodes.
double TetVolume(const ImportedModel& model, const std::uint32_t* nodes);

// The edges the viewer draws for the shown array, each as (smaller, larger);
// a pair drawn twice appears twice.
std::vector<std::pair<std::uint32_t, std::uint32_t>> DrawnEdges(const field::CElemAry& ary);

// A block of nx x ny x nz unit cubes as a .msh 2 file, the cubes cut
// alternately into two prisms and into six pyramids around a centre node,
// so that prisms and pyramids meet on every kind of face; every cell with
// positive volume in Gmsh's corner order.
struct Block {
    std::string msh;
    int prismCubes = 0;
    int pyramidCubes = 0;
};
Block PrismPyramidBlock(int nx, int ny, int nz);

}  // namespace importtest
