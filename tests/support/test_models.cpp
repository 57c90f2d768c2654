#include "test_models.h"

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
    return testsupport::ModelText(model);
}

TestMesh UnitQuad()
{
    return {"QUAD", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{0, 1, 2, 3}}};
}

TestMesh HexBlock(int nx, int ny, int nz, double dx, double dy)
{
    TestMesh mesh{"HEX", 8, {}, {}, {}};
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
        const auto [at, added] = number.try_emplace({i, j, k}, static_cast<int>(mesh.pos.size()));
        if (added) mesh.pos.push_back({double(i), double(j), double(k)});
        return at->second;
    };
    for (const auto& [i, j, k] : LBlockCells()) {
        mesh.elems.push_back({node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                              node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                              node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
    }
    return mesh;
}

std::vector<LoadingCase> LoadingCases()
{
    const std::string good = ModelText(UnitQuad());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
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
