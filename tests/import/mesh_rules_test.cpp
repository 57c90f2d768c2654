// quenmark-import's rules for what it reads: each element with its own
// type and nodes, prisms and pyramids split into a conforming set of
// tetrahedra, surfaces oriented so that the viewer draws every edge once,
// and files that hold less than they declare refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "case_name.h"
#include "import_support.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using importtest::DrawnEdges;
using importtest::ErrorLines;
using importtest::Load;
using importtest::RunImport;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

namespace {

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// ---------------------------------------------------------------------------
// One entity holding two orders of one family: a unit quadrilateral and a
// 8- or 9-node one beside it. Each keeps its own corners.

// Corners on a 3 x 2 grid of unit spacing, mid-side and centre nodes of the
// right-hand quadrilateral after them.
const char* const kMixedMsh = R"($MeshFormat
2.2 0 8
$EndMeshFormat
$Nodes
11
1 0 0 0
2 1 0 0
3 2 0 0
4 0 1 0
5 1 1 0
6 2 1 0
7 1.5 0 0
8 2 0.5 0
9 1.5 1 0
10 1 0.5 0
11 1.5 0.5 0
$EndNodes
$Elements
2
1 3 2 1 1 1 2 5 4
2 10 2 1 1 2 3 6 5 7 8 9 10 11
$EndElements
)";

const char* const kMixedVtk = R"(# vtk DataFile Version 2.0
two orders
ASCII
DATASET UNSTRUCTURED_GRID
POINTS 11 double
0 0 0
1 0 0
2 0 0
0 1 0
1 1 0
2 1 0
1.5 0 0
2 0.5 0
1.5 1 0
1 0.5 0
1.5 0.5 0
CELLS 2 15
4 0 1 4 3
9 1 2 5 4 6 7 8 9 10
CELL_TYPES 2
9
28
)";

// Nastran fixed fields of 8 characters; both shells in property 1, as in
// decks that mix CQUAD4 with CQUAD8 or CQUAD.
const char* const kMixedBdf =
    "BEGIN BULK\n"
    "GRID    1               0.0     0.0     0.0\n"
    "GRID    2               1.0     0.0     0.0\n"
    "GRID    3               2.0     0.0     0.0\n"
    "GRID    4               0.0     1.0     0.0\n"
    "GRID    5               1.0     1.0     0.0\n"
    "GRID    6               2.0     1.0     0.0\n"
    "GRID    7               1.5     0.0     0.0\n"
    "GRID    8               2.0     0.5     0.0\n"
    "GRID    9               1.5     1.0     0.0\n"
    "GRID    10              1.0     0.5     0.0\n"
    "GRID    11              1.5     0.5     0.0\n"
    "CQUAD4  1       1       1       2       5       4\n";

struct MixedCase {
    const char* name;
    const char* file;
    std::string text;
    const char* reduced;  // the reduction line
};

const MixedCase kMixedCases[] = {
    {"Msh", "mixed.msh", kMixedMsh, "1 'Quadrilateral 9' elements, kept as QUAD"},
    {"Vtk", "mixed.vtk", kMixedVtk, "1 'Quadrilateral 9' elements, kept as QUAD"},
    {"NastranQuad8", "mixed.bdf",
     std::string(kMixedBdf) +
         "CQUAD8  2       1       2       3       6       5       7       8       +\n"
         "+       9       10\nENDDATA\n",
     "1 'Quadrilateral 8' elements, kept as QUAD"},
    {"NastranQuad9", "mixed.nas",
     std::string(kMixedBdf) +
         "CQUAD   2       1       2       3       6       5       7       8       +\n"
         "+       9       10      11\nENDDATA\n",
     "1 'Quadrilateral 9' elements, kept as QUAD"},
};

class ImportMixedOrders : public testing::TestWithParam<MixedCase> {};

TEST_P(ImportMixedOrders, EachElementKeepsItsCorners)
{
    const MixedCase& row = GetParam();
    const TempFolder folder;
    WriteText(folder.Path(row.file), row.text);
    const auto run = RunImport({folder.Path(row.file), folder.Path("out.model")});
    ASSERT_EQ(0, run.status) << run.out;
    importtest::ExpectOnlyOwnLines(run.out);
    EXPECT_NE(std::string::npos, run.out.find(row.reduced)) << run.out;
    const auto model = Load(folder.Path("out.model"));
    // the six grid corners, no mid-side node; two unit squares
    ASSERT_EQ(6, model->nodes.GetNodeNum());
    ASSERT_EQ(2u, model->Count(ElemType::QUAD));
    const auto* quads = model->Ary(ElemType::QUAD);
    for (std::uint32_t e = 0; e < 2; ++e) {
        std::uint32_t nodes[8];
        std::uint32_t count = 0;
        quads->GetElemNodes(e, count, nodes);
        ASSERT_EQ(4u, count);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(1.0, Distance(model->Pos(nodes[k]), model->Pos(nodes[(k + 1) % 4])), 1e-12)
                << "element " << e << " side " << k;
    }
    EXPECT_EQ(7u, DrawnEdges(*model->shown).size());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportMixedOrders, testing::ValuesIn(kMixedCases),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Prisms and pyramids: a block of nx x ny x nz unit cubes, cut alternately
// into two prisms and into six pyramids around a centre node, so that
// prisms and pyramids meet on every kind of face.

TEST(ImportVolume, PrismsAndPyramidsSplitConformingly)
{
    constexpr int nx = 3, ny = 2, nz = 2;
    const importtest::Block block = importtest::PrismPyramidBlock(nx, ny, nz);
    const TempFolder folder;
    WriteText(folder.Path("block.msh"), block.msh);
    const auto run = RunImport({folder.Path("block.msh"), folder.Path("block.model")});
    ASSERT_EQ(0, run.status) << run.out;
    importtest::ExpectOnlyOwnLines(run.out);
    EXPECT_NE(std::string::npos,
              run.out.find("Split into tetrahedra: " + std::to_string(2 * block.prismCubes) +
                           " 'Prism 6' elements, 3 TET each"))
        << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("Split into tetrahedra: " + std::to_string(6 * block.pyramidCubes) +
                           " 'Pyramid 5' elements, 2 TET each"))
        << run.out;

    const auto model = Load(folder.Path("block.model"));
    ASSERT_NE(nullptr, model->shown);
    const field::CElemAry& tets = *model->shown;
    ASSERT_EQ(ElemType::TET, tets.GetElemType());
    EXPECT_EQ(static_cast<std::uint32_t>(6 * block.prismCubes + 12 * block.pyramidCubes),
              tets.GetElemNum());
    // volume kept: every tetrahedron positive, together the block
    double volume = 0.0;
    for (std::uint32_t e = 0; e < tets.GetElemNum(); ++e) {
        std::uint32_t nodes[8];
        std::uint32_t count = 0;
        tets.GetElemNodes(e, count, nodes);
        const double v = importtest::TetVolume(*model, nodes);
        EXPECT_GT(v, 1e-9) << "tetrahedron " << e;
        volume += v;
    }
    EXPECT_NEAR(static_cast<double>(nx * ny * nz), volume, 1e-9);
    // conforming: no face inside the block is left over as boundary, so the
    // boundary is the two triangles of each outer unit square
    const auto boundary = tets.MakeBoundary();
    EXPECT_EQ(static_cast<std::uint32_t>(4 * (nx * ny + ny * nz + nx * nz)),
              boundary->GetElemNum());
}

// ---------------------------------------------------------------------------
// Surfaces: each TRI or QUAD turned to agree with its neighbours.

// The surface of the unit cube in 2 x 2 squares per side: five sides of
// quadrilaterals, one (z = 0) of triangles; every element whose number is
// listed in flipped walked the other way round.
std::string CubeShell(const std::set<int>& flipped)
{
    std::string nodes;
    std::vector<std::vector<int>> elems;
    std::vector<std::array<int, 3>> points;
    auto node = [&](int x, int y, int z) {
        const std::array<int, 3> p{x, y, z};
        auto it = std::find(points.begin(), points.end(), p);
        if (it != points.end()) return static_cast<int>(it - points.begin()) + 1;
        points.push_back(p);
        return static_cast<int>(points.size());
    };
    // each side as (origin, u, v) with u x v pointing outwards
    struct Side {
        std::array<int, 3> o, u, v;
    };
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 2}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 2, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (int s = 0; s < 6; ++s) {
        const Side& side = sides[s];
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                int q[4];
                const int du[4] = {0, 1, 1, 0};
                const int dv[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    std::array<int, 3> p{};
                    for (int c = 0; c < 3; ++c)
                        p[c] = side.o[c] + (a + du[k]) * side.u[c] + (b + dv[k]) * side.v[c];
                    q[k] = node(p[0], p[1], p[2]);
                }
                if (s == 0) {
                    elems.push_back({q[0], q[1], q[2]});
                    elems.push_back({q[0], q[2], q[3]});
                } else {
                    elems.push_back({q[0], q[1], q[2], q[3]});
                }
            }
    }
    std::string msh =
        "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" + std::to_string(points.size()) + "\n";
    for (std::size_t i = 0; i < points.size(); ++i)
        msh += std::to_string(i + 1) + " " + std::to_string(points[i][0]) + " " +
               std::to_string(points[i][1]) + " " + std::to_string(points[i][2]) + "\n";
    msh += "$EndNodes\n$Elements\n" + std::to_string(elems.size()) + "\n";
    for (std::size_t e = 0; e < elems.size(); ++e) {
        std::vector<int> row = elems[e];
        if (flipped.count(static_cast<int>(e)) > 0) std::reverse(row.begin() + 1, row.end());
        msh += std::to_string(e + 1) + (row.size() == 3 ? " 2" : " 3") + " 2 0 1";
        for (int n : row) {
            msh += ' ';
            msh += std::to_string(n);
        }
        msh += '\n';
    }
    return msh + "$EndElements\n";
}

// A Nastran card in small fields: the name and each value 8 columns wide.
std::string Card(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& f : fields) line += f + std::string(8 - f.size() % 8, ' ');
    return line + "\n";
}

// The sides of an array's elements, each once, against the edges the
// viewer draws for it.
void ExpectEverySideDrawnOnce(const field::CElemAry& ary)
{
    std::set<std::pair<std::uint32_t, std::uint32_t>> sides;
    for (std::uint32_t e = 0; e < ary.GetElemNum(); ++e) {
        std::uint32_t nodes[8];
        std::uint32_t count = 0;
        ary.GetElemNodes(e, count, nodes);
        for (std::uint32_t k = 0; k < count; ++k)
            sides.emplace(std::min(nodes[k], nodes[(k + 1) % count]),
                          std::max(nodes[k], nodes[(k + 1) % count]));
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected(sides.begin(),
                                                                        sides.end());
    EXPECT_EQ(expected, DrawnEdges(ary));
}

TEST(ImportSurface, MisorientedShellDrawsEveryEdgeOnce)
{
    // 8 triangles (elements 0 to 7) and 20 quadrilaterals; 5 turned over
    const std::set<int> flipped{1, 6, 9, 17, 26};
    const TempFolder folder;
    WriteText(folder.Path("shell.msh"), CubeShell(flipped));
    for (const char* show : {"QUAD", "TRI"}) {
        SCOPED_TRACE(show);
        const auto run =
            RunImport({folder.Path("shell.msh"), folder.Path("shell.model"), "--show", show});
        ASSERT_EQ(0, run.status) << run.out;
        // each array by its own sides
        EXPECT_NE(std::string::npos,
                  run.out.find("Surface orientation: 2 of 8 TRI elements turned to agree with "
                               "their neighbours\n"))
            << run.out;
        EXPECT_NE(std::string::npos,
                  run.out.find("Surface orientation: 3 of 20 QUAD elements turned to agree with "
                               "their neighbours\n"))
            << run.out;
        const auto model = Load(folder.Path("shell.model"));
        ASSERT_NE(nullptr, model->shown);
        // each side of the shown array once: those of its own elements
        ExpectEverySideDrawnOnce(*model->shown);
    }
}

TEST(ImportSurface, GmshStlShellDrawsEveryEdgeOnce)
{
    // Gmsh writes each side of the cube in the orientation of its surface
    // entity, which is not outwards for all of them.
    const TempFolder folder;
    importtest::WriteCube(folder.Path("cube.stl"), 2, false, 4.1);
    const auto run = RunImport({folder.Path("cube.stl"), folder.Path("cube.model")});
    ASSERT_EQ(0, run.status) << run.out;
    const auto model = Load(folder.Path("cube.model"));
    const auto drawn = DrawnEdges(*model->shown);
    EXPECT_EQ(72u, drawn.size());
    EXPECT_EQ(drawn.end(), std::adjacent_find(drawn.begin(), drawn.end()));
}

// A stiffened shell as a solver's deck has it: a plate of CTRIA3 in z = 0,
// a web of CQUAD4 standing on its middle line (each side there belongs to
// two triangles and a quadrilateral) and a CBAR along the web's top; the
// plate's upper half mostly turned the other way. Each drawn array shows
// every side of its own once. The deck also holds element cards Gmsh's
// reader does not read, counted by name.
TEST(ImportSurface, StiffenedShellDrawsEverySideOnce)
{
    std::string deck = "$ stiffened plate\nBEGIN BULK\n";
    int id = 0;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            deck += Card({"GRID", std::to_string(++id), "", std::to_string(i) + ".",
                          std::to_string(j) + ".", "0."});
    for (int i = 0; i <= 4; ++i)
        deck += Card({"GRID", std::to_string(26 + i), "", std::to_string(i) + ".", "2.", "1."});
    const auto node = [](int i, int j) { return std::to_string(5 * j + i + 1); };
    int eid = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // the upper half's first three squares turned over
            const bool turned = j >= 2 && i < 3;
            const std::string a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1),
                              d = node(i, j + 1);
            deck += Card({"CTRIA3", std::to_string(++eid), "1", a, turned ? c : b, turned ? b : c});
            deck += Card({"CTRIA3", std::to_string(++eid), "1", a, turned ? d : c, turned ? c : d});
        }
    for (int i = 0; i < 4; ++i)
        deck += Card({"CQUAD4", std::to_string(++eid), "2", node(i, 2), node(i + 1, 2),
                      std::to_string(27 + i), std::to_string(26 + i)});
    deck += Card({"CBAR", std::to_string(++eid), "3", "26", "30", "0.", "0.", "1."});
    deck += Card({"CTRIAX6", std::to_string(++eid), "4", "1", "2", "3", "7", "8", "9"});
    deck += Card({"CTRIAX6", std::to_string(++eid), "4", "2", "3", "4", "8", "9", "10"});
    deck += Card({"CONM2", std::to_string(++eid), "13", "0", "2.5"});
    deck += Card({"CORD2R", "5", "0", "0.", "0.", "0.", "0.", "0.", "1."});
    deck += "ENDDATA\n";
    const TempFolder folder;
    WriteText(folder.Path("stiffened.bdf"), deck);
    for (const char* show : {"TRI", "QUAD"}) {
        SCOPED_TRACE(show);
        const auto run = RunImport(
            {folder.Path("stiffened.bdf"), folder.Path("stiffened.model"), "--show", show});
        ASSERT_EQ(0, run.status) << run.out;
        importtest::ExpectOnlyOwnLines(run.out);
        EXPECT_NE(std::string::npos,
                  run.out.find("Surface orientation: 12 of 32 TRI elements turned to agree with "
                               "their neighbours\n"))
            << run.out;
        EXPECT_NE(std::string::npos,
                  run.out.find("Left out by Gmsh's Nastran reader: 1 CONM2, 2 CTRIAX6 (3 element "
                               "cards it does not read)\n"))
            << run.out;
        const auto model = Load(folder.Path("stiffened.model"));
        ASSERT_NE(nullptr, model->shown);
        EXPECT_EQ(std::string(show) == "TRI" ? 32u : 4u, model->shown->GetElemNum());
        ExpectEverySideDrawnOnce(*model->shown);
    }
}

struct SurfaceCase {
    const char* name;
    const char* elements;  // msh 2 element lines after the count
    int elemNum;
    const char* line;  // the orientation line
};

// Nodes of a 4 x 2 grid and a point above it: 1-5 on y = 0, 6-10 on
// y = 1, 11 above the middle.
const char* const kStripNodes =
    "11\n1 0 0 0\n2 1 0 0\n3 2 0 0\n4 3 0 0\n5 4 0 0\n6 0 1 0\n7 1 1 0\n8 2 1 0\n9 3 1 0\n"
    "10 4 1 0\n11 2 0 1\n";

const SurfaceCase kSurfaceCases[] = {
    // a strip of four squares, the second turned over
    {"Strip", "1 3 2 0 1 1 2 7 6\n2 3 2 0 1 2 3 8 7\n3 3 2 0 1 3 4 9 8\n4 3 2 0 1 4 5 10 9\n", 4,
     "Surface orientation: 0 of 4 QUAD elements turned"},
    {"StripTurned", "1 3 2 0 1 1 2 7 6\n2 3 2 0 1 2 7 8 3\n3 3 2 0 1 3 4 9 8\n4 3 2 0 1 4 5 10 9\n",
     4, "Surface orientation: 1 of 4 QUAD elements turned"},
    // the strip closed into a Moebius band: its ends meet turned over
    {"Moebius",
     "1 3 2 0 1 1 2 7 6\n2 3 2 0 1 2 3 8 7\n3 3 2 0 1 3 4 9 8\n4 3 2 0 1 4 5 10 9\n"
     "5 3 2 0 1 5 6 1 10\n",
     5,
     "Surface orientation: 0 of 5 QUAD elements turned to agree with their neighbours; "
     "left as they are: 1 non-orientable patch (5 elements), 0 sides shared by more than two "
     "elements"},
    // three triangles on one side 3-8
    {"ThreeOnOneSide", "1 2 2 0 1 2 3 8\n2 2 2 0 1 3 4 8\n3 2 2 0 1 3 8 11\n", 3,
     "left as they are: 0 non-orientable patches (0 elements), 1 side shared by more than two "
     "elements"},
};

class ImportSurfaceCase : public testing::TestWithParam<SurfaceCase> {};

TEST_P(ImportSurfaceCase, ReportsTheOrientation)
{
    const SurfaceCase& row = GetParam();
    const TempFolder folder;
    WriteText(folder.Path("surface.msh"),
              std::string("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n") + kStripNodes +
                  "$EndNodes\n$Elements\n" + std::to_string(row.elemNum) + "\n" + row.elements +
                  "$EndElements\n");
    const auto run = RunImport({folder.Path("surface.msh"), folder.Path("surface.model")});
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find(row.line)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ImportSurfaceCase, testing::ValuesIn(kSurfaceCases),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Counts: what a file declares, held against what it holds.

// The text cut after its first fraction of lines.
std::string CutLines(const std::string& text, double fraction)
{
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t keep = static_cast<std::size_t>(lines * fraction);
    std::size_t at = 0;
    for (std::size_t i = 0; i < keep; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

struct CutCase {
    const char* name;
    const char* file;
    double mshVersion;
    bool binary;
    const char* error;
};

const CutCase kCutCases[] = {
    {"Medit", "cube.mesh", 0, false, "is cut short: it declares"},
    {"MshV2", "cube.msh", 2.2, false, "'"},
    {"MshV4", "cube.msh", 4.1, false, "'"},
    {"Vtk", "cube.vtk", 0, false, "'"},
    {"BinaryStl", "cube.stl", 0, true, "is cut short: it declares"},
};

class ImportCutShort : public testing::TestWithParam<CutCase> {};

TEST_P(ImportCutShort, IsRefused)
{
    const CutCase& row = GetParam();
    const TempFolder folder;
    const std::string whole = folder.Path(std::string("whole-") + row.file);
    const std::string cut = folder.Path(row.file);
    if (row.binary) {
        // a binary STL header declaring 48 facets, and only 30 of them
        std::string binary(80, ' ');
        const std::uint32_t count = 48;
        binary.append(reinterpret_cast<const char*>(&count), sizeof count);
        binary.append(50 * 30, '\0');
        WriteText(cut, binary);
    } else {
        importtest::WriteCube(whole, 2, false, row.mshVersion);
        const auto full = RunImport({whole, folder.Path("whole.model")});
        ASSERT_EQ(0, full.status) << full.out;
        EXPECT_NE(std::string::npos, full.out.find("(the file declares ")) << full.out;
        WriteText(cut, CutLines(ReadText(whole), 0.6));
    }
    const auto run = RunImport({cut, folder.Path("cut.model")});
    EXPECT_EQ(1, run.status) << run.out;
    const auto errors = ErrorLines(run.out);
    ASSERT_EQ(1u, errors.size()) << run.out;
    EXPECT_NE(std::string::npos, errors[0].find(row.error)) << errors[0];
    EXPECT_FALSE(fs::exists(folder.Path("cut.model")));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportCutShort, testing::ValuesIn(kCutCases),
                         testsupport::CaseName());

TEST(ImportCounts, CommentsFirstMshIsAMesh)
{
    const TempFolder folder;
    WriteText(folder.Path("commented.msh"),
              "$Comments\nwritten by hand\n$EndComments\n$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
              "$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n$Elements\n1\n1 2 2 0 1 1 2 3\n"
              "$EndElements\n");
    const auto run = RunImport({folder.Path("commented.msh"), folder.Path("out.model")});
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("Read '" + folder.Path("commented.msh") +
                           "': 3 nodes, 1 element (the file declares 3 nodes and 1 element); kept "
                           "3 nodes, 1 element\n"))
        << run.out;
    Load(folder.Path("out.model"));
}

}  // namespace
