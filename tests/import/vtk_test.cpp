// The files of the VTK family through VTK's own readers: each written in
// the test by VTK's own writers (quenmark_vtk_writer) from the tables of
// vtk_fixture.h, imported, and held against the same mesh and results
// written as a .msh file and imported through Gmsh: the same nodes, values,
// element arrays and steps. Where a format keeps what a .msh cannot (an
// Exodus file's blocks, its node ids), against the tables themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "import/gmsh_import.h"
#include "import/vtk_reading.h"
#include "import_support.h"
#include "process.h"
#include "standard_output.h"
#include "temp_folder.h"
#include "text_file.h"
#include "vtk_fixture.h"

namespace fs = std::filesystem;
using importtest::ErrorLines;
using importtest::Lines;
using importtest::RunImport;
using testsupport::TempFolder;

namespace {

// Runs the writer; false (with its output in the failure) when it fails.
void WriteWithVtk(const std::vector<std::string>& args)
{
    std::vector<std::string> command{QUENMARK_VTK_WRITER_EXE};
    command.insert(command.end(), args.begin(), args.end());
    const testsupport::RunResult run = testsupport::Run(command);
    ASSERT_EQ(0, run.status) << run.out << run.err;
}

// A model file in parts: the node block whole, and the element lines of
// each element block (without their element numbers) under its type, one
// list per block in file order.
struct ModelParts {
    std::string nodes;
    std::vector<std::pair<std::string, std::vector<std::string>>> arrays;

    // The element lines of every array of the type, one after the other.
    std::vector<std::string> OfType(const std::string& type) const
    {
        std::vector<std::string> lines;
        for (const auto& [arrayType, elems] : arrays)
            if (arrayType == type) lines.insert(lines.end(), elems.begin(), elems.end());
        return lines;
    }
};

ModelParts PartsOf(const std::string& path)
{
    ModelParts parts;
    std::vector<std::vector<std::string>> blocks;
    for (const std::string& line : Lines(testsupport::ReadText(path))) {
        if (line == "$$$$$$") {
            blocks.emplace_back();
        } else if (!blocks.empty()) {
            blocks.back().push_back(line);
        }
    }
    for (const auto& block : blocks) {
        if (block.empty()) continue;
        if (block[0] == "NODE_ARY") {
            for (const std::string& line : block) parts.nodes += line + "\n";
        } else if (block[0] == "ELEM_ARY_UNS" && block.size() >= 6) {
            std::vector<std::string> elems;
            for (std::size_t k = 6; k < block.size(); ++k) {
                std::string line = block[k].substr(block[k].find(' ') + 1);
                line.erase(line.find_last_not_of(' ') + 1);
                elems.push_back(line);
            }
            parts.arrays.emplace_back(block[2], elems);
        }
    }
    return parts;
}

// Imports input with the options into out.model of folder; the import's
// standard output.
std::string Import(const std::string& input, const std::string& model,
                   const std::vector<std::string>& options = {})
{
    std::vector<std::string> args{input, model};
    args.insert(args.end(), options.begin(), options.end());
    const testsupport::RunResult run = RunImport(args);
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_TRUE(ErrorLines(run.out).empty()) << run.out;
    return run.out;
}

bool HasLine(const std::string& out, const std::string& start)
{
    for (const std::string& line : Lines(out))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Every cell type with point data of 1, 3 and 9 components and cell data,
// in each form VTK writes the family in.

struct FormatCase {
    const char* name;
    std::vector<std::string> writer;  // the writer's kind and options after the file
    const char* file;
    int steps;    // of the file
    bool halves;  // its two halves of the cells are blocks of their own (a .vtm)
};

const FormatCase kFormatCases[] = {
    {"VtuAscii", {"vtu", "ascii"}, "cells.vtu", 1, false},
    {"VtuBinary", {"vtu", "binary"}, "cells.vtu", 1, false},
    {"VtuAppendedTwoSteps", {"vtu", "appended"}, "cells.vtu", 2, false},
    {"VtuCompressedTwoSteps", {"vtu", "compressed"}, "cells.vtu", 2, false},
    {"LegacyVersion4", {"vtk", "4.2", "ascii"}, "cells.vtk", 1, false},
    {"LegacyVersion5", {"vtk", "5.1", "ascii"}, "cells.vtk", 1, false},
    {"LegacyVersion5Binary", {"vtk", "5.1", "binary"}, "cells.vtk", 1, false},
    {"PvtuTwoPieces", {"pvtu"}, "cells.pvtu", 1, false},
    {"VtmTwoBlocks", {"vtm"}, "cells.vtm", 1, true},
    // a collection as FEniCS writes one: a .vtu of each part at each step
    {"PvdTwoStepsTwoParts", {"pvd"}, "series.pvd", 2, true},
};

class ImportVtkFormat : public testing::TestWithParam<FormatCase> {};

// The model of the file equals the model of the .msh of the same mesh at
// each of its steps: node positions, every variable's values, and the
// elements of each type in the same order (a .vtm's in one array per
// block); with --cell-data average the element data averaged alike. The
// cells the viewer does not know are left out with a line.
TEST_P(ImportVtkFormat, GivesTheModelOfTheSameMeshFromMsh)
{
    const FormatCase& row = GetParam();
    const TempFolder folder;
    const std::string input = folder.Path(row.file);
    std::vector<std::string> writer{row.writer[0], input};
    writer.insert(writer.end(), row.writer.begin() + 1, row.writer.end());
    WriteWithVtk(writer);
    const vtkfixture::Mesh mesh = vtkfixture::EveryCellType();
    for (int step = 0; step < row.steps; ++step) {
        for (const bool average : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (average ? ", averaged" : ""));
            std::vector<std::string> options{"--step", std::to_string(step)};
            if (average) options.insert(options.end(), {"--cell-data", "average"});
            testsupport::WriteText(folder.Path("cells.msh"), vtkfixture::MshText(mesh, {0.0, 1.0}));
            const std::string fromMsh =
                Import(folder.Path("cells.msh"), folder.Path("msh.model"), options);
            const std::string fromVtk = Import(input, folder.Path("vtk.model"), options);
            EXPECT_TRUE(HasLine(fromVtk, "Left out: 1 'Polygon' elements")) << fromVtk;
            EXPECT_TRUE(HasLine(fromVtk, "Left out: 1 'Polyhedron' elements")) << fromVtk;
            EXPECT_TRUE(HasLine(fromVtk, "Read '" + input +
                                             "': 166 nodes, 20 elements (the file "
                                             "declares 166 nodes"))
                << fromVtk;
            const ModelParts expected = PartsOf(folder.Path("msh.model"));
            const ModelParts read = PartsOf(folder.Path("vtk.model"));
            EXPECT_EQ(expected.nodes, read.nodes);
            for (const char* type : {"POINT", "LINE", "TRI", "QUAD", "TET", "HEX"}) {
                std::vector<std::string> want = expected.OfType(type);
                std::vector<std::string> got = read.OfType(type);
                // the blocks of a .vtm: each half's cells are an array of
                // their own, its tetrahedra the ones its prisms give too
                std::set<bool> halves;
                for (std::size_t c = 0; c < mesh.cells.size(); ++c)
                    if (vtkfixture::KeptOf(mesh.cells[c]).type == type)
                        halves.insert(row.halves && 2 * c >= mesh.cells.size());
                if (row.halves) {
                    std::sort(want.begin(), want.end());
                    std::sort(got.begin(), got.end());
                }
                EXPECT_EQ(want, got) << type;
                const auto count = std::count_if(read.arrays.begin(), read.arrays.end(),
                                                 [&](const auto& a) { return a.first == type; });
                EXPECT_EQ(halves.size(), static_cast<std::size_t>(count)) << type;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportVtkFormat, testing::ValuesIn(kFormatCases),
                         testsupport::CaseName());

// Opened as the viewer opens a result: every step of every array, the
// point data as node fields and the cell data as element fields, each
// element of the shown arrays with the value of the cell it is (or was cut
// from: a wedge's three tetrahedra carry the wedge's value).
TEST(ImportVtkResult, HoldsEveryStepAndTheCellDataPerElement)
{
    const TempFolder folder;
    const std::string input = folder.Path("cells.vtu");
    WriteWithVtk({"vtu", input, "compressed"});
    const vtkfixture::Mesh mesh = vtkfixture::EveryCellType();
    ImportedResult result;
    {
        const testsupport::CCapturedStdout out;
        ASSERT_TRUE(ReadGmshResult(input, MeshReadOptions{}, result)) << out.Text();
    }
    EXPECT_EQ(2, result.stepNum);
    // the times the writer gave (VTK's reader itself numbers the steps)
    EXPECT_EQ((std::vector<double>{0.0, 0.5}), result.stepTimes);
    ASSERT_EQ(5u, result.fields.size());
    for (std::size_t a = 0; a < mesh.arrays.size(); ++a) {
        const ImportedField& field = result.fields[a];
        const vtkfixture::Array& array = mesh.arrays[a];
        SCOPED_TRACE(array.name);
        EXPECT_EQ(array.name, field.name);
        EXPECT_EQ(static_cast<std::uint32_t>(array.comps), field.comps);
        EXPECT_EQ(array.atPoints ? FieldKind::kNode : FieldKind::kElement, field.kind);
        ASSERT_EQ(2u, field.steps.size());
        for (int s = 0; s < 2; ++s) {
            const ImportedFieldStep& step = field.steps[static_cast<std::size_t>(s)];
            EXPECT_EQ(s, step.step);
            EXPECT_EQ(0u, step.missing);
            if (array.atPoints) continue;  // node values: held against .msh above
            for (int t : {static_cast<int>(ElemType::TRI), static_cast<int>(ElemType::QUAD),
                          static_cast<int>(ElemType::TET), static_cast<int>(ElemType::HEX)}) {
                const auto perElem =
                    static_cast<std::size_t>(TopologyOf(static_cast<ElemType>(t)).nodeCount);
                const auto& sources = result.elemSource[static_cast<std::size_t>(t)];
                for (std::size_t e = 0; e < sources.size(); ++e) {
                    // the cell the element comes from: the one holding its first
                    // corner (each cell holds points of its own)
                    const std::uint32_t node =
                        result.mesh.elems[static_cast<std::size_t>(t)][e * perElem];
                    std::array<double, 3> p{};
                    for (int k = 0; k < 3; ++k) p[k] = result.mesh.positions[3 * node + k];
                    int cell = -1;
                    for (std::size_t c = 0; c < mesh.cells.size() && cell < 0; ++c)
                        for (std::int64_t point : mesh.cells[c].points)
                            if (mesh.points[static_cast<std::size_t>(point)] == p)
                                cell = static_cast<int>(c);
                    ASSERT_GE(cell, 0);
                    for (int c = 0; c < array.comps; ++c)
                        EXPECT_EQ(vtkfixture::Value(static_cast<int>(a), cell, c, s),
                                  step.values[sources[e] * field.comps + c])
                            << "element " << e << " of type " << t;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Exodus II: two element blocks sharing the nodes of a face, node and
// element variables over three steps.

TEST(ImportExodus, KeepsEachBlockAsAnArrayAndEveryStep)
{
    const TempFolder folder;
    const std::string input = folder.Path("blocks.exo");
    WriteWithVtk({"exodus", input});
    const vtkfixture::Mesh mesh = vtkfixture::TwoBlocks();
    const std::string out =
        Import(input, folder.Path("blocks.model"), {"--step", "2", "--cell-data", "average"});
    EXPECT_TRUE(HasLine(out, "Read '" + input +
                                 "': 13 nodes, 4 elements (the file declares 4 "
                                 "elements); kept 13 nodes, 4 elements"))
        << out;
    // the variables at step 2: the node's own, the element data averaged;
    // the writer numbers the nodes its own way, so each node is known by
    // its position (the fixture's points are apart)
    const auto model = importtest::Load(folder.Path("blocks.model"));
    ASSERT_EQ(13, model->nodes.GetNodeNum());
    std::map<std::string, std::int32_t> ids;
    for (std::int32_t id : model->nodes.GetVarIds())
        ids[model->nodes.FindVar(static_cast<std::uint32_t>(id))->name] = id;
    ASSERT_EQ(1u, ids.count("temperature"));
    ASSERT_EQ(1u, ids.count("pressure"));
    const auto value = [&](std::uint32_t node, const char* name) {
        double v = 0.0;
        EXPECT_TRUE(model->nodes.GetValue(node, static_cast<std::uint32_t>(ids[name]), 0, v));
        return v;
    };
    std::vector<std::int64_t> pointOf(13, -1);
    for (std::uint32_t i = 0; i < 13; ++i) {
        const auto at = std::find(mesh.points.begin(), mesh.points.end(), model->Pos(i));
        ASSERT_NE(mesh.points.end(), at) << "node " << i << " is at no point written";
        const int p = static_cast<int>(at - mesh.points.begin());
        pointOf[i] = p;
        EXPECT_EQ(vtkfixture::Value(0, p, 0, 2), value(i, "temperature")) << i;
        const auto d = model->Disp(i);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(vtkfixture::Value(1, p, c, 2), d[c]) << i;
        double sum = 0.0;
        int cells = 0;
        for (std::size_t c = 0; c < mesh.cells.size(); ++c) {
            const auto& points = mesh.cells[c].points;
            if (std::find(points.begin(), points.end(), std::int64_t{p}) == points.end()) continue;
            sum += vtkfixture::Value(2, static_cast<int>(c), 0, 2);
            ++cells;
        }
        EXPECT_DOUBLE_EQ(sum / cells, value(i, "pressure")) << i;
    }

    // the blocks stay apart, the TET array and the HEX array each a block;
    // the nodes they share are one node each (by their ids)
    const ModelParts parts = PartsOf(folder.Path("blocks.model"));
    ASSERT_EQ(2u, parts.arrays.size());
    for (const auto& [type, elems] : parts.arrays) {
        std::vector<std::vector<std::int64_t>> read;
        for (const std::string& line : elems) {
            std::istringstream numbers(line);
            std::vector<std::int64_t> points;
            for (std::uint32_t n = 0; numbers >> n;) points.push_back(pointOf[n - 1]);
            read.push_back(points);
        }
        std::vector<std::vector<std::int64_t>> written;
        for (const vtkfixture::Cell& cell : mesh.cells)
            if (vtkfixture::KeptOf(cell).type == type) written.push_back(cell.points);
        EXPECT_EQ(written, read) << type;
    }

    // every step, with the file's times
    ImportedResult result;
    {
        const testsupport::CCapturedStdout quiet;
        ASSERT_TRUE(ReadGmshResult(input, MeshReadOptions{}, result));
    }
    EXPECT_EQ(3, result.stepNum);
    EXPECT_EQ((std::vector<double>{0.0, 0.5, 1.0}), result.stepTimes);
}

// ---------------------------------------------------------------------------
// What is refused: a name that leaves the folder of the file that names
// it, a piece that is no regular file, a file cut short. Each gives one
// line and status 1, and leaves nothing behind: no output, no private
// folder.

struct RefusedCase {
    const char* name;
    const char* input;
    const char* reason;
};

const RefusedCase kRefusedCases[] = {
    {"PieceOutsideItsFolder", "in/outside.pvtu", "which lies outside the folder of"},
    {"PieceThroughALinkOutside", "in/link.pvtu", "which lies outside the folder of"},
    {"PieceAFifo", "in/fifo.pvtu", "is a FIFO, not a regular file"},
    {"PieceMissing", "in/missing.pvtu", "which cannot be opened"},
    {"BlockOutsideItsFolder", "in/outside.vtm", "which lies outside the folder of"},
    {"StepOutsideItsFolder", "in/outside.pvd", "which lies outside the folder of"},
    {"VtuCutShort", "in/cut.vtu", "VTK cannot read"},
    {"LegacyCutShort", "in/cut.vtk", "VTK cannot read"},
};

class ImportVtkRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ImportVtkRefused, WithOneLineAndNothingLeft)
{
    const RefusedCase& row = GetParam();
    const TempFolder folder;
    fs::create_directories(folder.path / "in");
    fs::create_directories(folder.path / "tmp");
    WriteWithVtk({"pvtu", folder.Path("whole.pvtu")});
    WriteWithVtk({"vtu", folder.Path("whole.vtu"), "appended"});
    WriteWithVtk({"vtk", folder.Path("whole.vtk"), "5.1", "ascii"});
    const std::string pvtu = testsupport::ReadText(folder.Path("whole.pvtu"));
    const auto naming = [&](const std::string& name, const std::string& piece) {
        std::string text = pvtu;
        text.replace(text.find("whole_0.vtu"), 11, piece);
        testsupport::WriteText(folder.Path("in/" + name), text);
    };
    fs::copy_file(folder.Path("whole_1.vtu"), folder.Path("in/whole_1.vtu"));
    fs::copy_file(folder.Path("whole_1.vtu"), folder.Path("in/linked.vtu"));
    naming("outside.pvtu", "../whole_0.vtu");
    fs::create_symlink(folder.Path("whole_0.vtu"), folder.Path("in/link.vtu"));
    naming("link.pvtu", "link.vtu");
    ASSERT_EQ(0, ::mkfifo(folder.Path("in/fifo.vtu").c_str(), 0600));
    naming("fifo.pvtu", "fifo.vtu");
    naming("missing.pvtu", "nothing.vtu");
    testsupport::WriteText(folder.Path("in/outside.vtm"),
                           "<?xml version=\"1.0\"?>\n<VTKFile type=\"vtkMultiBlockDataSet\" "
                           "version=\"1.0\">\n<vtkMultiBlockDataSet>\n<DataSet index=\"0\" "
                           "file=\"" +
                               folder.Path("whole_0.vtu") +
                               "\"/>\n"
                               "</vtkMultiBlockDataSet>\n</VTKFile>\n");
    testsupport::WriteText(folder.Path("in/outside.pvd"),
                           "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\">\n<Collection>\n"
                           "<DataSet timestep=\"0\" file=\"../whole_0.vtu\"/>\n"
                           "</Collection>\n</VTKFile>\n");
    for (const char* whole : {"whole.vtu", "whole.vtk"}) {
        const std::string text = testsupport::ReadText(folder.Path(whole));
        testsupport::WriteText(folder.Path(std::string("in/cut") + (whole + 5)),
                               text.substr(0, text.size() / 2));
    }

    const std::string input = folder.Path(row.input);
    const std::string output = folder.Path("out.model");
    testsupport::ProcessOptions options;
    options.env = {"TMPDIR=" + (folder.path / "tmp").string()};
    const testsupport::RunResult run =
        testsupport::Run({QUENMARK_IMPORT_EXE, input, output}, options);
    EXPECT_EQ(1, run.status) << run.out << run.err;
    const auto errors = ErrorLines(run.out);
    ASSERT_EQ(1u, errors.size()) << run.out;
    EXPECT_NE(std::string::npos, errors[0].find(row.reason)) << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find("'" + input + "'")) << errors[0];
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(folder.path / "tmp")) << "the private folder stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Inputs, ImportVtkRefused, testing::ValuesIn(kRefusedCases),
                         testsupport::CaseName());

}  // namespace

namespace {

// The node of a model at each fixture point, by position (the writers of
// EnSight and CGNS number the nodes their own way); -1 for a point the
// model lacks.
std::vector<std::int64_t> NodeOfPoint(const importtest::ImportedModel& model,
                                      const vtkfixture::Mesh& mesh)
{
    std::vector<std::int64_t> nodeOf(mesh.points.size(), -1);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(model.nodes.GetNodeNum()); ++i) {
        const auto at = std::find(mesh.points.begin(), mesh.points.end(), model.Pos(i));
        if (at != mesh.points.end()) nodeOf[static_cast<std::size_t>(at - mesh.points.begin())] = i;
    }
    return nodeOf;
}

// The variable of that name in a model, its id or -1.
std::int32_t VarId(const importtest::ImportedModel& model, const std::string& name)
{
    for (std::int32_t id : model.nodes.GetVarIds())
        if (model.nodes.FindVar(static_cast<std::uint32_t>(id))->name == name) return id;
    return -1;
}

// Every corner of every cell kept is a node at the fixture's point with the
// fixture's temperature at step 0.
void ExpectCornersAndTemperature(const std::string& model, const vtkfixture::Mesh& mesh,
                                 const std::string& temperature)
{
    const auto loaded = importtest::Load(model);
    const std::vector<std::int64_t> nodeOf = NodeOfPoint(*loaded, mesh);
    const std::int32_t id = VarId(*loaded, temperature);
    ASSERT_GE(id, 0) << temperature;
    for (const vtkfixture::Cell& cell : mesh.cells) {
        for (std::int64_t p : vtkfixture::KeptOf(cell).corners) {
            const std::int64_t node = nodeOf[static_cast<std::size_t>(p)];
            ASSERT_GE(node, 0) << "no node at point " << p;
            double value = 0.0;
            EXPECT_TRUE(loaded->nodes.GetValue(static_cast<std::uint32_t>(node),
                                               static_cast<std::uint32_t>(id), 0, value));
            EXPECT_EQ(vtkfixture::Value(0, static_cast<int>(p), 0, 0), value) << p;
        }
    }
}

}  // namespace

// EnSight Gold as VTK's EnSight writer writes it (a case file, a geometry
// file and one file per variable): each part's cells, and its variables
// per node (the writer adds _n to their names) and per element (_c).
TEST(ImportEnSight, ReadsTheCaseWithItsFiles)
{
    if (!VtkReaderHasEnSight()) GTEST_SKIP() << "this VTK has no EnSight reader";
    const TempFolder folder;
    WriteWithVtk({"ensight", folder.path.string(), "plain"});
    const std::string input = folder.Path("plain.0.case");
    const std::string out = Import(input, folder.Path("plain.model"));
    EXPECT_TRUE(HasLine(out, "Node variable 'displacement_n' (NodeData, 3 components)")) << out;
    ExpectCornersAndTemperature(folder.Path("plain.model"), vtkfixture::EnSightCells(),
                                "temperature_n");
}

// CGNS as ParaView writes it (pvpython's SaveData, where pvpython is): the
// two-block mesh merged into one zone, its node data.
TEST(ImportCgns, ReadsAZoneAndItsNodeData)
{
    if (!VtkReaderHasCgns()) GTEST_SKIP() << "this VTK has no CGNS reader";
    if (std::string(QUENMARK_PVPYTHON).empty()) GTEST_SKIP() << "no pvpython to write CGNS with";
    const TempFolder folder;
    WriteWithVtk({"exodus", folder.Path("blocks.exo")});
    testsupport::WriteText(folder.Path("to_cgns.py"),
                           "import sys\nfrom paraview.simple import *\n"
                           "exodus = OpenDataFile(sys.argv[1])\n"
                           "exodus.ApplyDisplacements = 0\n"
                           "SaveData(sys.argv[2], proxy=MergeBlocks(Input=exodus))\n");
    const testsupport::RunResult converted =
        testsupport::Run({QUENMARK_PVPYTHON, folder.Path("to_cgns.py"), folder.Path("blocks.exo"),
                          folder.Path("blocks.cgns")});
    ASSERT_EQ(0, converted.status) << converted.out << converted.err;
    const std::string out = Import(folder.Path("blocks.cgns"), folder.Path("blocks.model"));
    EXPECT_TRUE(HasLine(out, "Read '" + folder.Path("blocks.cgns") + "': 13 nodes, 4 elements"))
        << out;
    ExpectCornersAndTemperature(folder.Path("blocks.model"), vtkfixture::TwoBlocks(),
                                "temperature");
}
