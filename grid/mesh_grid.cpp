#include "grid/mesh_grid.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "base/messages.h"
#include "format/block_writer.h"

namespace grid {

namespace {

// The six tets of a unit cube, as corner numbers dx + 2 dy + 4 dz. Each
// walks from corner 0 to corner 7 along one axis order; the odd orders have
// their last two corners swapped, so that all six have positive volume.
constexpr std::uint32_t kCubeTets[6][4] = {
    {0, 1, 3, 7},  // x, y, z
    {0, 1, 7, 5},  // x, z, y (odd)
    {0, 2, 7, 3},  // y, x, z (odd)
    {0, 2, 6, 7},  // y, z, x
    {0, 4, 5, 7},  // z, x, y
    {0, 4, 7, 6},  // z, y, x (odd)
};

// Hex local node k as a cube corner: 0..3 counter-clockwise at the bottom
// seen from above, 4..7 above them.
constexpr std::uint32_t kHexCorners[8] = {0, 1, 3, 2, 4, 5, 7, 6};

struct Grid3 {
    std::uint32_t nx, ny, nz;
    std::uint32_t Node(std::uint32_t i, std::uint32_t j, std::uint32_t k) const
    {
        return i + (nx + 1) * (j + (ny + 1) * k);
    }
    // The node at cube corner c (dx + 2 dy + 4 dz) of cell (i, j, k).
    std::uint32_t Corner(std::uint32_t i, std::uint32_t j, std::uint32_t k, std::uint32_t c) const
    {
        return Node(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
    }
};

// Nodes at the integer points of [0, nx] x [0, ny], x [0, nz] in 3D (nz is
// 0 in 2D), x fastest.
void FillPositions(StructuredMesh& mesh, std::uint32_t dim, std::uint32_t nx, std::uint32_t ny,
                   std::uint32_t nz)
{
    const std::size_t nodes = std::size_t{nx + 1} * (ny + 1) * (nz + 1);
    assert(nodes < (std::size_t{1} << 32));
    mesh.dim = dim;
    mesh.nodeNum = static_cast<std::uint32_t>(nodes);
    mesh.positions.resize(nodes * dim);
    double* out = mesh.positions.data();
    for (std::uint32_t k = 0; k <= nz; ++k) {
        for (std::uint32_t j = 0; j <= ny; ++j) {
            for (std::uint32_t i = 0; i <= nx; ++i) {
                *out++ = i;
                *out++ = j;
                if (dim == 3) *out++ = k;
            }
        }
    }
}

// Room for elems elements of the mesh's node count each.
std::uint32_t* ResizeCells(StructuredMesh& mesh, std::size_t elems)
{
    assert(elems * mesh.nodesPerElem < (std::size_t{1} << 32));
    mesh.elemNum = static_cast<std::uint32_t>(elems);
    mesh.connectivity.resize(elems * mesh.nodesPerElem);
    return mesh.connectivity.data();
}

// A volume grid of g's cells, each cut into perCell elements of
// nodesPerElem nodes, emitted by fill(g, i, j, k, out) for cell (i, j, k),
// x fastest.
template <typename Fill>
StructuredMesh MakeGrid3(ElemType type, std::uint32_t nodesPerElem, std::uint32_t perCell,
                         const Grid3& g, Fill fill)
{
    StructuredMesh mesh;
    mesh.type = type;
    FillPositions(mesh, 3, g.nx, g.ny, g.nz);
    mesh.nodesPerElem = nodesPerElem;
    std::uint32_t* out = ResizeCells(mesh, std::size_t{g.nx} * g.ny * g.nz * perCell);
    for (std::uint32_t k = 0; k < g.nz; ++k) {
        for (std::uint32_t j = 0; j < g.ny; ++j) {
            for (std::uint32_t i = 0; i < g.nx; ++i) out = fill(g, i, j, k, out);
        }
    }
    return mesh;
}

// A plane grid of nx x ny squares, each cut into perCell elements of
// nodesPerElem nodes, emitted by fill(n0, row, out) from the square's
// lowest node n0 and the node count of a grid row, x fastest.
template <typename Fill>
StructuredMesh MakeGrid2(ElemType type, std::uint32_t nodesPerElem, std::uint32_t perCell,
                         std::uint32_t nx, std::uint32_t ny, Fill fill)
{
    StructuredMesh mesh;
    mesh.type = type;
    FillPositions(mesh, 2, nx, ny, 0);
    mesh.nodesPerElem = nodesPerElem;
    std::uint32_t* out = ResizeCells(mesh, std::size_t{nx} * ny * perCell);
    const std::uint32_t row = nx + 1;
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i) out = fill(i + row * j, row, out);
    }
    return mesh;
}

}  // namespace

StructuredMesh MakeHexGrid(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
{
    return MakeGrid3(ElemType::HEX, 8, 1, {nx, ny, nz},
                     [](const Grid3& g, std::uint32_t i, std::uint32_t j, std::uint32_t k,
                        std::uint32_t* out) {
                         for (std::uint32_t corner : kHexCorners) {
                             *out++ = g.Corner(i, j, k, corner);
                         }
                         return out;
                     });
}

StructuredMesh MakeTetGrid(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
{
    return MakeGrid3(ElemType::TET, 4, 6, {nx, ny, nz},
                     [](const Grid3& g, std::uint32_t i, std::uint32_t j, std::uint32_t k,
                        std::uint32_t* out) {
                         for (const auto& tet : kCubeTets) {
                             for (std::uint32_t corner : tet) *out++ = g.Corner(i, j, k, corner);
                         }
                         return out;
                     });
}

StructuredMesh MakeQuadGrid(std::uint32_t nx, std::uint32_t ny)
{
    return MakeGrid2(ElemType::QUAD, 4, 1, nx, ny,
                     [](std::uint32_t n0, std::uint32_t row, std::uint32_t* out) {
                         *out++ = n0;
                         *out++ = n0 + 1;
                         *out++ = n0 + 1 + row;
                         *out++ = n0 + row;
                         return out;
                     });
}

StructuredMesh MakeTriGrid(std::uint32_t nx, std::uint32_t ny)
{
    return MakeGrid2(ElemType::TRI, 3, 2, nx, ny,
                     [](std::uint32_t n0, std::uint32_t row, std::uint32_t* out) {
                         *out++ = n0;
                         *out++ = n0 + 1;
                         *out++ = n0 + 1 + row;
                         *out++ = n0;
                         *out++ = n0 + 1 + row;
                         *out++ = n0 + row;
                         return out;
                     });
}

StructuredMesh MakeGrid(ElemType type, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
{
    switch (type) {
    case ElemType::HEX: return MakeHexGrid(nx, ny, nz);
    case ElemType::TET: return MakeTetGrid(nx, ny, nz);
    case ElemType::QUAD: return MakeQuadGrid(nx, ny);
    default: return MakeTriGrid(nx, ny);
    }
}

std::unique_ptr<field::CElemAry_UNS> MakeElemAry(const StructuredMesh& mesh)
{
    auto array = std::make_unique<field::CElemAry_UNS>();
    array->SetElems(ElemTypeName(mesh.type), mesh.elemNum, mesh.nodesPerElem,
                    mesh.connectivity.data());
    return array;
}

void BendingDisplacement(const StructuredMesh& mesh, const double* pos, double displacementScale,
                         double* disp)
{
    // Extent of the grid: the last node sits at the far corner.
    const double* last = mesh.positions.data() + (std::size_t{mesh.nodeNum} - 1) * mesh.dim;
    const double length = last[0] > 0.0 ? last[0] : 1.0;
    const double s = pos[0] / length;
    // Deflection w(s) = scale * length * (1 - cos(pi s / 2)) of the height
    // direction (z in 3D, y in 2D); sections turn with the slope dw/dx.
    // Trigonometric rather than polynomial, so that the values need all
    // nine digits, as measured data would.
    constexpr double kQuarter = 1.5707963267948966;
    const double deflection = displacementScale * length * (1.0 - std::cos(kQuarter * s));
    const double slope = displacementScale * kQuarter * std::sin(kQuarter * s);
    const std::uint32_t up = mesh.dim - 1;
    const double height = pos[up] - 0.5 * last[up];
    disp[0] = -height * slope;
    disp[up] = deflection;
    if (mesh.dim == 3) {
        // A little spread across the width, so that no component is zero.
        disp[1] = 0.05 * displacementScale * (pos[1] - 0.5 * last[1]) * std::sin(kQuarter * s);
    }
}

bool WriteModelFile(const std::string& path, const StructuredMesh& mesh, double displacementScale,
                    field::WriteFailure* failure)
{
    field::WriteFailure unasked;
    field::WriteFailure& failed = failure != nullptr ? *failure : unasked;
    int writeError = 0;
    const bool written = field::WriteFileBeside(
        path,
        [&](std::FILE* file, std::string&) {
            field::CBlockWriter out(file, 9);
            const std::uint32_t dim = mesh.dim;
            out.NodeBlockHead("NODE_ARY", 1, mesh.nodeNum,
                              {VarRecord{1, NodeVar{"pos", dim, 0}},
                               VarRecord{2, NodeVar{"disp", dim, 0}}});
            double row[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            for (std::uint32_t v = 0; v < mesh.nodeNum; ++v) {
                const double* pos = mesh.positions.data() + std::size_t{v} * dim;
                BendingDisplacement(mesh, pos, displacementScale, row + dim);
                for (std::uint32_t c = 0; c < dim; ++c) row[c] = pos[c];
                // no "-0": a zero is written as 0, whatever its sign
                for (std::uint32_t c = 0; c < 2 * dim; ++c) row[c] += 0.0;
                out.NodeRow(std::uint64_t{v} + 1, std::span<const double>(row, 2 * dim));
            }
            out.ElemBlock(1, mesh.type, mesh.elemNum, mesh.nodesPerElem, mesh.connectivity.data());
            out.ViewBlock(std::string(ElemTypeName(mesh.type)) + " grid", "VECTOR", 1, 1, 2);
            if (out.Finish()) return true;
            writeError = out.Error();
            return false;
        },
        failed);
    if (written) return true;
    // the block writer's errno, when the stream did not keep it
    if (failed.error == 0) failed.error = writeError;
    TellWriteFailure(path, failed);
    return false;
}

void TellWriteFailure(const std::string& path, const field::WriteFailure& failure)
{
    using Stage = field::WriteFailure::Stage;
    if (failure.stage == Stage::kRefuse || failure.stage == Stage::kCreate) {
        field::WriteLine(field::kCannotOpenFile);
    } else {
        field::WriteError("Cannot write " + field::PrintableName(path));
    }
}

}  // namespace grid
