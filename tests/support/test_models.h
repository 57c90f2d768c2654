// Small model files of three-component positions written by the tests.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct TestMesh {
    const char* type;  // "TRI", "QUAD", "TET", "HEX"
    int nodesPerElem;
    std::vector<std::array<double, 3>> pos;   // one position per node
    std::vector<std::array<double, 3>> disp;  // empty: no displacement
    std::vector<std::vector<int>> elems;      // 0-based node numbers
};

// The model file text of a mesh (model_builders.h's ModelText): positions
// id 1, displacement id 2, the element array id 1; view ids as given.
std::string ModelText(const TestMesh& mesh, int elemAryId = 1, int posVarId = 1, int dispVarId = 2);

// The unit square as one QUAD, at rest.
TestMesh UnitQuad();
// A block of nx x ny x nz unit HEX cells, moved by (dx, dy, 0) times the
// height z of each node, so both shapes show.
TestMesh HexBlock(int nx, int ny, int nz, double dx, double dy);

// Unit HEX cells by their lowest corner: three along x, one behind the
// first along y and one on top of it, so that every view of the block is
// told apart from its mirror image.
std::set<std::array<int, 3>> LBlockCells();
// Those cells as a mesh at rest; only the corners the cells use are nodes.
TestMesh LBlock();

// A model file for the programs that load as quenmark does: the unit quad
// first, then ones on which the loading fails.
struct LoadingCase {
    const char* name;
    std::string text;  // the file's text; empty: no file at all
};
std::vector<LoadingCase> LoadingCases();

}  // namespace testsupport
