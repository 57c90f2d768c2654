// Solver results through quenmark-import: node data views written by
// Gmsh's own writer become node variables of the model file, at the time
// step asked for, with their names and component counts; other views are
// listed as left out.
#include <gmsh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "import_support.h"
#include "scene/colouring.h"
#include "temp_folder.h"
#include "text_file.h"

namespace fs = std::filesystem;
using importtest::ExpectOnlyOwnLines;
using importtest::Load;
using importtest::RunImport;
using testsupport::RunResult;
using testsupport::TempFolder;

namespace {

// One view to write: its data at each of the steps given.
struct ViewSpec {
    std::string name;
    std::string dataType;  // "NodeData", "ElementData" or "ElementNodeData"
    int comps;
    std::vector<int> steps;
};

// Component c of view v at step s for a node at (x, y, z): every view,
// component and step apart, and sevenths so that the values take all 17
// digits to write.
double Value(int v, int c, int s, double x, double y, double z)
{
    return 1000.0 * v + 100.0 * s + 10.0 * c + x + 2.0 * y + 3.0 * z + (c + 1) / 7.0;
}

// The value element-node data gives a cell's node: the node's own, and a
// quarter of the x of the cell's first node, so that every cell gives its
// nodes values of its own.
double CellNodeValue(int v, int c, int s, const double* node, const double* first)
{
    return Value(v, c, s, node[0], node[1], node[2]) + 0.25 * first[0];
}

// A block of 2 x 2 x 1 HEX cells, written by Gmsh in its .msh format, and
// the views appended by Gmsh's view writer. Node data is given at every
// node, element data at every cell (its value from the cell's first node),
// element-node data at every node of every cell (CellNodeValue).
void WriteResults(const fs::path& path, const std::vector<ViewSpec>& views)
{
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::model::add("block");
    const int point = gmsh::model::geo::addPoint(0, 0, 0);
    gmsh::vectorpair out;
    gmsh::model::geo::extrude({{0, point}}, 2, 0, 0, out, {2}, {}, true);
    gmsh::model::geo::extrude({{1, out[1].second}}, 0, 2, 0, out, {2}, {}, true);
    gmsh::model::geo::extrude({{2, out[1].second}}, 0, 0, 1, out, {1}, {}, true);
    gmsh::model::geo::synchronize();
    gmsh::model::mesh::generate(3);
    // binary, so that the views' doubles read back exactly
    gmsh::option::setNumber("Mesh.MshFileVersion", 4.1);
    gmsh::option::setNumber("Mesh.Binary", 1);
    gmsh::write(path.string());
    // the views after the mesh, without a copy of it each
    gmsh::option::setNumber("PostProcessing.SaveMesh", 0);

    std::vector<std::size_t> nodeTags;
    std::vector<double> coords;
    std::vector<double> parametric;
    gmsh::model::mesh::getNodes(nodeTags, coords, parametric);
    std::map<std::size_t, std::size_t> at;
    for (std::size_t i = 0; i < nodeTags.size(); ++i) at[nodeTags[i]] = i;
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> elemTags;
    std::vector<std::vector<std::size_t>> elemNodes;
    gmsh::model::mesh::getElements(types, elemTags, elemNodes, 3);

    for (std::size_t v = 0; v < views.size(); ++v) {
        const ViewSpec& spec = views[v];
        const int tag = gmsh::view::add(spec.name);
        for (int step : spec.steps) {
            const bool nodal = spec.dataType == "NodeData";
            const bool perNode = spec.dataType == "ElementNodeData";
            const std::vector<std::size_t>& tags = nodal ? nodeTags : elemTags[0];
            std::vector<double> data;
            for (std::size_t k = 0; k < tags.size(); ++k) {
                const std::size_t node = nodal ? k : at[elemNodes[0][8 * k]];
                for (int j = 0; j < (perNode ? 8 : 1); ++j) {
                    const std::size_t own = perNode ? at[elemNodes[0][8 * k + j]] : node;
                    for (int c = 0; c < spec.comps; ++c) {
                        data.push_back(perNode ? CellNodeValue(static_cast<int>(v), c, step,
                                                               &coords[3 * own], &coords[3 * node])
                                               : Value(static_cast<int>(v), c, step,
                                                       coords[3 * node], coords[3 * node + 1],
                                                       coords[3 * node + 2]));
                    }
                }
            }
            gmsh::view::addHomogeneousModelData(tag, step, "block", spec.dataType, tags, data,
                                                0.5 + step, spec.comps);
        }
        gmsh::view::write(tag, path.string(), true);
    }
    gmsh::finalize();
}

// A scalar over three steps, a vector and a tensor over two, a scalar with
// values only at step 1 (together the 14 values a node row has room for
// beside the position and the displacement), and two views that stay out:
// two components, and element data.
const std::vector<ViewSpec> kResults = {
    {"temperature", "NodeData", 1, {0, 1, 2}},
    {"velocity", "NodeData", 3, {0, 1}},
    {"stress", "NodeData", 9, {0, 1}},
    {"late", "NodeData", 1, {1}},
    {"uv", "NodeData", 2, {0, 1}},
    {"pressure", "ElementData", 1, {0, 1}},
};

// A node variable as expected: its view (index into kResults) and the step.
struct Carried {
    std::string name;
    int view;
    int step;
};

struct StepCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<Carried> carried;  // in the order of the node block
    int displacementStep;          // the step of velocity, -1: none
    std::vector<std::string> lines;
};

void PrintTo(const StepCase& row, std::ostream* os) { *os << row.name; }

const std::string kUvLine =
    "Left out: view 'uv' (tag 4), NodeData, 2 components: node variables are taken with 1, 3 or 9 "
    "components";
const std::string kPressureLine =
    "Left out: view 'pressure' (tag 5), ElementData, 1 component: element data becomes a node "
    "variable only with --cell-data average";

const StepCase kStepCases[] = {
    {"FirstStepWithValues",
     {},
     {{"temperature", 0, 0}, {"velocity", 1, 0}, {"stress", 2, 0}, {"late", 3, 1}},
     0,
     {"Node variable 'temperature' (NodeData, 1 component): view 'temperature' (tag 0), step 0 "
      "of 3, time 0.5",
      "Node variable 'velocity' (NodeData, 3 components): view 'velocity' (tag 1), step 0 of 2, "
      "time 0.5",
      "Node variable 'stress' (NodeData, 9 components): view 'stress' (tag 2), step 0 of 2, time "
      "0.5",
      "Node variable 'late' (NodeData, 1 component): view 'late' (tag 3), step 1 of 2, time 1.5",
      kUvLine, kPressureLine, "Displacement: view 'velocity' (tag 1, step 0), scale 1"}},
    {"StepOne",
     {"--step", "1"},
     {{"temperature", 0, 1}, {"velocity", 1, 1}, {"stress", 2, 1}, {"late", 3, 1}},
     1,
     {"Node variable 'temperature' (NodeData, 1 component): view 'temperature' (tag 0), step 1 "
      "of 3, time 1.5",
      "Node variable 'stress' (NodeData, 9 components): view 'stress' (tag 2), step 1 of 2, time "
      "1.5",
      "Displacement: view 'velocity' (tag 1, step 1), scale 1"}},
    {"LastStep",
     {"--step", "last"},
     {{"temperature", 0, 2}, {"velocity", 1, 1}, {"stress", 2, 1}, {"late", 3, 1}},
     1,
     {"Node variable 'temperature' (NodeData, 1 component): view 'temperature' (tag 0), step 2 "
      "of 3, time 2.5"}},
    {"StepZero",
     {"--step=0"},
     {{"temperature", 0, 0}, {"velocity", 1, 0}, {"stress", 2, 0}},
     0,
     {"Left out: view 'late' (tag 3), NodeData, 1 component, 2 steps: no step 0 holds values"}},
    {"StepOnlyOneViewHas",
     {"--step", "2"},
     {{"temperature", 0, 2}},
     -1,
     {"Left out: view 'velocity' (tag 1), NodeData, 3 components, 2 steps: no step 2 holds values",
      "Left out: view 'stress' (tag 2), NodeData, 9 components, 2 steps: no step 2 holds values",
      "Displacement: none (no three-component node data view holds values at the step asked "
      "for), zero"}},
};

class ImportViews : public testing::TestWithParam<StepCase> {};

TEST_P(ImportViews, NodeVariablesOfTheStepAskedFor)
{
    const StepCase& row = GetParam();
    const TempFolder folder;
    const fs::path input = folder.path / "results.msh";
    const fs::path output = folder.path / "results.model";
    WriteResults(input, kResults);
    std::vector<std::string> args{input.string(), output.string()};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const RunResult run = RunImport(args);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    ExpectOnlyOwnLines(run.out);
    const std::vector<std::string> lines = importtest::Lines(run.out);
    for (const std::string& line : row.lines) {
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line << "\n"
                                                                            << run.out;
    }
    // a line for every view, none of the two that stay out taken
    for (const ViewSpec& spec : kResults) {
        EXPECT_NE(std::string::npos, run.out.find("view '" + spec.name + "'")) << spec.name;
    }

    const auto model = Load(output);
    const field::CNodeAry& nodes = model->nodes;
    const std::vector<std::int32_t>& ids = nodes.GetVarIds();
    ASSERT_EQ(2 + row.carried.size(), ids.size());
    EXPECT_EQ("POSITION", nodes.FindVar(static_cast<std::uint32_t>(ids[0]))->name);
    EXPECT_EQ("DISPLACEMENT", nodes.FindVar(static_cast<std::uint32_t>(ids[1]))->name);
    ASSERT_EQ(18, nodes.GetNodeNum());
    for (std::size_t k = 0; k < row.carried.size(); ++k) {
        const Carried& carried = row.carried[k];
        const ViewSpec& spec = kResults[static_cast<std::size_t>(carried.view)];
        const auto id = static_cast<std::uint32_t>(ids[2 + k]);
        EXPECT_EQ(static_cast<std::int32_t>(3 + k), ids[2 + k]);
        const NodeVar* var = nodes.FindVar(id);
        ASSERT_NE(nullptr, var);
        SCOPED_TRACE(var->name);
        EXPECT_EQ(carried.name, var->name);
        ASSERT_EQ(static_cast<std::uint32_t>(spec.comps), var->compNum);
        for (std::uint32_t i = 0; i < 18; ++i) {
            const std::array<double, 3> p = model->Pos(i);
            for (int c = 0; c < spec.comps; ++c) {
                double value = 0.0;
                ASSERT_TRUE(nodes.GetValue(i, id, c, value));
                EXPECT_EQ(Value(carried.view, c, carried.step, p[0], p[1], p[2]), value)
                    << "node " << i << ", component " << c;
            }
        }
    }
    for (std::uint32_t i = 0; i < 18; ++i) {
        const std::array<double, 3> p = model->Pos(i);
        const std::array<double, 3> d = model->Disp(i);
        for (int c = 0; c < 3; ++c) {
            const double expected = row.displacementStep < 0
                                        ? 0.0
                                        : Value(1, c, row.displacementStep, p[0], p[1], p[2]);
            EXPECT_EQ(expected, d[static_cast<std::size_t>(c)]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ImportViews, testing::ValuesIn(kStepCases),
                         testsupport::CaseName{});

// Names become one word each, unique beside POSITION and DISPLACEMENT; the
// views beyond the room of a node row are left out with a line, and every
// line of the model file fits the reader's line.
TEST(ImportViewNames, OneWordUniqueAndWithinTheRow)
{
    const TempFolder folder;
    const fs::path input = folder.path / "many.msh";
    const fs::path output = folder.path / "many.model";
    WriteResults(input, {{"stress A", "NodeData", 9, {0}},
                         {"stress A", "NodeData", 9, {0}},
                         {"POSITION", "NodeData", 1, {0}},
                         {"s", "NodeData", 3, {0}},
                         {"u", "NodeData", 1, {0}},
                         {"w", "NodeData", 1, {0}}});
    const RunResult run = RunImport({input.string(), output.string()});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::vector<std::string> lines = importtest::Lines(run.out);
    for (const std::string& line :
         {std::string("Left out: view 'stress A' (tag 1), NodeData, 9 components: a node row holds "
                      "20 values at most, and 15 are taken"),
          std::string("Left out: view 'w' (tag 5), NodeData, 1 component: a node row holds 20 "
                      "values at most, and 20 are taken")}) {
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line << run.out;
    }
    const auto model = Load(output);
    std::vector<std::string> names;
    std::vector<std::uint32_t> comps;
    for (const std::int32_t id : model->nodes.GetVarIds()) {
        const NodeVar* var = model->nodes.FindVar(static_cast<std::uint32_t>(id));
        names.push_back(var->name);
        comps.push_back(var->compNum);
    }
    EXPECT_EQ((std::vector<std::string>{"POSITION", "DISPLACEMENT", "stress_A", "POSITION_2", "s",
                                        "u"}),
              names);
    EXPECT_EQ((std::vector<std::uint32_t>{3, 3, 9, 1, 3, 1}), comps);
    // the widest rows: sevenths written to 17 digits
    std::istringstream text(testsupport::ReadText(output));
    std::string line;
    std::size_t longest = 0;
    while (std::getline(text, line)) longest = std::max(longest, line.size());
    EXPECT_LE(longest + 1, 511u);
    EXPECT_GT(longest, 250u);
}

// The imported variables are what --color-by names: a tensor's component,
// a vector's magnitude.
TEST(ImportViewColours, ImportedVariablesColourTheSurface)
{
    const TempFolder folder;
    const fs::path input = folder.path / "results.msh";
    const fs::path output = folder.path / "results.model";
    WriteResults(input, kResults);
    ASSERT_EQ(0, RunImport({input.string(), output.string()}).status);
    const auto model = Load(output);
    for (const char* name : {"stress:9", "velocity", "temperature"}) {
        SCOPED_TRACE(name);
        ColourRequest request;
        request.variable = name;
        Colouring colouring;
        std::string error;
        ASSERT_TRUE(PrepareColouring(request, model->nodes, *model->shown, colouring, error))
            << error;
        EXPECT_EQ(18u, colouring.found.usedNodes);
        EXPECT_EQ(0u, colouring.found.noValueNodes);
        EXPECT_LT(colouring.min, colouring.max);
    }
}

// Element data with --cell-data average, and element-node data always,
// become node variables: at each node the mean of what the cells around
// it give, computed here from the model's own cells.
TEST(ImportCellData, AveragedOverTheElementsAtEachNode)
{
    const TempFolder folder;
    const fs::path input = folder.path / "cells.msh";
    const fs::path output = folder.path / "cells.model";
    WriteResults(input, {{"pressure", "ElementData", 1, {0, 1}},
                         {"strain", "ElementNodeData", 3, {0, 1}},
                         {"uv", "ElementNodeData", 2, {0}}});
    for (const bool average : {false, true}) {
        SCOPED_TRACE(average ? "--cell-data average" : "without");
        std::vector<std::string> args{input.string(), output.string(), "--step", "1"};
        if (average) args.insert(args.end(), {"--cell-data", "average"});
        const RunResult run = RunImport(args);
        ASSERT_EQ(0, run.status) << run.out << run.err;
        ExpectOnlyOwnLines(run.out);
        EXPECT_NE(std::string::npos,
                  run.out.find("Node variable 'strain' (ElementNodeData, 3 components, averaged "
                               "over the elements at each node): view 'strain' (tag 1), step 1 "
                               "of 2, time 1.5\n"))
            << run.out;
        EXPECT_EQ(average, run.out.find("Left out: view 'pressure'") == std::string::npos)
            << run.out;
        const auto model = Load(output);
        const field::CNodeAry& nodes = model->nodes;
        const std::vector<std::int32_t>& ids = nodes.GetVarIds();
        ASSERT_EQ(average ? 4u : 3u, ids.size());
        const std::int32_t pressureId = average ? ids[2] : -1;
        const std::int32_t strainId = ids[average ? 3 : 2];
        EXPECT_EQ("strain", nodes.FindVar(static_cast<std::uint32_t>(strainId))->name);
        // the sums and counts of the cells at every node
        const field::CElemAry_UNS* hexes = model->Ary(ElemType::HEX);
        ASSERT_NE(nullptr, hexes);
        std::vector<double> pressure(18, 0.0);
        std::vector<double> shift(18, 0.0);
        std::vector<int> cells(18, 0);
        for (std::uint32_t e = 0; e < hexes->GetElemNum(); ++e) {
            std::uint32_t corner[8];
            std::uint32_t count = 0;
            hexes->GetElemNodes(e, count, corner);
            ASSERT_EQ(8u, count);
            const std::array<double, 3> first = model->Pos(corner[0]);
            for (std::uint32_t node : corner) {
                pressure[node] += Value(0, 0, 1, first[0], first[1], first[2]);
                shift[node] += 0.25 * first[0];
                ++cells[node];
            }
        }
        for (std::uint32_t i = 0; i < 18; ++i) {
            ASSERT_GT(cells[i], 0);
            const std::array<double, 3> p = model->Pos(i);
            double value = 0.0;
            if (average) {
                ASSERT_TRUE(nodes.GetValue(i, pressureId, 0, value));
                EXPECT_NEAR(pressure[i] / cells[i], value, 1e-9) << i;
            }
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(nodes.GetValue(i, strainId, c, value));
                EXPECT_NEAR(Value(1, c, 1, p[0], p[1], p[2]) + shift[i] / cells[i], value, 1e-9)
                    << i << " " << c;
            }
        }
    }
}

// --fields keeps exactly the views it names (by name or as the one word
// of the variable), and says what it left out; a name the input lacks is
// one line listing the views it has, status 2 and no file.
TEST(ImportFields, KeepsExactlyTheViewsNamed)
{
    const TempFolder folder;
    const fs::path input = folder.path / "results.msh";
    const fs::path output = folder.path / "results.model";
    WriteResults(input, {{"temperature", "NodeData", 1, {0}},
                         {"velocity", "NodeData", 3, {0}},
                         {"von Mises", "NodeData", 1, {0}},
                         {"stress", "NodeData", 9, {0}}});
    const RunResult run =
        RunImport({input.string(), output.string(), "--fields", "stress,von_Mises"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    ExpectOnlyOwnLines(run.out);
    for (const char* line :
         {"Left out: view 'temperature' (tag 0), not among the views --fields names",
          "Left out: view 'velocity' (tag 1), not among the views --fields names",
          // the displacement is still the first vector
          "Displacement: view 'velocity' (tag 1, step 0), scale 1"}) {
        EXPECT_NE(std::string::npos, run.out.find(std::string(line) + "\n")) << line << run.out;
    }
    const auto model = Load(output);
    std::vector<std::string> names;
    for (const std::int32_t id : model->nodes.GetVarIds())
        names.push_back(model->nodes.FindVar(static_cast<std::uint32_t>(id))->name);
    EXPECT_EQ((std::vector<std::string>{"POSITION", "DISPLACEMENT", "von_Mises", "stress"}), names);

    fs::remove(output);
    const RunResult missing =
        RunImport({input.string(), output.string(), "--fields", "stress,strain"});
    EXPECT_EQ(2, missing.status);
    EXPECT_EQ((std::vector<std::string>{"Error!-->--fields names 'strain', which '" +
                                        input.string() +
                                        "' lacks: its views are 'temperature', 'velocity', "
                                        "'von Mises', 'stress'"}),
              importtest::Lines(missing.out));
    EXPECT_FALSE(fs::exists(output));
}

// A step beyond every view's steps is refused with one line and status 1,
// without a file; a mesh without views has step 0 alone.
TEST(ImportSteps, BeyondEveryViewIsRefused)
{
    const TempFolder folder;
    const fs::path input = folder.path / "results.msh";
    const fs::path output = folder.path / "results.model";
    WriteResults(input, kResults);
    const RunResult beyond = RunImport({input.string(), output.string(), "--step", "3"});
    EXPECT_EQ(1, beyond.status);
    EXPECT_EQ((std::vector<std::string>{"Error!-->--step 3: '" + input.string() +
                                        "' holds steps 0 to 2"}),
              importtest::Lines(beyond.out));
    EXPECT_FALSE(fs::exists(output));

    const fs::path bare = folder.path / "bare.msh";
    WriteResults(bare, {});
    EXPECT_EQ(0, RunImport({bare.string(), output.string(), "--step", "0"}).status);
    fs::remove(output);
    const RunResult none = RunImport({bare.string(), output.string(), "--step", "1"});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ((std::vector<std::string>{"Error!-->--step 1: '" + bare.string() +
                                        "' holds no views, only step 0"}),
              importtest::Lines(none.out));
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
