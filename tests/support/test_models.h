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

// One element array of a model of several.
struct TestArray {
    int id;
    const char* type;  // "TRI", "QUAD", "TET", "HEX", "LINE"
    int nodesPerElem;
    std::vector<std::vector<int>> elems;  // 0-based node numbers
};

// Several element arrays over one node block, in their order; the view
// block names viewArrayId, the positions (id 1) and the displacement (id 2).
struct MixedMesh {
    std::vector<std::array<double, 3>> pos;
    std::vector<std::array<double, 3>> disp;  // empty: no displacement
    std::vector<TestArray> arrays;
    int viewArrayId = 1;
};

std::string ModelText(const MixedMesh& mesh);

// Unit cubes of a lattice as HEX cells or cut into six TET cells each, on
// shared nodes. The cut is Kuhn's (a tetrahedron for each order of the
// axes, along the cube's diagonal from its lowest corner), the same in
// every cube, so that neighbouring cubes cut their common side alike.
class CCubeMesh {
public:
    // Adds the cube whose lowest corner is cell, to the array of that id
    // (made at its first cube) as one HEX or as six TETs.
    void AddHex(int arrayId, const std::array<int, 3>& cell);
    void AddTets(int arrayId, const std::array<int, 3>& cell);
    MixedMesh mesh;

private:
    int Node(const std::array<int, 3>& corner);
    TestArray& Array(int id, const char* type, int nodesPerElem);
    std::vector<std::pair<std::array<int, 3>, int>> numbers;
};

// The meshes by others that drew in part: the 2 x 2 x 2 block without its
// far corner, the three cubes beside the gap in TETs (array 2), the other
// four HEX (array 1, the view block's; MFEM's Fichera corner); a beam of
// five HEX cubes (array 1) and two TET cubes at its end (array 2, the view
// block's); a flat shell of QUADs (array 1, the view block's) and TRIs
// (array 2) side by side.
MixedMesh FicheraCorner();
MixedMesh BeamWithTetCubes();
MixedMesh TriQuadShell();

// A model file for the programs that load as quenmark does: the unit quad
// first, then ones on which the loading fails.
struct LoadingCase {
    const char* name;
    std::string text;  // the file's text; empty: no file at all
};
std::vector<LoadingCase> LoadingCases();

}  // namespace testsupport
