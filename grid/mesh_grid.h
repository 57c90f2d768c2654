// Structured grids of unit cells, for tests and benchmarks: the nodes, the
// connectivity, and a model file writer fast enough for millions of cells.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/write_beside.h"
#include "model/elem_ary_uns.h"
#include "topology/elem_type.h"

namespace grid {

// A grid as plain tables. Node v has its dim coordinates from v * dim on;
// element e its nodesPerElem node numbers (0-based) from e * nodesPerElem on.
struct StructuredMesh {
    ElemType type = ElemType::HEX;  // HEX, TET, QUAD or TRI
    std::uint32_t dim = 3;          // position components: 3 (volume) or 2 (QUAD, TRI)
    std::uint32_t nodeNum = 0;
    std::vector<double> positions;  // nodeNum * dim
    std::uint32_t nodesPerElem = 0;
    std::uint32_t elemNum = 0;
    std::vector<std::uint32_t> connectivity;  // elemNum * nodesPerElem, 0-based node numbers
};

// nx * ny * nz unit cubes. Node (i, j, k) is number i + (nx + 1) * (j + (ny + 1) * k)
// at (i, j, k); cells run x fastest, then y, then z, and every hex is
// positively oriented (its faces in the topology table's order point outwards).
// The counts must stay below 2^32 (nodes) and 2^32 / 8 (connectivity entries).
StructuredMesh MakeHexGrid(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz);

// The hex grid with every cube cut into six tets around its diagonal from
// (i, j, k) to (i + 1, j + 1, k + 1). All cubes are cut alike, so two cubes
// cut their shared face along the same diagonal and the tets meet face to
// face. Every tet has positive volume. Cube c holds tets 6c to 6c + 5.
StructuredMesh MakeTetGrid(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz);

// nx * ny unit squares in the plane, node (i, j) is i + (nx + 1) * j, every
// quad counter-clockwise.
StructuredMesh MakeQuadGrid(std::uint32_t nx, std::uint32_t ny);

// The quad grid with every square cut into two counter-clockwise triangles
// along its diagonal from (i, j) to (i + 1, j + 1). Square c holds 2c, 2c + 1.
StructuredMesh MakeTriGrid(std::uint32_t nx, std::uint32_t ny);

// The grid of the type: MakeHexGrid or MakeTetGrid of nx * ny * nz cubes,
// MakeQuadGrid of nx * ny squares (nz unused), MakeTriGrid for any other type.
StructuredMesh MakeGrid(ElemType type, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz);

// A CElemAry_UNS holding the mesh's connectivity (through SetElems).
std::unique_ptr<field::CElemAry_UNS> MakeElemAry(const StructuredMesh& mesh);

// The displacement that WriteModelFile writes for the node at pos (dim
// coordinates): the grid bent like a cantilever clamped at x = 0, scaled so
// that the free end moves by displacementScale times the length in x.
void BendingDisplacement(const StructuredMesh& mesh, const double* pos, double displacementScale,
                         double* disp);

// Writes a whole model file: node block (variables "pos" id 1 with dim components and "disp" id 2
// with dim components, the bending displacement above), one element block (id 1), a view block
// showing array 1 with pos 1 and disp 2. Values printed with 9 significant digits (the shortest
// such form). The file is written whole or not at all, through field::WriteFileBeside (a
// temporary file beside it, renamed over it once complete; "-" is standard output), so that a
// failed write leaves what was there. False, with the message line of TellWriteFailure, when
// the file cannot be written; failure, when given, then says why.
bool WriteModelFile(const std::string& path, const StructuredMesh& mesh,
                    double displacementScale = 0.1, field::WriteFailure* failure = nullptr);

// The message line for a model file that cannot be written to path: the model library's
// "Cannot Open File" when no file could be made there (refused or not created), otherwise
// "Cannot write " and the path.
void TellWriteFailure(const std::string& path, const field::WriteFailure& failure);

}  // namespace grid
