// quenmark-import end to end: meshes written in several formats (by Gmsh
// itself or by hand), imported, and loaded back the way the viewer loads
// its model files.
#include <gmsh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "case_name.h"
#include "import/import_cli.h"
#include "import/vtk_reading.h"
#include "import_support.h"
#include "model/model_file.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using importtest::ExpectOnlyOwnLines;
using importtest::Lines;
using importtest::Load;
using importtest::RunImport;
using importtest::SortedRows;
using importtest::TetVolume;
using importtest::WriteCube;
using testsupport::ReadText;
using testsupport::RunResult;
using testsupport::TempFolder;
using testsupport::WriteText;

namespace {

// ---------------------------------------------------------------------------
// The cube in several formats.

struct FormatCase {
    const char* name;
    const char* file;
    // The rows of other formats hold 0, as their writers have no use for it.
    double mshVersion;  // for .msh files
    bool hex;
    // Decides whether eight POINT elements are expected or none.
    bool keepsPoints;  // the format stores the corner points
};

// The extension picks the format, both when Gmsh writes the cube and when the importer reads it,
// so a new format needs a row here and no new code.
const FormatCase kFormatCases[] = {
    {"MshV2Hex", "cube.msh", 2.2, true, true},    {"MshV4Tet", "cube.msh", 4.1, false, true},
    {"MshV4Hex", "cube.msh", 4.1, true, true},    {"VtkLegacyHex", "cube.vtk", 0, true, true},
    {"VtkLegacyTet", "cube.vtk", 0, false, true}, {"UnvTet", "cube.unv", 0, false, false},
    {"NastranHex", "cube.bdf", 0, true, false},   {"MeditTet", "cube.mesh", 0, false, false},
};

void PrintTo(const FormatCase& row, std::ostream* os) { *os << row.name; }

class ImportFormat : public testing::TestWithParam<FormatCase> {};

// Sends a cube of known make-up through the importer and compares what the viewer would hold with
// numbers worked out from n alone: nodes, elements by type, derived surface and edges, then the
// local node order.
TEST_P(ImportFormat, CubeArrivesWhole)
{
    const FormatCase& row = GetParam();
    // Makes 27 cells and 64 nodes: 27 hexahedra with 54 boundary squares, or 162 tetrahedra with
    // 108 boundary triangles, and 36 edge lines either way.
    constexpr int n = 3;
    const TempFolder folder;
    const fs::path& dir = folder.path;
    const fs::path input = dir / row.file;
    const fs::path output = dir / "cube.model";
    WriteCube(input, n, row.hex, row.mshVersion);

    const RunResult run = RunImport({input.string(), output.string()});
    ASSERT_EQ(0, run.status) << run.out;
    ExpectOnlyOwnLines(run.out);
    // The cube carries no view, so the report has to say so, and the displacements checked below
    // have to be zero.
    EXPECT_NE(std::string::npos, run.out.find("Displacement: none")) << run.out;
    const auto model = Load(output);

    // nodes: every grid point once
    const std::uint32_t nodeNum = (n + 1) * (n + 1) * (n + 1);
    // Fatal, because the loop below reads nodeNum nodes.
    ASSERT_EQ(static_cast<std::int32_t>(nodeNum), model->nodes.GetNodeNum());
    // Positions scaled by n become whole numbers from 0 to 3. If 64 nodes give 64 different
    // triples in that range, each of the 4 * 4 * 4 grid points is there once.
    std::set<std::array<long, 3>> grid;
    for (std::uint32_t i = 0; i < nodeNum; ++i) {
        const auto p = model->Pos(i);
        std::array<long, 3> g{};
        for (int c = 0; c < 3; ++c) {
            g[c] = std::lround(p[c] * n);
            // The tolerance leaves room for the digits that a text format drops.
            EXPECT_NEAR(static_cast<double>(g[c]), p[c] * n, 1e-4);
            EXPECT_GE(g[c], 0);
            EXPECT_LE(g[c], n);
        }
        grid.insert(g);
        EXPECT_EQ((std::array<double, 3>{0, 0, 0}), model->Disp(i));
    }
    EXPECT_EQ(nodeNum, grid.size());

    // elements: counts, and the shown array is the volume one
    const ElemType volume = row.hex ? ElemType::HEX : ElemType::TET;
    const ElemType face = row.hex ? ElemType::QUAD : ElemType::TRI;
    const std::uint32_t cells = n * n * n;
    EXPECT_EQ(row.hex ? cells : 6 * cells, model->Count(volume));
    EXPECT_EQ(row.hex ? 6 * n * n : 12 * n * n, model->Count(face));
    EXPECT_EQ(12u * n, model->Count(ElemType::LINE));
    EXPECT_EQ(row.keepsPoints ? 8u : 0u, model->Count(ElemType::POINT));
    // The volume type that was not asked for must be missing.
    EXPECT_EQ(0u, model->Count(row.hex ? ElemType::TET : ElemType::HEX));
    ASSERT_NE(nullptr, model->shown);
    // The file also holds faces and lines, so this checks that the volume array is chosen for
    // showing without --show.
    EXPECT_EQ(volume, model->shown->GetElemType());

    // what the viewer derives: the outer surface is the one Gmsh meshed
    // (the same faces, in the same node numbers), and the edges are those
    // of the cells (3 n (n + 1)^2), or for the tetrahedra those Euler's
    // formula V - E + F - T = 1 of a ball gives, with F = (4 T + B) / 2
    const auto boundary = model->shown->MakeBoundary();
    ASSERT_NE(nullptr, boundary);
    EXPECT_EQ(model->Count(face), boundary->GetElemNum());
    // Compares node sets alone, since the derived surface may list its faces in another order or
    // start them at another corner.
    EXPECT_EQ(SortedRows(*model->Ary(face)), SortedRows(*boundary));
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    ASSERT_TRUE(model->shown->MakeEdgeList(edgeNum, edges));
    const std::uint32_t tets = 6 * cells;
    // Four faces per tetrahedron count the inner faces twice and the outer ones once; adding the
    // 12 n * n outer ones again makes all double. Here that is (648 + 108) / 2 = 378.
    const std::uint32_t tetFaces = (4 * tets + 12 * n * n) / 2;
    // With n = 3 the hexahedra have 3 * 3 * 16 = 144 edges, and the tetrahedra 64 + 378 - 162 - 1
    // = 279.
    EXPECT_EQ(row.hex ? 3u * n * (n + 1) * (n + 1) : nodeNum + tetFaces - tets - 1, edgeNum);

    // element nodes in the viewer's local order: hexahedron edges are cell
    // edges; the tetrahedra fill the cube
    const field::CElemAry& ary = *model->shown;
    std::uint32_t nodes[8];
    std::uint32_t count = 0;
    double totalVolume = 0.0;
    const ElemTopology& topo = TopologyOf(volume);
    for (std::uint32_t e = 0; e < ary.GetElemNum(); ++e) {
        ary.GetElemNodes(e, count, nodes);
        if (row.hex) {
            for (int k = 0; k < 8; ++k) {
                // adjNodes lists the local nodes joined to node k by an edge. If the importer
                // mixed up the corners, some of these pairs would be diagonals, at least 0.47 long
                // where an edge is 0.33.
                for (int m = 0; m < topo.adjCount[k]; ++m) {
                    const auto a = model->Pos(nodes[k]);
                    const auto b = model->Pos(nodes[topo.adjNodes[k * topo.adjStride + m]]);
                    const double length = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                    EXPECT_NEAR(1.0 / n, length, 1e-4) << "element " << e << " local node " << k;
                }
            }
            // Hexahedra are judged by their edge lengths above, so each adds its nominal share;
            // volumes are measured for the tetrahedra alone.
            totalVolume += 1.0 / cells;
        } else {
            // The sign is dropped, so orientation is not judged here. The limit on the next line
            // catches flat elements: the mean volume is 1/162, about 0.006.
            const double v = std::abs(TetVolume(*model, nodes));
            EXPECT_GT(v, 1e-6) << "element " << e;
            totalVolume += v;
        }
    }
    EXPECT_NEAR(1.0, totalVolume, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportFormat, testing::ValuesIn(kFormatCases),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------
// A hand-written mesh with sparse tags, second-order elements
// and node data views.

// Nodes by tag; 1000 to 1005 are the mid-side nodes of a second-order
// tetrahedron, 8 belongs to no element. Views: a scalar one, two vector
// ones, and one whose values start at time step 2.
const char* const kSparseMesh = R"($MeshFormat
2.2 0 8
$EndMeshFormat
$Nodes
13
50000 0 0 0
40 1 0 0
7 0.1 0.33333333333333331 -2.5e-07
500 0 0 12345.678901234567
9 1 1 1
8 5 5 5
1000 0.5 0 0
1001 0.5 0.5 0
1002 0 0.5 0
1003 0 0 0.5
1004 0.5 0 0.5
1005 0 0.5 0.5
3 7 7 7
$EndNodes
$Elements
3
1 4 2 0 1 50000 40 7 500
2 4 2 0 1 40 7 500 9
3 11 2 0 2 50000 40 7 9 1000 1001 1002 1003 1004 1005
$EndElements
$NodeData
1
"temperature"
1
0.0
3
0
1
3
7 1
9 2
40 3
$EndNodeData
$NodeData
1
"disp"
1
0.0
3
0
3
6
50000 1 2 3
40 0.25 0 0
7 0 -1.5 0
500 0 0 1e-3
9 4 5 6
8 9 9 9
$EndNodeData
$NodeData
1
"velocity"
1
0.0
3
0
3
2
9 -1 -2 -3
1000 7 7 7
$EndNodeData
$NodeData
1
"late"
1
0.5
3
2
3
1
500 0.125 0.25 0.5
$EndNodeData
$NodeData
1
"late"
1
0.75
3
3
3
1
500 8 8 8
$EndNodeData
)";

// The used nodes in tag order: 7, 9, 40, 500, 50000.
const double kSparsePositions[5][3] = {{0.1, 0.33333333333333331, -2.5e-07},
                                       {1, 1, 1},
                                       {1, 0, 0},
                                       {0, 0, 12345.678901234567},
                                       {0, 0, 0}};
// Rows follow the node order above. The view's value for tag 8 has no row, because no element uses
// that node.
const double kDispView[5][3] = {{0, -1.5, 0}, {4, 5, 6}, {0.25, 0, 0}, {0, 0, 1e-3}, {1, 2, 3}};
// The view gives values for tags 9 and 1000. Tag 1000 is a mid-side node and is dropped, and the
// used nodes without a value are expected at zero.
const double kVelocityView[5][3] = {{0, 0, 0}, {-1, -2, -3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
// its first step holding values is step 2
const double kLateView[5][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.125, 0.25, 0.5}, {0, 0, 0}};

struct DisplacementCase {
    const char* name;
    // Added to the command line after the two file names.
    std::vector<std::string> options;
    // Five rows of unscaled values, one per node that is kept; the test multiplies them by scale.
    const double (*view)[3];
    double scale;
    const char* line;  // the report line
};

// Without options the first view with three components is taken: 'temperature' comes earlier in
// the file but is scalar, so 'disp' with tag 1 is expected. The two blocks named 'late' make one
// view with steps 2 and 3, and the values of step 2 are expected, not the 8 8 8 of step 3.
const DisplacementCase kDisplacementCases[] = {
    {"FirstVectorView", {}, kDispView, 1.0, "Displacement: view 'disp' (tag 1, step 0), scale 1"},
    {"Scaled",
     {"--scale", "3"},
     kDispView,
     3.0,
     "Displacement: view 'disp' (tag 1, step 0), scale 3"},
    {"NamedAndScaled",
     {"--displacement", "velocity", "--scale", "-0.5"},
     kVelocityView,
     -0.5,
     "Displacement: view 'velocity' (tag 2, step 0), scale -0.5"},
    {"FirstStepWithValues",
     {"--displacement", "late"},
     kLateView,
     1.0,
     "Displacement: view 'late' (tag 3, step 2), scale 1"},
};

void PrintTo(const DisplacementCase& row, std::ostream* os) { *os << row.name; }

class ImportSparseMesh : public testing::TestWithParam<DisplacementCase> {};

// Imports the hand-written mesh with the row's options and follows each kept node through
// renumbering, position and displacement, then checks that the elements refer to the new numbers.
TEST_P(ImportSparseMesh, NodesRenumberedAndDisplaced)
{
    const DisplacementCase& row = GetParam();
    const TempFolder folder;
    const fs::path& dir = folder.path;
    WriteText(dir / "sparse.msh", kSparseMesh);
    std::vector<std::string> args{(dir / "sparse.msh").string(), (dir / "sparse.model").string()};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult run = RunImport(args);
    ASSERT_EQ(0, run.status) << run.out;
    ExpectOnlyOwnLines(run.out);
    // The newline closes the match, so that "scale 1" does not also accept "scale 1.5".
    EXPECT_NE(std::string::npos, run.out.find(std::string(row.line) + "\n")) << run.out;
    EXPECT_NE(std::string::npos,
              run.out.find("Reduced to corner nodes: 1 'Tetrahedron 10' elements, kept as TET"))
        << run.out;

    const auto model = Load(dir / "sparse.model");
    // the mid-side nodes and the node of no element are gone
    ASSERT_EQ(5, model->nodes.GetNodeNum());
    // Of the 13 nodes the six mid-side ones and the unused tags 3 and 8 are gone. The others are
    // numbered by rising tag: 7, 9, 40, 500, 50000 become 0 to 4.
    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Compared exactly, so the model file has to carry enough digits for a value like
        // 12345.678901234567 to come back as the same double.
        EXPECT_EQ((std::array<double, 3>{kSparsePositions[i][0], kSparsePositions[i][1],
                                         kSparsePositions[i][2]}),
                  model->Pos(i));
        // A negative scale turns zeros into -0.0, which still compares equal to 0.0.
        EXPECT_EQ((std::array<double, 3>{row.view[i][0] * row.scale, row.view[i][1] * row.scale,
                                         row.view[i][2] * row.scale}),
                  model->Disp(i));
    }
    // Two linear tetrahedra, and the second-order one reduced to its corners.
    ASSERT_EQ(3u, model->Count(ElemType::TET));
    EXPECT_EQ(ElemType::TET, model->shown->GetElemType());
    std::vector<std::vector<std::uint32_t>> elems;
    // The order of the nodes within an element is kept, so orientation is checked; the sort below
    // makes the order of the elements irrelevant. Tags 40 7 500 9 must arrive as 2 0 3 1.
    for (std::uint32_t e = 0; e < 3; ++e) {
        std::uint32_t nodes[4];
        std::uint32_t count = 0;
        model->shown->GetElemNodes(e, count, nodes);
        elems.emplace_back(nodes, nodes + 4);
    }
    std::sort(elems.begin(), elems.end());
    const std::vector<std::vector<std::uint32_t>> expected{{2, 0, 3, 1},
                                                           {4, 2, 0, 1},
                                                           {4, 2, 0, 3}};
    EXPECT_EQ(expected, elems);

    // each pair of the three tetrahedra shares a face; all ten node pairs
    // are edges
    EXPECT_EQ(6u, model->shown->MakeBoundary()->GetElemNum());
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    ASSERT_TRUE(model->shown->MakeEdgeList(edgeNum, edges));
    // Five nodes make 5 * 4 / 2 = 10 pairs, and each of them lies in at least one of the
    // tetrahedra.
    EXPECT_EQ(10u, edgeNum);
}

INSTANTIATE_TEST_SUITE_P(Views, ImportSparseMesh, testing::ValuesIn(kDisplacementCases),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------
// The array shown.

TEST(ImportShow, NamedTypeIsShown)
{
    const TempFolder folder;
    const fs::path& dir = folder.path;
    // Two cells per edge give 6 * 4 squares, so 48 boundary triangles. The cube also holds
    // tetrahedra, which would be shown if --show did not name another type.
    WriteCube(dir / "cube.vtk", 2, false, 4.1);
    const RunResult run =
        RunImport({(dir / "cube.vtk").string(), (dir / "cube.model").string(), "--show", "TRI"});
    ASSERT_EQ(0, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("TRI 48 (shown, array 3)")) << run.out;
    const auto model = Load(dir / "cube.model");
    EXPECT_EQ(ElemType::TRI, model->shown->GetElemType());
    EXPECT_EQ(48u, model->shown->GetElemNum());
}

TEST(ImportShow, SurfaceMeshShowsItsTriangles)
{
    // Gmsh's STL reader merges the corners the facets share.
    const TempFolder folder;
    const fs::path& dir = folder.path;
    // An STL file holds facets and no volume elements, so the importer has to fall back on the
    // triangles.
    WriteCube(dir / "cube.stl", 2, false, 4.1);
    const RunResult run = RunImport({(dir / "cube.stl").string(), (dir / "cube.model").string()});
    ASSERT_EQ(0, run.status) << run.out;
    const auto model = Load(dir / "cube.model");
    EXPECT_EQ(ElemType::TRI, model->shown->GetElemType());
    EXPECT_EQ(48u, model->shown->GetElemNum());
    // The 3 * 3 * 3 grid points less the one in the middle. Had the corners not been merged, there
    // would be 48 * 3 = 144 nodes.
    EXPECT_EQ(26, model->nodes.GetNodeNum());
    // a closed surface: no outline, each side shared by two triangles
    EXPECT_EQ(0u, model->shown->MakeBoundary()->GetElemNum());
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    ASSERT_TRUE(model->shown->MakeEdgeList(edgeNum, edges));
    // Each of the 48 * 3 sides is counted by two triangles, which leaves 72 edges; 26 - 72 + 48 =
    // 2, as Euler's formula asks of a closed surface.
    EXPECT_EQ(48u * 3 / 2, edgeNum);
}

// ---------------------------------------------------------------------------
// Failures: one error line, the given status, and the output name keeps
// whatever it held before; no temporary file stays behind.

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "IN/" and "OUT" stand for the test folder and the output
    // 2 for a wrong command line, reported on standard error; 1 for a run that fails on its files
    // or their contents, reported on standard output.
    int status;
    const char* error;  // part of the error line
};

// Rows about options name an input that exists and can be read, so that the option alone is at
// fault. The status marks the difference between --show HEX, a valid type that this mesh lacks
// (1), and --show LINE, which is refused for any mesh (2).
const ErrorCase kErrorCases[] = {
    {"MissingInput", {"IN/none.msh", "OUT"}, 1, "Cannot open the input file"},
    {"FolderAsInput", {"IN/folder.msh", "OUT"}, 1, "is a folder, not a regular file"},
    {"NotAMesh", {"IN/garbage.msh", "OUT"}, 1, "does not begin with a $MeshFormat or $Comments"},
    {"BrokenMesh", {"IN/broken.msh", "OUT"}, 1, "Gmsh cannot read"},
    {"AbaqusIsNotRead", {"IN/cube.inp", "OUT"}, 1, "is not in a mesh format the importer reads"},
    // Gmsh would run these as scripts, shell commands included.
    {"ScriptAsMesh", {"IN/script.msh", "OUT"}, 1, "does not begin with a $MeshFormat or $Comments"},
    {"GeoScript", {"IN/script.geo", "OUT"}, 1, "Gmsh scripts are never run"},
    {"PosScript", {"IN/script.pos", "OUT"}, 1, "Gmsh scripts are never run"},
    {"NoExtension", {"IN/script", "OUT"}, 1, "Gmsh scripts are never run"},
    {"OnlyLines",
     {"IN/lines.msh", "OUT"},
     1,
     "holds no element the viewer can show (TRI, QUAD, TET or HEX): it holds 2 LINE and 1 POINT "
     "elements"},
    {"DiffIsNotRead", {"IN/cube.diff", "OUT"}, 1, "is not in a mesh format the importer reads"},
    {"ShowAbsentType",
     {"IN/sparse.msh", "OUT", "--show", "HEX"},
     1,
     "--show HEX: the mesh has no HEX"},
    {"NoSuchView",
     {"IN/sparse.msh", "OUT", "--displacement", "stress"},
     1,
     "The input holds no view named 'stress'"},
    {"ScalarView",
     {"IN/sparse.msh", "OUT", "--displacement", "temperature"},
     1,
     "View 'temperature' holds no three-component node data"},
    {"OutputFolderMissing",
     {"IN/sparse.msh", "IN/no/such/folder/x.model"},
     1,
     "Cannot create a file next to"},
    {"UnknownOption", {"IN/sparse.msh", "OUT", "--scalar", "2"}, 2, "unknown option '--scalar'"},
    {"MissingValue", {"IN/sparse.msh", "OUT", "--scale"}, 2, "option '--scale' needs a value"},
    {"ScaleNotANumber", {"IN/sparse.msh", "OUT", "--scale", "2x"}, 2, "--scale takes a finite"},
    {"ScaleNotFinite", {"IN/sparse.msh", "OUT", "--scale", "inf"}, 2, "--scale takes a finite"},
    {"ShowUnknownType", {"IN/sparse.msh", "OUT", "--show", "tet"}, 2, "--show takes"},
    {"ShowLine",
     {"IN/sparse.msh", "OUT", "--show", "LINE"},
     2,
     "--show takes TRI, QUAD, TET or HEX, not 'LINE'"},
    {"ShowPoint", {"IN/sparse.msh", "OUT", "--show", "POINT"}, 2, "--show takes"},
    {"OptionTwice",
     {"IN/sparse.msh", "OUT", "--show", "TET", "--show", "TRI"},
     2,
     "--show is given twice"},
    {"StepNegative",
     {"IN/sparse.msh", "OUT", "--step", "-1"},
     2,
     "--step takes a step number from 0 or 'last', not '-1'"},
    {"StepNotANumber", {"IN/sparse.msh", "OUT", "--step", "first"}, 2, "--step takes a step"},
    {"StepFraction", {"IN/sparse.msh", "OUT", "--step", "1.5"}, 2, "--step takes a step"},
    {"StepTooLarge", {"IN/sparse.msh", "OUT", "--step", "9999999999"}, 2, "--step takes a step"},
    {"StepTwice",
     {"IN/sparse.msh", "OUT", "--step", "1", "--step", "last"},
     2,
     "--step is given twice"},
    {"DisplacementWithoutTheStep",
     {"IN/sparse.msh", "OUT", "--displacement", "disp", "--step", "1"},
     1,
     "View 'disp' holds no three-component node data (no step 1 holds values)"},
    {"OneFile", {"IN/sparse.msh"}, 2, "an input file and an output file are needed"},
    {"ThreeFiles", {"IN/sparse.msh", "OUT", "OUT"}, 2, "too many arguments"},
};

void PrintTo(const ErrorCase& row, std::ostream* os) { *os << row.name; }

class ImportError : public testing::TestWithParam<ErrorCase> {};

// Writes every input for each row, takes stock of the folder, runs the importer and checks the
// report. Afterwards the output's old content and the list of files must be as they were.
TEST_P(ImportError, ReportsAndLeavesOutputAlone)
{
    const ErrorCase& row = GetParam();
    const TempFolder folder;
    const fs::path& dir = folder.path;
    const fs::path output = dir / "out.model";
    WriteText(dir / "garbage.msh", "this is not a mesh\n");
    // The beginning is well formed, so the file passes the check of its first line and the failure
    // has to come from Gmsh: three nodes are announced and one follows.
    WriteText(dir / "broken.msh", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0\n");
    // The script would create this file if it were run, so its absence at the end shows that it
    // was not.
    const fs::path marker = dir / "script-ran";
    const std::string script = "SystemCall \"touch '" + marker.string() + "'\";\n";
    // The same script under four names: as .msh it has to be refused for its content, under the
    // other names for being a script.
    for (const char* name : {"script.msh", "script.geo", "script.pos", "script"})
        WriteText(dir / name, script);
    WriteText(dir / "sparse.msh", kSparseMesh);
    // Well formed, with two lines and one point and nothing to show; the expected message names
    // exactly these counts.
    WriteText(dir / "lines.msh",
              "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 2 0 0\n"
              "$EndNodes\n$Elements\n3\n1 1 2 0 1 1 2\n2 1 2 0 1 2 3\n3 15 2 0 1 1\n"
              "$EndElements\n");
    // Begins like a .msh file, so the refusal expected here comes from the extension and not from
    // the content.
    WriteText(dir / "cube.diff", "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n");
    fs::create_directory(dir / "folder.msh");
    // Describes a whole tetrahedron, so the expected message is about the format and not about a
    // damaged mesh.
    WriteText(dir / "cube.inp",
              "*Heading\n*Node\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n"
              "*Element, type=C3D4\n1, 1, 2, 3, 4\n");
    // Stands for an earlier result that a failing run must not touch.
    WriteText(output, "earlier content\n");
    // Taken after the inputs and the old output are in place, so anything the run adds or removes
    // shows up as a difference.
    std::set<fs::path> filesBefore;
    for (const auto& entry : fs::directory_iterator(dir)) filesBefore.insert(entry.path());

    std::vector<std::string> args;
    for (const std::string& arg : row.args) {
        // OUT is replaced as a whole word, IN/ as a prefix: IN/none.msh becomes none.msh in the
        // test folder. Options pass through unchanged.
        if (arg == "OUT") {
            args.push_back(output.string());
        } else if (arg.rfind("IN/", 0) == 0) {
            args.push_back((dir / arg.substr(3)).string());
        } else {
            args.push_back(arg);
        }
    }
    const RunResult run = RunImport(args);
    EXPECT_EQ(row.status, run.status) << run.out;
    if (row.status == 2) {
        // a wrong command line: one line and the usage on standard error
        EXPECT_EQ("", run.out);
        const std::vector<std::string> lines = Lines(run.err);
        // Fatal, because both lines are read below.
        ASSERT_EQ(2u, lines.size()) << run.err;
        EXPECT_EQ(0u, lines[0].rfind("quenmark-import: ", 0)) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find(row.error)) << lines[0];
        // Lines strips the newline that ends the usage text, so it is put back for the comparison.
        EXPECT_EQ(kImportUsage, lines[1] + "\n");
    } else {
        std::vector<std::string> errors;
        for (const std::string& line : Lines(run.out))
            if (line.rfind("Error!-->", 0) == 0) errors.push_back(line);
        // Exactly one line, so a failure that is reported twice on its way out is caught too.
        // Fatal, because errors[0] is read next.
        ASSERT_EQ(1u, errors.size()) << run.out;
        EXPECT_NE(std::string::npos, errors[0].find(row.error)) << errors[0];
    }

    EXPECT_EQ("earlier content\n", ReadText(output));
    std::set<fs::path> filesAfter;
    for (const auto& entry : fs::directory_iterator(dir)) filesAfter.insert(entry.path());
    // Catches a temporary file left next to the output as well as an input that was removed.
    EXPECT_EQ(filesBefore, filesAfter);
    EXPECT_FALSE(fs::exists(marker)) << "the input ran as a Gmsh script";
}

INSTANTIATE_TEST_SUITE_P(Inputs, ImportError, testing::ValuesIn(kErrorCases),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------
// The programs themselves.

TEST(ImportProgram, StatusAndStreams)
{
    const TempFolder folder;
    const fs::path& dir = folder.path;
    WriteText(dir / "sparse.msh", kSparseMesh);
    // A successful run has to replace an existing output. This text is no model file, so Load
    // below would fail if it stayed.
    WriteText(dir / "out.model", "replaced\n");
    const std::string in = (dir / "sparse.msh").string();
    const std::string out = (dir / "out.model").string();

    // Starts the built executable, where the tests above call ImportMain in their own process;
    // this covers the real exit status and the two real streams.
    const RunResult written = testsupport::Run({QUENMARK_IMPORT_EXE, in, out});
    ASSERT_EQ(0, written.status);
    EXPECT_EQ("", written.err);
    ExpectOnlyOwnLines(written.out);
    // The returned model is not needed, since Load records its own failures.
    Load(out);

    // With the output name left out, the message and the usage must make up the whole of standard
    // error, with nothing on standard output.
    const RunResult refused = testsupport::Run({QUENMARK_IMPORT_EXE, in});
    EXPECT_EQ(2, refused.status);
    EXPECT_EQ(std::string("quenmark-import: an input file and an output file are needed\n") +
                  kImportUsage,
              refused.err);
    EXPECT_EQ("", refused.out);
}

}  // namespace

// A build without VTK's readers (QUENMARK_BUILD_VTK_IMPORT off) refuses
// the files only VTK reads, each with one line that names the option,
// before a byte of them is copied; legacy .vtk files go to Gmsh there, as
// the format cases above show. In a build with the readers, they are
// tested in vtk_test.cpp.
TEST(ImportWithoutVtk, RefusesTheVtkFormatsNamingTheBuildOption)
{
    if (VtkReaderBuilt()) GTEST_SKIP() << "this build reads them with VTK";
    const TempFolder folder;
    for (const char* name : {"a.vtu", "a.pvtu", "a.vtm", "a.pvd", "a.e", "a.exo", "a.ex2", "a.cgns",
                             "a.case", "a.VTU"}) {
        SCOPED_TRACE(name);
        WriteText(folder.Path(name), "<VTKFile/>\n");
        const RunResult run = RunImport({folder.Path(name), folder.Path("out.model")});
        EXPECT_EQ(1, run.status) << run.out;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(1u, lines.size()) << run.out;
        EXPECT_EQ(0u, lines[0].rfind("Error!-->Cannot read '" + folder.Path(name) + "': ", 0))
            << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find("QUENMARK_BUILD_VTK_IMPORT")) << lines[0];
        EXPECT_FALSE(fs::exists(folder.Path("out.model")));
    }
}
