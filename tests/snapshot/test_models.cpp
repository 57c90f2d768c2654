/*
 * Builds small meshes in code and prints them as model text through a string stream, without the
 * block writer. The mesh makers fill a TestMesh with 0-based node numbers. ModelText turns it into
 * a node, an element and a view block and shifts the numbers to start at 1.
 */
#include "test_models.h"

#include <sstream>

std::string ModelText(const TestMesh& mesh, int elemAryId, int posVarId, int dispVarId)
{
    std::ostringstream text;
    text.precision(17);
    text << "$$$$$$\nNODE\n1\n" << mesh.pos.size() << " 6\n2\n1 1 3 pos\n2 2 3 disp\n";
    for (std::size_t i = 0; i < mesh.pos.size(); ++i) {
        text << i + 1;
        for (double value : mesh.pos[i]) text << ' ' << value;
        // An empty disp still gets three zeros, because the block's head promises 6 values per
        // node. Otherwise disp needs an entry for each node.
        for (int c = 0; c < 3; ++c)
            text << ' ' << (mesh.disp.empty() ? 0.0 : mesh.disp[i][static_cast<std::size_t>(c)]);
        text << '\n';
    }
    text << "$$$$$$\nELEM_ARY_UNS\n1\n"
         << mesh.type << "\n1\n1 1 " << mesh.nodesPerElem << " CORNER\n"
         << mesh.elems.size() << ' ' << mesh.nodesPerElem << '\n';
    for (std::size_t e = 0; e < mesh.elems.size(); ++e) {
        text << e + 1;
        for (int node : mesh.elems[e]) text << ' ' << node + 1;
        text << '\n';
    }
    text << "$$$$$$\nVIEW\n1\nlabel\nVECTOR\n"
         << elemAryId << '\n'
         << posVarId << '\n'
         << dispVarId << '\n';
    return text.str();
}

TestMesh UnitQuad()
{
    return {"QUAD", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{0, 1, 2, 3}}};
}

TestMesh HexBlock(int nx, int ny, int nz, double dx, double dy)
{
    TestMesh mesh{"HEX", 8, {}, {}, {}};
    // Must match the push order below, x fastest and z slowest: with nx 3 and ny 2, node(1, 1, 1)
    // is (1 * 3 + 1) * 4 + 1 = 17.
    const auto node = [&](int i, int j, int k) { return (k * (ny + 1) + j) * (nx + 1) + i; };
    for (int k = 0; k <= nz; ++k) {
        for (int j = 0; j <= ny; ++j) {
            for (int i = 0; i <= nx; ++i) {
                mesh.pos.push_back({double(i), double(j), double(k)});
                // The shear grows with the layer: k = 0 stays put, and with dx 0.35 layer 2 moves
                // by 0.7.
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
