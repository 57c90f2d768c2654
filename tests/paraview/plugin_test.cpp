// The ParaView plugin in ParaView's own programs: pvpython and pvbatch (on
// several MPI ranks) load it, read model files and report what they got
// (pv_probe.py) or render the Quenmark picture (pv_picture.py); the model
// library and quenmark-snapshot give what it must match. Skipped where the
// plugin is not built (no ParaView).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid/mesh_grid.h"
#include "loader.h"
#include "model/load.h"
#include "model_builders.h"
#include "process.h"
#include "temp_folder.h"
#include "text_file.h"
#include "x_session.h"

namespace {

const std::string kPlugin = QUENMARK_PARAVIEW_PLUGIN;
const std::string kPvpython = QUENMARK_PVPYTHON;
const std::string kPvbatch = QUENMARK_PVBATCH;
const std::string kMpiexec = QUENMARK_MPIEXEC;
const std::string kSnapshot = QUENMARK_SNAPSHOT_EXE;
const std::string kScripts = QUENMARK_SOURCE_DIR "/tests/paraview";
const std::string kExample = QUENMARK_SOURCE_DIR "/examples/cantilever.model";
constexpr std::chrono::seconds kTimeout{240};

using Cell = std::vector<std::uint32_t>;  // sorted 1-based node numbers

// One cell as a process holds it: its element number and its nodes (both
// from 1, the nodes in the element's order), and whether it is a ghost.
struct HeldCell {
    std::uint32_t id = 0;
    bool ghost = false;
    std::vector<std::uint32_t> nodes;
};

// What one process reported for one model (pv_probe.py).
struct Report {
    bool failed = false;
    std::string failure;
    int points = 0;
    int ownPoints = 0;  // not marked as another process's
    int cells = 0;
    int ownCells = 0;  // not ghosts
    std::string cellTypes;
    std::string arrayList;
    std::string vectors;
    std::vector<std::pair<std::string, int>> arrays;  // name, components
    std::map<std::uint32_t, std::vector<double>> coords;
    std::set<std::uint32_t> sharedPoints;  // marked as another process's
    std::vector<HeldCell> heldCells;
    std::map<std::pair<std::string, std::uint32_t>, std::vector<double>> values;
    std::vector<Cell> faces;
    std::vector<Cell> edges;
};

std::vector<double> Reals(std::istringstream& in)
{
    std::vector<double> reals;
    std::string token;
    while (in >> token) reals.push_back(std::strtod(token.c_str(), nullptr));
    return reals;
}

Cell Nodes(std::istringstream& in)
{
    Cell nodes;
    std::uint32_t node = 0;
    while (in >> node) nodes.push_back(node);
    return nodes;
}

Report ParseReport(const std::string& text)
{
    Report report;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "failed") {
            report.failed = true;
            std::getline(in, report.failure);
        } else if (key == "points") {
            in >> report.points >> report.ownPoints;
        } else if (key == "cells") {
            in >> report.cells >> report.ownCells;
        } else if (key == "celltypes") {
            std::getline(in >> std::ws, report.cellTypes);
        } else if (key == "list") {
            std::getline(in >> std::ws, report.arrayList);
        } else if (key == "vectors") {
            in >> report.vectors;
        } else if (key == "array") {
            std::string name;
            int comps = 0;
            in >> name >> comps;
            report.arrays.emplace_back(name, comps);
        } else if (key == "point") {
            std::uint32_t id = 0;
            int ghost = 0;
            in >> id >> ghost;
            report.coords[id] = Reals(in);
            if (ghost != 0) report.sharedPoints.insert(id);
        } else if (key == "cell") {
            HeldCell cell;
            int ghost = 0;
            in >> cell.id >> ghost;
            cell.ghost = ghost != 0;
            cell.nodes = Nodes(in);
            report.heldCells.push_back(std::move(cell));
        } else if (key == "value") {
            std::string name;
            std::uint32_t id = 0;
            in >> name >> id;
            report.values[{name, id}] = Reals(in);
        } else if (key == "face") {
            report.faces.push_back(Nodes(in));
        } else if (key == "edge") {
            report.edges.push_back(Nodes(in));
        }
    }
    return report;
}

// What the model library gives for a model, in the report's terms.
struct Expected {
    int points = 0;
    int cells = 0;
    std::string cellType;
    std::vector<std::pair<std::string, int>> arrays;
    std::string vectors;
    std::map<std::uint32_t, std::vector<double>> coords;
    std::map<std::pair<std::string, std::uint32_t>, std::vector<double>> values;
    std::vector<Cell> faces;  // sorted
    std::vector<Cell> edges;  // sorted
    std::vector<std::vector<std::uint32_t>> elements;  // 1-based nodes of each, in its order
};

Cell Sorted(std::vector<std::uint32_t> nodes)
{
    for (auto& node : nodes) ++node;  // 1-based, as the reader numbers them
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::vector<Cell> Rows(const field::CElemAry_UNS& array)
{
    std::vector<Cell> rows;
    const std::uint32_t per = array.GetNodesPerElem();
    const auto& c = array.GetConnectivity();
    for (std::uint32_t e = 0; e < array.GetElemNum(); ++e) {
        rows.push_back(
            Sorted({c.begin() + std::size_t{e} * per, c.begin() + std::size_t{e + 1} * per}));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string VtkType(ElemType type)
{
    switch (type) {
    case ElemType::POINT: return "1";
    case ElemType::LINE: return "3";
    case ElemType::TRI: return "5";
    case ElemType::QUAD: return "9";
    case ElemType::TET: return "10";
    case ElemType::HEX: return "12";
    }
    return "?";
}

// elemAryId 0: the array the view block names.
Expected ExpectedOf(const std::string& path, std::int32_t elemAryId = 0)
{
    const testsupport::QuietLoad load = testsupport::LoadQuietly(path);
    EXPECT_NE(nullptr, load.model) << load.output;
    if (load.model == nullptr) return {};
    const LoadedModel* model = load.model.get();
    const field::CNodeAry& nodes = *model->nodes;
    const auto& elems = dynamic_cast<const field::CElemAry_UNS&>(
        elemAryId == 0 ? *model->elemAry : *model->registry->Item(elemAryId));
    Expected expected;
    expected.points = nodes.GetNodeNum();
    expected.cells = static_cast<int>(elems.GetElemNum());
    expected.cellType = VtkType(elems.GetElemType());
    const std::uint32_t per = elems.GetNodesPerElem();
    for (std::uint32_t e = 0; e < elems.GetElemNum(); ++e) {
        std::vector<std::uint32_t> element(
            elems.GetConnectivity().begin() + std::size_t{e} * per,
            elems.GetConnectivity().begin() + std::size_t{e + 1} * per);
        for (std::uint32_t& node : element) ++node;
        expected.elements.push_back(std::move(element));
    }

    const NodeVar& pos = *nodes.FindVar(static_cast<std::uint32_t>(model->view->posVarId));
    const NodeVar& disp = *nodes.FindVar(static_cast<std::uint32_t>(model->view->dispVarId));
    const auto width = static_cast<std::size_t>(nodes.GetRowSize());
    auto row = [&](std::uint32_t node, const NodeVar& var) {
        return nodes.GetValues().data() + std::size_t{node} * width + var.offset;
    };
    for (std::int32_t id : nodes.GetVarIds()) {
        const NodeVar& var = *nodes.FindVar(static_cast<std::uint32_t>(id));
        expected.arrays.emplace_back(var.name, static_cast<int>(var.compNum));
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nodes.GetNodeNum()); ++i) {
            expected.values[{var.name, i + 1}] = {row(i, var), row(i, var) + var.compNum};
        }
    }
    // The vectors: the displacement itself where it and the position have 3
    // components, else its components shared with the position, 0 elsewhere.
    const bool own = pos.compNum == 3 && disp.compNum == 3;
    expected.vectors = own ? disp.name : disp.name + "_xyz";
    if (!own) expected.arrays.emplace_back(expected.vectors, 3);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nodes.GetNodeNum()); ++i) {
        std::vector<double> xyz(3, 0.0);
        std::vector<double> vector(3, 0.0);
        for (std::uint32_t c = 0; c < pos.compNum && c < 3; ++c) {
            xyz[c] = row(i, pos)[c];
            if (c < disp.compNum) vector[c] = row(i, disp)[c];
        }
        expected.coords[i + 1] = xyz;
        if (!own) expected.values[{expected.vectors, i + 1}] = vector;
    }

    // The picture's filters: the outer surface (the elements themselves
    // for TRI and QUAD) and every edge once.
    const ElemType type = elems.GetElemType();
    if (type == ElemType::TRI || type == ElemType::QUAD) {
        expected.faces = Rows(elems);
    } else {
        expected.faces = Rows(dynamic_cast<const field::CElemAry_UNS&>(*elems.MakeBoundary()));
    }
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> pairs;
    elems.MakeEdgeList(edgeNum, pairs);
    for (const NodePair& pair : pairs) expected.edges.push_back(Sorted({pair.first, pair.second}));
    std::sort(expected.edges.begin(), expected.edges.end());
    return expected;
}

// The "Error!-->" lines the model library writes for a file it refuses.
std::vector<std::string> LibraryErrors(const std::string& path)
{
    const testsupport::QuietLoad load = testsupport::LoadQuietly(path);
    EXPECT_EQ(nullptr, load.model);
    std::istringstream lines(load.output);
    std::vector<std::string> errors;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("Error!-->")) errors.push_back(line);
    }
    return errors;
}

// Nodes of a TRI array and another array to choose instead: node 5 is used
// by no element. Two element blocks: QUAD id 1 and TRI id 2; the view shows 2.
const std::string kTwoBlocks =
    "$$$$$$\nNODE\n1\n"
    "5 4\n2\n"
    "1 1 2 pos\n"
    "2 2 2 disp\n"
    "1 0 0 0.5 0\n"
    "2 1 0 0.5 0\n"
    "3 1 1 0.5 0.25\n"
    "4 0 1 0 0.25\n"
    "5 4 4 0 0\n"
    "$$$$$$\nELEM_ARY_UNS\n1\nQUAD\n1\n1 1 4 CORNER\n1 4\n"
    "1 1 2 3 4 \n"
    "$$$$$$\nELEM_ARY_UNS\n2\nTRI\n1\n1 1 3 CORNER\n2 3\n"
    "1 1 2 3 \n"
    "2 1 3 4 \n"
    "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n2\n1\n2\n";

class ParaViewPlugin : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (kPlugin.empty()) return;
        display = new testsupport::CVirtualDisplay();
    }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    void SetUp() override
    {
        if (kPlugin.empty()) GTEST_SKIP() << "the ParaView plugin is not built (no ParaView)";
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
    }

    // env: more "NAME=value" entries for ParaView's programs.
    testsupport::ProcessOptions Options(const std::vector<std::string>& env = {}) const
    {
        testsupport::ProcessOptions options;
        // ParaView keeps its settings in the home folder: the test's own.
        options.env = {"DISPLAY=" + display->Name(), "HOME=" + folder.path.string()};
        options.env.insert(options.env.end(), env.begin(), env.end());
        options.folder = folder.path.string();
        return options;
    }

    // args run on ranks processes of pvbatch through MPI.
    std::vector<std::string> OnRanks(int ranks, std::vector<std::string> args) const
    {
        std::vector<std::string> command = {kMpiexec, "-np", std::to_string(ranks)};
        if (geteuid() == 0) command.push_back("--allow-run-as-root");
        command.insert(command.end(), {"--oversubscribe", "--bind-to", "none", kPvbatch});
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    // Runs args; a run on several ranks is tried again, up to twice, when
    // Open MPI's launcher could not start its daemon (it gives up on a
    // loaded machine before any rank has run), so that only the plugin's
    // own failures fail a test.
    testsupport::RunResult RunParaView(const std::vector<std::string>& args,
                                       const std::vector<std::string>& env = {}) const
    {
        testsupport::RunResult run = testsupport::Run(args, Options(env), kTimeout);
        for (int again = 0;
             again < 2 && args.front() == kMpiexec && run.status != 0 &&
             (run.err + run.out).find("Unable to start a daemon") != std::string::npos;
             ++again) {
            run = testsupport::Run(args, Options(env), kTimeout);
        }
        return run;
    }

    // The reports of every rank for each model, read after a probe run.
    std::vector<std::vector<Report>> Probe(const std::vector<std::string>& models, int ranks,
                                           testsupport::RunResult& run,
                                           const std::vector<std::string>& env = {})
    {
        const std::string out = folder.Path("reports");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::vector<std::string> args = {kScripts + "/pv_probe.py", kPlugin, out};
        args.insert(args.end(), models.begin(), models.end());
        if (ranks == 0) {
            args.insert(args.begin(), {kPvpython, "--no-mpi"});
        } else {
            args.insert(args.begin(), "--symmetric");
            args = OnRanks(ranks, args);
        }
        run = RunParaView(args, env);
        std::vector<std::vector<Report>> reports(models.size());
        for (std::size_t k = 0; k < models.size(); ++k) {
            for (int r = 0; r < std::max(ranks, 1); ++r) {
                const std::string path =
                    out + "/" + std::to_string(k) + ".rank" + std::to_string(r) + ".txt";
                if (!std::filesystem::exists(path)) continue;
                reports[k].push_back(ParseReport(testsupport::ReadText(path)));
            }
        }
        return reports;
    }

    std::string Grid(ElemType type, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
    {
        const std::string path = folder.Path(std::string(ElemTypeName(type)) + ".model");
        EXPECT_TRUE(grid::WriteModelFile(path, grid::MakeGrid(type, nx, ny, nz)));
        return path;
    }

    // pv_picture.py's run of model against the viewer's picture reference,
    // in pvbatch alone or on ranks processes.
    testsupport::RunResult DrawPicture(const std::string& model, const std::string& reference,
                                       int ranks)
    {
        const std::string picture = folder.Path("paraview" + std::to_string(ranks) + ".png");
        std::vector<std::string> args = {kScripts + "/pv_picture.py", kPlugin, model, picture,
                                         reference};
        if (ranks == 1) {
            args.insert(args.begin(), {kPvbatch, "--no-mpi"});
        } else {
            args = OnRanks(ranks, args);
        }
        return RunParaView(args);
    }

    static testsupport::CVirtualDisplay* display;
    testsupport::TempFolder folder;
};

testsupport::CVirtualDisplay* ParaViewPlugin::display = nullptr;

// One report against the library: points with their coordinates and
// values, cells, arrays, vectors; faces and edges are checked by callers.
void ExpectPointsAndArrays(const Expected& expected, const Report& report)
{
    EXPECT_EQ(expected.arrays, report.arrays);
    EXPECT_EQ(expected.vectors, report.vectors);
    EXPECT_EQ(expected.cellType, report.cellTypes);
    for (const auto& [id, xyz] : report.coords) {
        ASSERT_EQ(1u, expected.coords.count(id)) << "node " << id;
        EXPECT_EQ(expected.coords.at(id), xyz) << "node " << id;
    }
    for (const auto& [key, values] : report.values) {
        ASSERT_EQ(1u, expected.values.count(key)) << key.first << " at " << key.second;
        EXPECT_EQ(expected.values.at(key), values) << key.first << " at " << key.second;
    }
}

}  // namespace

TEST_F(ParaViewPlugin, PvpythonReadsWhatTheModelLibraryReads)
{
    const std::string twoBlocks = folder.Path("two_blocks.model");
    testsupport::WriteText(twoBlocks, kTwoBlocks);
    struct Case {
        std::string path;
        std::string asked;  // the ElementArray entry the probe picks ("" none)
        std::int32_t id;
    };
    const std::vector<Case> cases = {
        {Grid(ElemType::HEX, 3, 2, 2), "", 0},
        {Grid(ElemType::TET, 2, 1, 1), "", 0},
        {Grid(ElemType::QUAD, 3, 2, 1), "", 0},
        {Grid(ElemType::TRI, 2, 2, 1), "", 0},
        {kExample, "", 0},
        {twoBlocks, "", 0},
        {twoBlocks, "1", 1},
    };
    std::vector<std::string> models;
    for (const Case& c : cases) models.push_back(c.asked.empty() ? c.path : c.path + "#" + c.asked);

    testsupport::RunResult run;
    const auto reports = Probe(models, 0, run);
    ASSERT_EQ(0, run.status) << run.err;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(models[k]);
        ASSERT_EQ(1u, reports[k].size());
        const Report& report = reports[k][0];
        ASSERT_FALSE(report.failed) << report.failure;
        const Expected expected = ExpectedOf(cases[k].path, cases[k].id);
        EXPECT_EQ(expected.points, report.points);
        EXPECT_EQ(expected.points, static_cast<int>(report.coords.size()));
        EXPECT_EQ(expected.cells, report.cells);
        ExpectPointsAndArrays(expected, report);
        std::vector<Cell> faces = report.faces;
        std::sort(faces.begin(), faces.end());
        EXPECT_EQ(expected.faces, faces);
        std::vector<Cell> edges = report.edges;
        std::sort(edges.begin(), edges.end());
        EXPECT_EQ(expected.edges, edges);
    }
    // The reader lists the file's arrays for its property.
    EXPECT_EQ("view block|1: QUAD, 1 elements|2: TRI, 2 elements", reports[5][0].arrayList);
}

// The reports of every rank for a model against the library: every
// element once as a cell of its own, with its nodes; on each rank as ghosts
// exactly the other elements that share a node with its own; every node
// once as a point of its own, with its coordinates and values; the outer
// faces once over all ranks, none between them, and every edge.
void ExpectRanksShareTheModel(const Expected& expected, const std::vector<Report>& reports)
{
    std::vector<int> ownCells(expected.elements.size(), 0);
    std::map<std::uint32_t, int> ownPoints;
    std::vector<Cell> faces;
    std::set<Cell> edges;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        SCOPED_TRACE("rank " + std::to_string(r));
        const Report& report = reports[r];
        ASSERT_FALSE(report.failed) << report.failure;
        ExpectPointsAndArrays(expected, report);
        std::set<std::uint32_t> ownNodes;
        std::set<std::uint32_t> own;
        std::set<std::uint32_t> ghosts;
        for (const HeldCell& cell : report.heldCells) {
            ASSERT_GE(cell.id, 1u);
            ASSERT_LE(cell.id, expected.elements.size());
            EXPECT_EQ(expected.elements[cell.id - 1], cell.nodes) << "element " << cell.id;
            (cell.ghost ? ghosts : own).insert(cell.id);
            if (cell.ghost) continue;
            ++ownCells[cell.id - 1];
            ownNodes.insert(cell.nodes.begin(), cell.nodes.end());
        }
        std::set<std::uint32_t> expectedGhosts;
        for (std::uint32_t e = 1; reports.size() > 1 && e <= expected.elements.size(); ++e) {
            if (own.count(e) != 0) continue;
            for (std::uint32_t node : expected.elements[e - 1]) {
                if (ownNodes.count(node) != 0) expectedGhosts.insert(e);
            }
        }
        EXPECT_EQ(expectedGhosts, ghosts);
        for (const auto& [id, xyz] : report.coords) {
            if (report.sharedPoints.count(id) == 0) ++ownPoints[id];
        }
        faces.insert(faces.end(), report.faces.begin(), report.faces.end());
        edges.insert(report.edges.begin(), report.edges.end());
    }
    EXPECT_EQ(std::vector<int>(expected.elements.size(), 1), ownCells);
    EXPECT_EQ(static_cast<std::size_t>(expected.points), ownPoints.size());
    for (const auto& [id, count] : ownPoints) EXPECT_EQ(1, count) << "node " << id;
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(expected.faces, faces);
    EXPECT_EQ(expected.edges, std::vector<Cell>(edges.begin(), edges.end()));
}

TEST_F(ParaViewPlugin, RanksShareTheModelWithoutInternalFaces)
{
    const std::vector<std::string> models = {Grid(ElemType::HEX, 4, 3, 3),
                                             Grid(ElemType::TET, 3, 2, 2)};
    std::vector<Expected> expected;
    for (const std::string& model : models) expected.push_back(ExpectedOf(model));
    for (int ranks : {1, 2, 3, 4}) {
        SCOPED_TRACE(std::to_string(ranks) + " ranks");
        testsupport::RunResult run;
        const auto reports = Probe(models, ranks, run);
        ASSERT_EQ(0, run.status) << run.err;
        for (std::size_t k = 0; k < models.size(); ++k) {
            SCOPED_TRACE(models[k]);
            ASSERT_EQ(static_cast<std::size_t>(ranks), reports[k].size());
            ExpectRanksShareTheModel(expected[k], reports[k]);
        }
    }
}

namespace {

// Whether err holds line as an error of rank r (ParaView's log names the
// process, "pvbatch.r").
bool RankReported(const std::string& err, int r, const std::string& line)
{
    std::istringstream lines(err);
    std::string text;
    const std::string process = "[pvbatch." + std::to_string(r) + " ";
    while (std::getline(lines, text)) {
        if (text.find(process) != std::string::npos && text.find(line) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST_F(ParaViewPlugin, EveryRankRefusesABadFileWithTheViewersLine)
{
    // A 10 x 10 x 10 HEX grid spoilt in the share of each rank in turn: a
    // short node row, an element line without a node number, node 99999 in
    // the first element, a file cut short inside the element lines.
    const std::string good = Grid(ElemType::HEX, 10, 10, 10);
    const std::string text = testsupport::ReadText(good);
    const std::size_t nodes = text.find("disp\n") + 5;
    const std::size_t elems = text.find('\n', text.find("CORNER\n") + 7) + 1;
    const std::size_t view = text.find("$$$$$$\nVIEW");
    auto rowAt = [&](std::size_t from, std::size_t to, double at) {
        const std::size_t x = from + static_cast<std::size_t>(at * static_cast<double>(to - from));
        return text.rfind('\n', x) + 1;
    };
    auto spoilt = [&](std::size_t row, const std::string& with) {
        std::string bad = text;
        return bad.replace(row, bad.find('\n', row) - row, with);
    };
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"short-row-early", spoilt(rowAt(nodes, elems, 0.2), "7 1 2")},
        {"short-row-late", spoilt(rowAt(nodes, elems, 0.9), "7 1 2")},
        {"no-node-number", spoilt(rowAt(elems, view, 0.6), "9 1 2 3 4 5 6 7 x")},
        {"node-beyond-first", spoilt(elems, "1 99999 2 13 12 122 123 134 133")},
        {"cut-short", text.substr(0, rowAt(elems, view, 0.7))},
    };
    std::vector<std::string> models;
    std::vector<std::vector<std::string>> lines;
    for (const Case& c : cases) {
        models.push_back(folder.Path(c.name + ".model"));
        testsupport::WriteText(models.back(), c.text);
        lines.push_back(LibraryErrors(models.back()));
        ASSERT_EQ(1u, lines.back().size()) << c.name;
    }
    models.push_back(good);

    for (int ranks : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(ranks) + " ranks");
        testsupport::RunResult run;
        const auto reports = Probe(models, ranks, run);
        ASSERT_EQ(0, run.status) << run.err;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(cases[k].name);
            ASSERT_EQ(static_cast<std::size_t>(ranks), reports[k].size());
            for (int r = 0; r < ranks; ++r) {
                EXPECT_TRUE(reports[k][r].failed) << "rank " << r;
                EXPECT_TRUE(RankReported(run.err, r, lines[k][0]))
                    << "rank " << r << " does not report " << lines[k][0];
            }
        }
        // After them all a good file still reads.
        for (const Report& report : reports.back()) EXPECT_FALSE(report.failed) << report.failure;
    }
}

TEST_F(ParaViewPlugin, ReadingErrorsReachParaViewsErrorOutputAndTheProcessGoesOn)
{
    const std::string good = Grid(ElemType::QUAD, 2, 1, 1);
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        std::string line;  // the reader's own line where the viewer has none
    };
    const std::vector<Case> cases = {
        {"row", "3 1 1 0.5 0.25\n", "3 1 1\n", ""},
        {"type", "TRI\n", "TRIANGLE\n", ""},
        {"node", "2 1 3 4 \n", "2 1 3 40 \n", ""},
        {"array", "VECTOR\n2\n", "VECTOR\n9\n", ""},
        {"variable", "VECTOR\n2\n1\n2\n", "VECTOR\n2\n1\n7\n",
         "Error!-->The view block names displacement variable 7, which the node block does not "
         "hold (line 37)"},
    };
    std::vector<std::string> models;
    for (const Case& c : cases) {
        std::string text = kTwoBlocks;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(std::string::npos, at) << c.name;
        text.replace(at, c.from.size(), c.to);
        models.push_back(folder.Path(std::string(c.name) + ".model"));
        testsupport::WriteText(models.back(), text);
    }
    models.push_back(good);

    testsupport::RunResult run;
    const auto reports = Probe(models, 0, run);
    ASSERT_EQ(0, run.status) << run.err;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        ASSERT_EQ(1u, reports[k].size());
        EXPECT_TRUE(reports[k][0].failed);
        std::vector<std::string> lines = LibraryErrors(models[k]);
        if (!cases[k].line.empty()) lines = {cases[k].line};
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_NE(std::string::npos, run.err.find(line)) << line << "\nin\n" << run.err;
        }
    }
    // After them all a good file still reads.
    ASSERT_EQ(1u, reports.back().size());
    EXPECT_FALSE(reports.back()[0].failed) << reports.back()[0].failure;
    EXPECT_EQ(6, reports.back()[0].points);
}

// A model that the process has room to read but not to hold twice: the
// reader copies the node values into VTK's arrays while the model library
// still holds them, and VTK throws when it cannot allocate. Running out of
// memory there, as anywhere in the read, is an error line, and the process
// goes on to the next file.
TEST_F(ParaViewPlugin, RunningOutOfMemoryIsAnErrorAndTheProcessGoesOn)
{
    // 400000 nodes of 5 variables of 3 components: 46 MB of node values,
    // read with 1.5 times that to add
    testsupport::TestModel model;
    model.nodeNum = 400000;
    for (std::uint32_t id = 1; id <= 5; ++id) {
        testsupport::Var var{id, 3, "v", {}};
        var.name += std::to_string(id);
        var.values.assign(std::size_t{model.nodeNum} * 3, 1.0);
        model.vars.push_back(std::move(var));
    }
    for (std::uint32_t i = 0; i < model.nodeNum; ++i) {
        model.vars[0].values[std::size_t{i} * 3] = i % 1000;
        model.vars[0].values[std::size_t{i} * 3 + 1] = i / 1000;
    }
    model.type = ElemType::TRI;
    model.nodesPerElem = 3;
    model.elems = {0, 1, 2};
    const std::string big = folder.Path("big.model");
    testsupport::WriteText(big, testsupport::ModelText(model));
    const std::size_t valueMb = (std::size_t{model.nodeNum} * 15 * sizeof(double)) >> 20;
    const std::string good = Grid(ElemType::QUAD, 2, 1, 1);

    testsupport::RunResult run;
    // one thread and one malloc arena, so that what the process adds is the
    // reading's own
    const auto reports = Probe({big + "@" + std::to_string(valueMb * 3 / 2), good}, 0, run,
                               {"QUENMARK_NUM_THREADS=1", "MALLOC_ARENA_MAX=1"});
    ASSERT_EQ(0, run.status) << run.err;
    ASSERT_EQ(1u, reports[0].size());
    EXPECT_TRUE(reports[0][0].failed);
    EXPECT_NE(std::string::npos, run.err.find("Error!-->Not enough memory to read the model file"))
        << run.err;
    ASSERT_EQ(1u, reports[1].size());
    EXPECT_FALSE(reports[1][0].failed) << reports[1][0].failure;
    EXPECT_EQ(6, reports[1][0].points);
}

namespace {

// What pv_picture.py found.
struct PictureCompared {
    std::map<std::string, std::pair<long, long>> counts;     // per colour: ours, the viewer's
    std::map<std::string, std::pair<long, long>> unmatched;  // per colour
    long differing = -1;
    long pixels = 0;
};

PictureCompared ParsePicture(const std::string& out)
{
    PictureCompared compared;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "differing") {
            std::string of;
            in >> compared.differing >> of >> compared.pixels;
            continue;
        }
        std::string colour;
        long ours = -1;
        long theirs = -1;
        in >> colour >> ours >> theirs;
        if (key == "unmatched") compared.unmatched[colour] = {ours, theirs};
        if (key == "count") compared.counts[colour] = {ours, theirs};
    }
    return compared;
}

}  // namespace

TEST_F(ParaViewPlugin, PvbatchDrawsTheQuenmarkPictureOnOneTwoAndFourRanks)
{
    if (kSnapshot.empty()) GTEST_SKIP() << "quenmark-snapshot is not built";
    const std::string reference = folder.Path("reference.png");
    const testsupport::RunResult snapshot =
        testsupport::Run({kSnapshot, kExample, reference}, {}, kTimeout);
    ASSERT_EQ(0, snapshot.status) << snapshot.err;

    for (int ranks : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(ranks) + " ranks");
        const testsupport::RunResult run = DrawPicture(kExample, reference, ranks);
        ASSERT_EQ(0, run.status) << run.err;
        // Every colour region within 2 pixels of the same region in the
        // viewer's picture, both ways, and of about the same size.
        const PictureCompared compared = ParsePicture(run.out);
        EXPECT_EQ(3u, compared.unmatched.size()) << run.out << run.err;
        for (const auto& [colour, unmatched] : compared.unmatched) {
            EXPECT_EQ(0, unmatched.first) << colour << " pixels of ParaView's picture";
            EXPECT_EQ(0, unmatched.second) << colour << " pixels of the viewer's picture";
        }
        for (const auto& [colour, count] : compared.counts) {
            EXPECT_GT(count.second, 0) << colour;
            EXPECT_NEAR(count.second, count.first, count.second / 20 + 10) << colour;
        }
    }
}

TEST_F(ParaViewPlugin, ThePictureIsTheViewersPixelForPixelOnOneAndFourRanks)
{
    // Bent grids whose edges lie on their faces everywhere: ParaView draws
    // a line on a face in front of it only with the viewer's offsets.
    if (kSnapshot.empty()) GTEST_SKIP() << "quenmark-snapshot is not built";
    for (const std::string& model : {Grid(ElemType::HEX, 20, 20, 20), Grid(ElemType::TET, 8, 6, 5)}) {
        SCOPED_TRACE(model);
        const std::string reference = folder.Path("reference.png");
        const testsupport::RunResult snapshot =
            testsupport::Run({kSnapshot, model, reference}, {}, kTimeout);
        ASSERT_EQ(0, snapshot.status) << snapshot.err;
        for (int ranks : {1, 4}) {
            SCOPED_TRACE(std::to_string(ranks) + " ranks");
            const testsupport::RunResult run = DrawPicture(model, reference, ranks);
            ASSERT_EQ(0, run.status) << run.err;
            const PictureCompared compared = ParsePicture(run.out);
            ASSERT_EQ(400 * 400, compared.pixels) << run.out;
            EXPECT_LE(compared.differing, compared.pixels / 1000) << run.out;
            EXPECT_GT(compared.counts.at("edge").second, 1000) << run.out;
        }
    }
}

TEST_F(ParaViewPlugin, ThePictureLeavesTheUsersOffsetsSavedAndPutsThemBack)
{
    // A user's own polygon offset, saved in the settings of the test's home
    // folder; then the picture, and Restore.
    const std::string model = Grid(ElemType::QUAD, 3, 2, 1);
    const std::string script = folder.Path("offsets.py");
    testsupport::WriteText(
        script,
        "import sys\n"
        "from paraview import simple\n"
        "settings = simple.GetSettingsProxy('RenderViewSettings')\n"
        "if len(sys.argv) == 1:\n"
        "    settings.PolygonOffsetParameters = [3.0, 3.0]\n"
        "else:\n"
        "    simple.LoadPlugin(sys.argv[1], remote=False, ns=globals())\n"
        "    import QuenmarkPicture\n"
        "    view = simple.CreateView('RenderView')\n"
        "    QuenmarkPicture.Show(simple.OpenDataFile(sys.argv[2]), view)\n"
        "    print('shown', *settings.PolygonOffsetParameters, *settings.LineOffsetParameters)\n"
        "    QuenmarkPicture.Restore()\n"
        "    print('restored', *settings.PolygonOffsetParameters,\n"
        "          *settings.LineOffsetParameters)\n");
    const testsupport::RunResult own = RunParaView({kPvpython, "--no-mpi", script});
    ASSERT_EQ(0, own.status) << own.err;
    const std::string saved = folder.Path(".config/ParaView/ParaView-UserSettings.json");
    const std::string before = testsupport::ReadText(saved);
    ASSERT_NE(std::string::npos, before.find("3.0")) << before;

    const testsupport::RunResult run = RunParaView({kPvpython, "--no-mpi", script, kPlugin, model});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("shown 1.1 4.0 0.0 0.0")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("restored 3.0 3.0 0.0 -4.0")) << run.out;
    // What ParaView saved when it ended is the user's own.
    EXPECT_EQ(before, testsupport::ReadText(saved));
}

TEST_F(ParaViewPlugin, TheMacroBesideThePluginIsNoPluginOfItsOwn)
{
    // ParaView loads every plugin in the folders of PV_PLUGIN_PATH: the
    // plugin's folder there gives the reader, and the macro, run as the
    // GUI runs it, shows the active source without a word on the way.
    if (kSnapshot.empty()) GTEST_SKIP() << "quenmark-snapshot is not built";
    const std::string pluginFolder = std::filesystem::path(kPlugin).parent_path().string();
    const std::string macro = pluginFolder + "/macros/QuenmarkPicture.py";
    ASSERT_TRUE(std::filesystem::exists(macro));
    const std::string model = Grid(ElemType::HEX, 4, 3, 2);
    const std::string reference = folder.Path("reference.png");
    const testsupport::RunResult snapshot =
        testsupport::Run({kSnapshot, model, reference}, {}, kTimeout);
    ASSERT_EQ(0, snapshot.status) << snapshot.err;
    const testsupport::RunResult run =
        RunParaView({kPvpython, "--no-mpi", kScripts + "/pv_picture.py", "-", model + "@" + macro,
                     folder.Path("macro.png"), reference},
                    {"PV_PLUGIN_PATH=" + pluginFolder});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("WARN")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("ERR")) << run.err;
    const PictureCompared compared = ParsePicture(run.out);
    ASSERT_EQ(400 * 400, compared.pixels) << run.out;
    EXPECT_LE(compared.differing, compared.pixels / 1000) << run.out;
}
