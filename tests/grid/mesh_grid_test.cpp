/*
 * Checks structured grids of hexahedra, tetrahedra, quadrilaterals and triangles against counts,
 * orientation and conformity worked out apart from the generator, then checks the element array
 * and the model file made from them. One table of cases feeds a parameterized fixture, and each
 * test builds its own grid, so the tests share no state and can run in any order. Small vector
 * helpers turn node numbers into 3D points, which lets surface and volume grids share code. The
 * local face order comes from TopologyOf, so generator and topology table are held against each
 * other.
 */
#include "grid/mesh_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "model/model_file.h"
#include "temp_folder.h"

namespace {

struct GridCase {
    const char* name;
    ElemType type;
    // Cells along each axis. Surface rows carry nz = 1, and the checks leave it out of the grid's
    // measure when mesh.dim is 2.
    std::uint32_t nx, ny, nz;
    // Products of cells plus one per axis: the 4 x 3 surface grids have 5 * 4 = 20 nodes, with no
    // layer factor for the unused axis.
    std::uint32_t nodeNum;
    std::uint32_t elemNum;
    std::uint32_t boundaryFaces;  // faces (sides in 2D) used by one element only
};

// Hex3x2x4 has 3 * 2 * 4 = 24 cells and 2 * (6 + 8 + 12) = 52 outer squares. Tetrahedra cut a cell
// into six and an outer square into two, hence 144 and 104. In 2D the boundary is the perimeter, 2
// * (4 + 3) = 14 for both types, because the triangles' diagonals lie inside.
const GridCase kGridCases[] = {
    {"Hex1x1x1", ElemType::HEX, 1, 1, 1, 8, 1, 6},
    {"Hex3x2x4", ElemType::HEX, 3, 2, 4, 4 * 3 * 5, 24, 2 * (6 + 8 + 12)},
    {"Tet1x1x1", ElemType::TET, 1, 1, 1, 8, 6, 12},
    {"Tet3x2x4", ElemType::TET, 3, 2, 4, 4 * 3 * 5, 144, 4 * (6 + 8 + 12)},
    {"Quad1x1", ElemType::QUAD, 1, 1, 1, 4, 1, 4},
    {"Quad4x3", ElemType::QUAD, 4, 3, 1, 20, 12, 14},
    {"Tri1x1", ElemType::TRI, 1, 1, 1, 4, 2, 4},
    {"Tri4x3", ElemType::TRI, 4, 3, 1, 20, 24, 14},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes, so it has to stay in the namespace of GridCase.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

grid::StructuredMesh MakeGrid(const GridCase& c)
{
    return grid::MakeGrid(c.type, c.nx, c.ny, c.nz);
}

using Vec3 = std::array<double, 3>;

// Positions are packed with mesh.dim values per node. On a surface grid z keeps its initial 0, so
// the 3D helpers work on it too. The index is widened to size_t before it is multiplied.
Vec3 NodeAt(const grid::StructuredMesh& mesh, std::uint32_t v)
{
    Vec3 p{0.0, 0.0, 0.0};
    for (std::uint32_t c = 0; c < mesh.dim; ++c)
        p[c] = mesh.positions[std::size_t{v} * mesh.dim + c];
    return p;
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Points into the mesh's own connectivity, so the result is valid while the mesh lives and that
// vector is left unchanged.
const std::uint32_t* ElemNodes(const grid::StructuredMesh& mesh, std::uint32_t e)
{
    return mesh.connectivity.data() + std::size_t{e} * mesh.nodesPerElem;
}

class GridTest : public testing::TestWithParam<GridCase> {};

TEST_P(GridTest, CountsAndNodeNumbers)
{
    const GridCase& c = GetParam();
    const grid::StructuredMesh mesh = MakeGrid(c);
    // Taken from the case and not from the mesh, so that a wrong mesh.dim is noticed.
    const std::uint32_t dim = c.type == ElemType::HEX || c.type == ElemType::TET ? 3 : 2;
    EXPECT_EQ(c.type, mesh.type);
    EXPECT_EQ(dim, mesh.dim);
    EXPECT_EQ(c.nodeNum, mesh.nodeNum);
    EXPECT_EQ(std::size_t{c.nodeNum} * dim, mesh.positions.size());
    EXPECT_EQ(static_cast<std::uint32_t>(TopologyOf(c.type).nodeCount), mesh.nodesPerElem);
    EXPECT_EQ(c.elemNum, mesh.elemNum);
    // Fatal, because ElemNodes below reads the connectivity by this size.
    ASSERT_EQ(std::size_t{c.elemNum} * mesh.nodesPerElem, mesh.connectivity.size());
    // every node used, none beyond the node count, none twice in an element
    std::vector<bool> used(mesh.nodeNum, false);
    for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
        std::vector<std::uint32_t> nodes(ElemNodes(mesh, e),
                                         ElemNodes(mesh, e) + mesh.nodesPerElem);
        for (std::uint32_t v : nodes) {
            // Fatal, because v indexes used on the next line and a number out of range would write
            // past its end.
            ASSERT_LT(v, mesh.nodeNum);
            used[v] = true;
        }
        // Sorting brings equal node numbers side by side, the one arrangement in which
        // adjacent_find sees them.
        std::sort(nodes.begin(), nodes.end());
        EXPECT_EQ(nodes.end(), std::adjacent_find(nodes.begin(), nodes.end())) << "element " << e;
    }
    EXPECT_EQ(used.end(), std::find(used.begin(), used.end(), false));
    // the far corner node sits at (nx, ny, nz)
    const Vec3 last = NodeAt(mesh, mesh.nodeNum - 1);
    // Exact comparison works because small whole numbers are exact in a double. It also fixes the
    // cell size at 1 and the last node number at the far corner.
    EXPECT_EQ(double(c.nx), last[0]);
    EXPECT_EQ(double(c.ny), last[1]);
    EXPECT_EQ(dim == 3 ? double(c.nz) : 0.0, last[2]);
}

// Every face in the topology table's order points away from its element:
// the element is positively oriented. In 2D the element's signed area is
// positive (counter-clockwise). The measures add up to the grid's.
TEST_P(GridTest, ElementsArePositivelyOriented)
{
    const GridCase& c = GetParam();
    const grid::StructuredMesh mesh = MakeGrid(c);
    const ElemTopology& topo = TopologyOf(mesh.type);
    double total = 0.0;
    for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
        const std::uint32_t* nodes = ElemNodes(mesh, e);
        if (mesh.dim == 2) {
            // Shoelace sum over the corners in order, closed by the modulo. The unit square (0,0),
            // (1,0), (1,1), (0,1) gives 0 + 0.5 + 0.5 + 0 = 1; in clockwise order it would give
            // -1.
            double area = 0.0;
            for (std::uint32_t k = 0; k < mesh.nodesPerElem; ++k) {
                const Vec3 a = NodeAt(mesh, nodes[k]);
                const Vec3 b = NodeAt(mesh, nodes[(k + 1) % mesh.nodesPerElem]);
                area += 0.5 * (a[0] * b[1] - b[0] * a[1]);
            }
            EXPECT_GT(area, 0.0) << "element " << e;
            total += area;
            continue;
        }
        // The mean of the corners lies inside a convex element, so it can tell outward from inward
        // and serve as the apex of the pyramids summed below.
        Vec3 centre{0.0, 0.0, 0.0};
        for (std::uint32_t k = 0; k < mesh.nodesPerElem; ++k) {
            const Vec3 p = NodeAt(mesh, nodes[k]);
            for (int d = 0; d < 3; ++d) centre[d] += p[d] / mesh.nodesPerElem;
        }
        for (std::int32_t f = 0; f < topo.faceCount; ++f) {
            // Each face has a row of faceStride entries in the table, of which the first
            // faceSize[f] are read.
            const std::int32_t* local = topo.faceNodes + f * topo.faceStride;
            const std::int32_t size = topo.faceSize[f];
            // the face's area vector and centre
            Vec3 normal{0.0, 0.0, 0.0};
            Vec3 faceCentre{0.0, 0.0, 0.0};
            const Vec3 p0 = NodeAt(mesh, nodes[local[0]]);
            for (std::int32_t m = 0; m < size; ++m) {
                const Vec3 p = NodeAt(mesh, nodes[local[m]]);
                for (int d = 0; d < 3; ++d) faceCentre[d] += p[d] / size;
                // Fans the face into triangles from its first node: a square adds (0, 1, 2) and
                // (0, 2, 3) for m = 1 and 2, a triangle adds just the one for m = 1.
                if (m >= 1 && m + 1 < size) {
                    const Vec3 cross =
                        Cross(Sub(p, p0), Sub(NodeAt(mesh, nodes[local[m + 1]]), p0));
                    for (int d = 0; d < 3; ++d) normal[d] += 0.5 * cross[d];
                }
            }
            // The normal's length is the face's area, so this is area times height. In a unit cube
            // each face gives 1 * 0.5, a third of that is its pyramid, and six of them make 1.
            const double outward = Dot(normal, Sub(faceCentre, centre));
            EXPECT_GT(outward, 0.0) << "element " << e << " face " << f;
            total += outward / 3.0;  // pyramid from the centre over the face
        }
    }
    // The cast comes first so that the whole product is computed in double. The tolerance below is
    // relative because the centres and thirds are rounded.
    const double expected = double(c.nx) * c.ny * (mesh.dim == 3 ? c.nz : 1);
    EXPECT_NEAR(expected, total, 1e-9 * expected);
}

// The elements meet face to face: every face (side in 2D) is used by one
// element on the boundary or by exactly two inside, and two elements pass
// a shared face in opposite directions.
TEST_P(GridTest, ElementsMeetFaceToFace)
{
    const GridCase& c = GetParam();
    const grid::StructuredMesh mesh = MakeGrid(c);
    const ElemTopology& topo = TopologyOf(mesh.type);
    struct Use {
        int count = 0;
        std::vector<std::uint32_t> first;  // nodes of its first use, in order
    };
    // Keyed by the sorted node numbers, so that both elements at a face find the same entry
    // whatever order they list it in.
    std::map<std::vector<std::uint32_t>, Use> faces;
    for (std::uint32_t e = 0; e < mesh.elemNum; ++e) {
        const std::uint32_t* nodes = ElemNodes(mesh, e);
        for (std::int32_t f = 0; f < topo.faceCount; ++f) {
            std::vector<std::uint32_t> face;
            for (std::int32_t m = 0; m < topo.faceSize[f]; ++m) {
                face.push_back(nodes[topo.faceNodes[f * topo.faceStride + m]]);
            }
            std::vector<std::uint32_t> key = face;
            std::sort(key.begin(), key.end());
            Use& use = faces[key];
            if (++use.count == 1) {
                use.first = face;
                continue;
            }
            // the second use runs backwards: reversed, it is a rotation of the first
            std::reverse(face.begin(), face.end());
            // If a triangle is first used as 1 2 3 and then as 2 1 3, the second reversed is 3 1
            // 2, and rotating it to begin with 1 gives 1 2 3 again. The search always finds its
            // node, since equal keys mean equal node sets.
            auto at = std::find(face.begin(), face.end(), use.first[0]);
            std::rotate(face.begin(), at, face.end());
            EXPECT_EQ(use.first, face) << "element " << e << " face " << f;
        }
    }
    std::uint32_t boundary = 0;
    for (const auto& [key, use] : faces) {
        EXPECT_LE(use.count, 2);
        boundary += use.count == 1;
    }
    EXPECT_EQ(c.boundaryFaces, boundary);
}

TEST_P(GridTest, ElemAryHoldsTheConnectivity)
{
    const grid::StructuredMesh mesh = MakeGrid(GetParam());
    const auto array = grid::MakeElemAry(mesh);
    EXPECT_EQ(mesh.type, array->GetElemType());
    EXPECT_EQ(mesh.elemNum, array->GetElemNum());
    EXPECT_EQ(mesh.nodesPerElem, array->GetNodesPerElem());
    EXPECT_EQ(mesh.nodeNum, array->GetNodeNum());
    EXPECT_EQ(mesh.connectivity, array->GetConnectivity());
}

// The written file reads back through the model file reader: counts,
// variables, every value as the 9-digit text gives it, the connectivity and
// the view block.
TEST_P(GridTest, WrittenFileReadsBack)
{
    const GridCase& c = GetParam();
    const grid::StructuredMesh mesh = MakeGrid(c);
    const testsupport::TempFolder folder;
    const std::string path = folder.Path("grid.model");
    // The same factor 0.2 goes into the expected displacements below; the two must change
    // together.
    ASSERT_TRUE(grid::WriteModelFile(path, mesh, 0.2));

    field::CNodeAry nodes;
    field::CElemAryRegistry registry;
    ViewSettings view;
    ReadModelFile(path, nodes, registry, view);

    const std::uint32_t dim = mesh.dim;
    ASSERT_EQ(static_cast<std::int32_t>(mesh.nodeNum), nodes.GetNodeNum());
    ASSERT_EQ(static_cast<std::int32_t>(2 * dim), nodes.GetRowSize());
    const NodeVar* pos = nodes.FindVar(1);
    const NodeVar* disp = nodes.FindVar(2);
    ASSERT_NE(nullptr, pos);
    ASSERT_NE(nullptr, disp);
    EXPECT_EQ("pos", pos->name);
    EXPECT_EQ(dim, pos->compNum);
    EXPECT_EQ(0, pos->offset);
    EXPECT_EQ("disp", disp->name);
    EXPECT_EQ(dim, disp->compNum);
    EXPECT_EQ(static_cast<std::int32_t>(dim), disp->offset);

    const std::vector<double>& values = nodes.GetValues();
    double far[3] = {0.0, 0.0, 0.0};
    for (std::uint32_t v = 0; v < mesh.nodeNum; ++v) {
        const double* at = mesh.positions.data() + std::size_t{v} * dim;
        double expected[3] = {0.0, 0.0, 0.0};
        // Uses the generator's own function, so this loop tests writing and reading. The formula
        // itself is pinned by the far-end check after the loop.
        grid::BendingDisplacement(mesh, at, 0.2, expected);
        for (std::uint32_t k = 0; k < dim; ++k) {
            const double* row = values.data() + std::size_t{v} * 2 * dim;
            // Whole-number positions survive the text exactly. Displacements are rounded by it, so
            // they are compared with the same nine digits parsed back.
            EXPECT_EQ(at[k], row[k]) << "node " << v;
            char text[64];
            std::snprintf(text, sizeof(text), "%.9g", expected[k]);
            EXPECT_EQ(std::strtod(text, nullptr), row[dim + k]) << "node " << v << " " << text;
            // Keeps the displacement of the last node, the far corner. For nx = 3 its last
            // component must be 0.6.
            if (v + 1 == mesh.nodeNum) far[k] = row[dim + k];
        }
    }
    // the far end is bent by 0.2 of the length
    EXPECT_DOUBLE_EQ(0.2 * c.nx, far[dim - 1]);

    // Fatal, because the entry is dereferenced below.
    ASSERT_NE(-1, registry.Find(1));
    EXPECT_EQ(1u, registry.Ids().size());
    const auto* array = dynamic_cast<const field::CElemAry_UNS*>(registry.Item(1).get());
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(mesh.type, array->GetElemType());
    EXPECT_EQ(mesh.elemNum, array->GetElemNum());
    EXPECT_EQ(mesh.connectivity, array->GetConnectivity());

    EXPECT_EQ(1, view.elemAryId);
    EXPECT_EQ(1, view.posVarId);
    EXPECT_EQ(2, view.dispVarId);
    EXPECT_EQ(1, view.valueKind);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridTest, testing::ValuesIn(kGridCases), testsupport::CaseName{});

}  // namespace
