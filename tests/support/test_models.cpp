#include "test_models.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "model_builders.h"
#include "topology/elem_type.h"

namespace testsupport {

std::string ModelText(const TestMesh& mesh, int elemAryId, int posVarId, int dispVarId)
{
    TestModel model;
    model.nodeNum = static_cast<std::uint32_t>(mesh.pos.size());
    std::vector<double> pos;
    std::vector<double> disp;
    // Both arrays are flattened node by node as x, y, z. disp must be empty, which gives zeros, or
    // hold an entry for every node.
    for (std::size_t i = 0; i < mesh.pos.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            pos.push_back(mesh.pos[i][c]);
            disp.push_back(mesh.disp.empty() ? 0.0 : mesh.disp[i][c]);
        }
    }
    model.vars = {{1, 3, "pos", pos}, {2, 3, "disp", disp}};
    ElemTypeFromName(mesh.type, model.type);
    model.nodesPerElem = static_cast<std::uint32_t>(mesh.nodesPerElem);
    for (const std::vector<int>& elem : mesh.elems) {
        for (int node : elem) model.elems.push_back(static_cast<std::uint32_t>(node));
    }
    model.elemAryId = elemAryId;
    model.posVarId = posVarId;
    model.dispVarId = dispVarId;
    // This is the overload taking a TestModel, not a call back into this function.
    return testsupport::ModelText(model);
}

TestMesh UnitQuad()
{
    return {"QUAD", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{0, 1, 2, 3}}};
}

TestMesh HexBlock(int nx, int ny, int nz, double dx, double dy)
{
    TestMesh mesh{"HEX", 8, {}, {}, {}};
    // Numbers nodes with x fastest, then y, then z, and must agree with the loop order below. For
    // nx = 2 and ny = 1, node(1, 1, 1) is (1 * 2 + 1) * 3 + 1 = 10.
    const auto node = [&](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i; };
    for (int k = 0; k <= nz; ++k) {
        for (int j = 0; j <= ny; ++j) {
            for (int i = 0; i <= nx; ++i) {
                mesh.pos.push_back({double(i), double(j), double(k)});
                mesh.disp.push_back({dx * k, dy * k, 0.0});
            }
        }
    }
    for (int k = 0; k < nz; ++k) {
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                // Corners go round the lower face first, then round the upper face in the same
                // order.
                mesh.elems.push_back({node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                                      node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                                      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
            }
        }
    }
    return mesh;
}

std::set<std::array<int, 3>> LBlockCells()
{
    return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

TestMesh LBlock()
{
    TestMesh mesh{"HEX", 8, {}, {}, {}};
    std::map<std::array<int, 3>, int> number;
    const auto node = [&](int i, int j, int k) {
        // The next free number is the count of positions so far. A corner already seen keeps its
        // old number, so neighbouring cells share nodes.
        const auto [at, added] = number.try_emplace({i, j, k}, static_cast<int>(mesh.pos.size()));
        if (added) mesh.pos.push_back({double(i), double(j), double(k)});
        return at->second;
    };
    // The set iterates in sorted order, so cell (0, 0, 0) comes first and takes nodes 0 to 7. Cell
    // (0, 0, 1) follows, reuses 4 to 7 as its lower face and adds 8 to 11. The five cells end up
    // with 24 nodes.
    for (const auto& [i, j, k] : LBlockCells()) {
        mesh.elems.push_back({node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                              node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                              node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
    }
    return mesh;
}

std::string ModelText(const MixedMesh& mesh)
{
    TestModel model;
    model.nodeNum = static_cast<std::uint32_t>(mesh.pos.size());
    std::vector<double> pos;
    std::vector<double> disp;
    for (std::size_t i = 0; i < mesh.pos.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            pos.push_back(mesh.pos[i][c]);
            disp.push_back(mesh.disp.empty() ? 0.0 : mesh.disp[i][c]);
        }
    }
    model.vars = {{1, 3, "pos", pos}, {2, 3, "disp", disp}};
    for (std::size_t k = 0; k < mesh.arrays.size(); ++k) {
        const TestArray& array = mesh.arrays[k];
        TestBlock block;
        block.id = array.id;
        ElemTypeFromName(array.type, block.type);
        block.nodesPerElem = static_cast<std::uint32_t>(array.nodesPerElem);
        for (const std::vector<int>& elem : array.elems) {
            for (int node : elem) block.elems.push_back(static_cast<std::uint32_t>(node));
        }
        if (k == 0) {
            model.type = block.type;
            model.nodesPerElem = block.nodesPerElem;
            model.elems = block.elems;
        } else {
            model.moreBlocks.push_back(block);
        }
    }
    model.elemAryId = mesh.viewArrayId;
    return testsupport::ModelText(model);
}

int CCubeMesh::Node(const std::array<int, 3>& corner)
{
    for (const auto& [at, number] : numbers) {
        if (at == corner) return number;
    }
    const int number = static_cast<int>(mesh.pos.size());
    numbers.push_back({corner, number});
    mesh.pos.push_back({double(corner[0]), double(corner[1]), double(corner[2])});
    return number;
}

TestArray& CCubeMesh::Array(int id, const char* type, int nodesPerElem)
{
    for (TestArray& array : mesh.arrays) {
        if (array.id == id) return array;
    }
    mesh.arrays.push_back({id, type, nodesPerElem, {}});
    return mesh.arrays.back();
}

void CCubeMesh::AddHex(int arrayId, const std::array<int, 3>& c)
{
    const auto at = [&](int i, int j, int k) { return Node({c[0] + i, c[1] + j, c[2] + k}); };
    Array(arrayId, "HEX", 8)
        .elems.push_back({at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0), at(0, 0, 1),
                          at(1, 0, 1), at(1, 1, 1), at(0, 1, 1)});
}

void CCubeMesh::AddTets(int arrayId, const std::array<int, 3>& c)
{
    TestArray& tets = Array(arrayId, "TET", 4);
    std::array<int, 3> order{0, 1, 2};
    do {
        // from the lowest corner one axis after the other to the highest
        std::array<int, 3> corner = c;
        std::vector<int> tet{Node(corner)};
        for (const int axis : order) {
            corner[axis] += 1;
            tet.push_back(Node(corner));
        }
        // its volume has the sign of the order's permutation: an odd one is
        // turned round, so that every tetrahedron is positive
        const bool even = order == std::array<int, 3>{0, 1, 2} ||
                          order == std::array<int, 3>{1, 2, 0} ||
                          order == std::array<int, 3>{2, 0, 1};
        if (!even) std::swap(tet[2], tet[3]);
        tets.elems.push_back(tet);
    } while (std::next_permutation(order.begin(), order.end()));
}

MixedMesh FicheraCorner()
{
    CCubeMesh cubes;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int k = 0; k < 2; ++k) {
                if (i + j + k == 3) continue;  // the far corner is missing
                if (i + j + k == 2) {
                    cubes.AddTets(2, {i, j, k});
                } else {
                    cubes.AddHex(1, {i, j, k});
                }
            }
        }
    }
    cubes.mesh.viewArrayId = 1;
    return cubes.mesh;
}

MixedMesh BeamWithTetCubes()
{
    CCubeMesh cubes;
    for (int i = 0; i < 7; ++i) {
        if (i < 5) {
            cubes.AddHex(1, {i, 0, 0});
        } else {
            cubes.AddTets(2, {i, 0, 0});
        }
    }
    cubes.mesh.viewArrayId = 2;
    return cubes.mesh;
}

MixedMesh TriQuadShell()
{
    // a 4 x 2 strip of squares: the left half QUADs, the right half cut
    // into two TRIs each
    MixedMesh mesh;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 4; ++i) mesh.pos.push_back({double(i), double(j), 0.0});
    }
    const auto node = [](int i, int j) { return j * 5 + i; };
    TestArray quads{1, "QUAD", 4, {}};
    TestArray tris{2, "TRI", 3, {}};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 4; ++i) {
            if (i < 2) {
                quads.elems.push_back(
                    {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
            } else {
                tris.elems.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
                tris.elems.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
            }
        }
    }
    mesh.arrays = {quads, tris};
    mesh.viewArrayId = 1;
    return mesh;
}

std::vector<LoadingCase> LoadingCases()
{
    const std::string good = ModelText(UnitQuad());
    // from has to occur in the good text: otherwise find gives npos and replace throws
    // out_of_range.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Ids 7 and 9 match nothing in the file, whose ids are 1 and 2, and node 5 exceeds the quad's
    // four nodes.
    return {
        {"Good", good},
        {"MissingFile", ""},
        {"NoSuchElemAry", ModelText(UnitQuad(), 7)},
        {"NoSuchPositions", ModelText(UnitQuad(), 1, 9, 2)},
        {"NoSuchDisplacement", ModelText(UnitQuad(), 1, 1, 9)},
        {"UnknownElemType", replaced("QUAD", "PYRAMID")},
        {"NodeBeyondNodeBlock", replaced("1 1 2 3 4", "1 1 2 3 5")},
    };
}

}  // namespace testsupport
