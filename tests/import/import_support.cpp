#include "import_support.h"

#include <gmsh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "import/import_cli.h"
#include "loader.h"

namespace importtest {

// A final newline adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
// test; the marker in the middle of a line does not count.
std::vector<std::string> ErrorLines(const std::string& out)
{
    std::vector<std::string> errors;
    for (const std::string& line : Lines(out))
        if (line.rfind("Error!-->", 0) == 0) errors.push_back(line);
    return errors;
}

testsupport::RunResult RunImport(const std::vector<std::string>& args)
{
    // The first entry takes the place of the program name. The others point into the strings of
    // args, which outlive the call.
    std::vector<const char*> argv{"quenmark-import"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    testsupport::RunResult result;
    // GoogleTest allows one capture per stream at a time, so both are fetched before returning;
    // otherwise the next run could not start its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.status = ImportMain(static_cast<int>(argv.size()), argv.data());
    result.err = testing::internal::GetCapturedStderr();
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

void ExpectOnlyOwnLines(const std::string& out)
{
    static const char* const kPrefixes[] = {
        "Read '",
        "Reduced to corner nodes: ",
        "Left out: ",
        "Split into tetrahedra: ",
        "Surface orientation: ",
        "Displacement: ",
        "Node variable ",
        "Element variable ",
        "Left out by Gmsh's Nastran reader: ",
        "Wrote '",
    };
    for (const std::string& line : Lines(out)) {
        bool own = false;
        for (const char* prefix : kPrefixes) own = own || line.rfind(prefix, 0) == 0;
        EXPECT_TRUE(own) << "unexpected output line: " << line;
    }
}

// The references are bound through loaded, so it has to be declared before them in the struct:
// members are initialized in declaration order. The model must come with nodes, registry and view,
// which are dereferenced here.
ImportedModel::ImportedModel(std::unique_ptr<LoadedModel> model)
    : loaded(std::move(model)), nodes(*loaded->nodes), registry(*loaded->registry),
      view(*loaded->view), shown(loaded->elemAry)
{
}

// Reads three components whatever the variable holds. One that cannot be read is recorded as a
// failure, and the test goes on.
std::array<double, 3> ImportedModel::Var(std::uint32_t i, std::int32_t varId) const
{
    std::array<double, 3> v{};
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(nodes.GetValue(i, varId, c, v[c]));
    return v;
}

// Returns the first match in the order of the registry's ids, passing over arrays of another
// class. The pointer is borrowed from the registry, so the model has to outlive it.
const field::CElemAry_UNS* ImportedModel::Ary(ElemType type) const
{
    for (std::int32_t id : registry.Ids()) {
        const auto* ary = dynamic_cast<const field::CElemAry_UNS*>(registry.Item(id).get());
        if (ary != nullptr && ary->GetElemType() == type) return ary;
    }
    return nullptr;
}

// A type with no array counts as 0, so tests can compare counts without looking for null first.
std::uint32_t ImportedModel::Count(ElemType type) const
{
    const auto* ary = Ary(type);
    return ary == nullptr ? 0 : ary->GetElemNum();
}

std::unique_ptr<ImportedModel> Load(const std::filesystem::path& path)
{
    testsupport::QuietLoad load = testsupport::LoadQuietly(path.string());
    const std::string& out = load.output;
    EXPECT_NE(nullptr, load.model) << out;
    EXPECT_EQ(std::string::npos, out.find("Error!-->")) << out;
    // The failure is already recorded above. These three parts are what ImportedModel's
    // constructor dereferences, so without them a failed load would crash the test process.
    if (load.model == nullptr) {
        load.model = std::make_unique<LoadedModel>();
        load.model->nodes = std::make_unique<field::CNodeAry>();
        load.model->registry = std::make_unique<field::CElemAryRegistry>();
        load.model->view = std::make_unique<ViewSettings>();
    }
    EXPECT_NE(nullptr, load.model->elemAry) << out;
    return std::make_unique<ImportedModel>(std::move(load.model));
}

void WriteCube(const std::filesystem::path& path, int n, bool hex, double mshVersion)
{
    // The last argument keeps Gmsh from reading the user's configuration files, which could change
    // the mesh from one machine to another.
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
    gmsh::model::add("cube");
    const int point = gmsh::model::geo::addPoint(0, 0, 0);
    gmsh::vectorpair out;
    // Point to line, line to square, square to cube. Gmsh returns the far end first and the newly
    // swept entity second, so out[1] feeds the next step; {n} is the number of layers, and hex
    // asks for recombined cells in place of simplices.
    gmsh::model::geo::extrude({{0, point}}, 1, 0, 0, out, {n}, {}, hex);
    gmsh::model::geo::extrude({{1, out[1].second}}, 0, 1, 0, out, {n}, {}, hex);
    gmsh::model::geo::extrude({{2, out[1].second}}, 0, 0, 1, out, {n}, {}, hex);
    gmsh::model::geo::synchronize();
    gmsh::model::mesh::generate(3);
    // Saves elements whether or not they belong to a physical group; the cube defines none.
    gmsh::option::setNumber("Mesh.SaveAll", 1);
    gmsh::option::setNumber("Mesh.MshFileVersion", mshVersion);
    gmsh::write(path.string());
    // Gmsh keeps one global state per process, so it is closed here before other code in the same
    // test opens it again.
    gmsh::finalize();
}

std::vector<std::vector<std::uint32_t>> SortedRows(const field::CElemAry& ary)
{
    std::vector<std::vector<std::uint32_t>> rows;
    // Room for the eight corners of a hexahedron, the largest element expected here; count tells
    // how many are filled.
    std::uint32_t nodes[8];
    std::uint32_t count = 0;
    for (std::uint32_t e = 0; e < ary.GetElemNum(); ++e) {
        ary.GetElemNodes(e, count, nodes);
        std::vector<std::uint32_t> row(nodes, nodes + count);
        // Sorted within the row first, then by row: the faces 3 1 2 and 2 3 1 both become 1 2 3.
        // Duplicate elements stay in the list.
        std::sort(row.begin(), row.end());
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A sixth of the determinant of the three edges from the first node. The corners (0,0,0), (1,0,0),
// (0,1,0), (0,0,1) give 1/6, and swapping two of them gives -1/6.
double TetVolume(const ImportedModel& model, const std::uint32_t* nodes)
{
    const auto a = model.Pos(nodes[0]);
    std::array<std::array<double, 3>, 3> d{};
    for (int k = 0; k < 3; ++k) {
        const auto p = model.Pos(nodes[k + 1]);
        for (int c = 0; c < 3; ++c) d[k][c] = p[c] - a[c];
    }
    return (d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
            d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
            d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0])) /
           6.0;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> DrawnEdges(const field::CElemAry& ary)
{
    std::uint32_t edgeNum = 0;
    std::vector<NodePair> edges;
    EXPECT_TRUE(ary.MakeEdgeList(edgeNum, edges));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t i = 0; i < edgeNum; ++i)
        pairs.emplace_back(std::min(edges[i].first, edges[i].second),
                           std::max(edges[i].first, edges[i].second));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Writes the grid nodes first, then cuts each cube by the parity of its indices and collects the
// element lines. The file is put together last, because its headers need the final counts.
Block PrismPyramidBlock(int nx, int ny, int nz)
{
    // Tags start at 1 and i runs fastest. With nx = 2 and ny = 1, tag(1, 1, 1) is 1 + 1 + 3 * (1 +
    // 2 * 1) = 11.
    auto tag = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    const int gridNodes = (nx + 1) * (ny + 1) * (nz + 1);
    std::string nodes;
    int nodeNum = 0;
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                nodes += std::to_string(tag(i, j, k)) + " " + std::to_string(i) + " " +
                         std::to_string(j) + " " + std::to_string(k) + "\n";
                ++nodeNum;
            }
    Block block;
    std::vector<std::string> elems;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Indexed by the offsets along i, j and k, so c[1][0][1] is the corner at (i + 1,
                // j, k + 1).
                const int c[2][2][2] = {{{tag(i, j, k), tag(i, j, k + 1)},
                                         {tag(i, j + 1, k), tag(i, j + 1, k + 1)}},
                                        {{tag(i + 1, j, k), tag(i + 1, j, k + 1)},
                                         {tag(i + 1, j + 1, k), tag(i + 1, j + 1, k + 1)}}};
                // Stepping across a face changes the sum by one, so cubes that share a face are
                // cut in different ways.
                if ((i + j + k) % 2 == 0) {
                    // two prisms on the horizontal squares' diagonal through
                    // their smallest tag, bottom triangles counter-clockwise
                    for (const auto& tri :
                         {std::array<int, 3>{c[0][0][0], c[1][0][0], c[1][1][0]},
                          std::array<int, 3>{c[0][0][0], c[1][1][0], c[0][1][0]}}) {
                        // The distance in tags between a node and the one above it, (nx + 1) * (ny
                        // + 1) everywhere in the grid; it turns a bottom triangle into the top
                        // one.
                        const int base = tag(0, 0, 0);
                        const int up = tag(0, 0, 1) - base;
                        elems.push_back(
                            "6 2 0 1 " + std::to_string(tri[0]) + " " + std::to_string(tri[1]) +
                            " " + std::to_string(tri[2]) + " " + std::to_string(tri[0] + up) + " " +
                            std::to_string(tri[1] + up) + " " + std::to_string(tri[2] + up));
                    }
                    ++block.prismCubes;
                } else {
                    // six pyramids, each face a base counter-clockwise seen
                    // from the centre
                    const int centre = gridNodes + 1 + block.pyramidCubes;
                    nodes += std::to_string(centre) + " " + std::to_string(i + 0.5) + " " +
                             std::to_string(j + 0.5) + " " + std::to_string(k + 0.5) + "\n";
                    ++nodeNum;
                    // the six sides, each turned so that its normal points
                    // at the centre (the base of a pyramid counter-clockwise
                    // seen from its apex)
                    const int sides[6][4][3] = {
                        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                        {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
                        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},
                        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
                    };
                    for (const auto& side : sides) {
                        const auto& p = side;
                        // Two vectors in the side and one from its first corner to the centre; the
                        // sign of their triple product tells which way the listed order faces. The
                        // side z = 0 gives 0.5 and keeps its order, the side z = 1 gives -0.5 and
                        // is turned.
                        double u[3], v[3], w[3];
                        for (int d = 0; d < 3; ++d) {
                            u[d] = p[1][d] - p[0][d];
                            v[d] = p[2][d] - p[0][d];
                            w[d] = 0.5 - p[0][d];
                        }
                        const double toCentre = (u[1] * v[2] - u[2] * v[1]) * w[0] +
                                                (u[2] * v[0] - u[0] * v[2]) * w[1] +
                                                (u[0] * v[1] - u[1] * v[0]) * w[2];
                        int f[4];
                        for (int q = 0; q < 4; ++q) {
                            // Turning keeps the first corner and runs the others backwards: 0, 3,
                            // 2, 1.
                            const int from = toCentre > 0 ? q : (4 - q) % 4;
                            f[q] = c[p[from][0]][p[from][1]][p[from][2]];
                        }
                        elems.push_back("7 2 0 1 " + std::to_string(f[0]) + " " +
                                        std::to_string(f[1]) + " " + std::to_string(f[2]) + " " +
                                        std::to_string(f[3]) + " " + std::to_string(centre));
                    }
                    ++block.pyramidCubes;
                }
            }
    // The node count includes the centres added on the way, so it is not known before the loops
    // end. Element numbers are put in front here, counting from 1.
    block.msh = "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" + std::to_string(nodeNum) + "\n" +
                nodes + "$EndNodes\n$Elements\n" + std::to_string(elems.size()) + "\n";
    for (std::size_t e = 0; e < elems.size(); ++e)
        block.msh += std::to_string(e + 1) + " " + elems[e] + "\n";
    block.msh += "$EndElements\n";
    return block;
}

}  // namespace importtest
