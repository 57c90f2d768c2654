#include "scene/scene.h"

#include <array>
#include <cmath>
#include <string>

#include "draw/drawer_edge.h"
#include "draw/drawer_face.h"

void AssembleScene(std::int32_t posVarId, std::int32_t dispVarId, const field::CNodeAry& nodeAry,
                   const field::CElemAry& elemAry)
{
    const auto pos = static_cast<std::uint32_t>(posVarId);
    const auto disp = static_cast<std::uint32_t>(dispVarId);
    drawerList.resize(3);
    drawerList[0] = std::make_unique<CDrawerFace>(pos, disp, nodeAry, elemAry);
    drawerList[1] = std::make_unique<CDrawerEdge>(pos, disp, nodeAry, elemAry);
    drawerList[2] = std::make_unique<CDrawerEdge>(pos, nodeAry, elemAry);
    FitView(drawerList, viewState);
}

void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view)
{
    // rotation about z by 0: the model's own axes
    const double angle = 0.0;
    const std::array<double, 9> rotation = {std::cos(angle),
                                            -std::sin(angle),
                                            0.0,
                                            std::sin(angle),
                                            std::cos(angle),
                                            0.0,
                                            0.0,
                                            0.0,
                                            1.0};

    // the box over every drawer that has vertices
    bool open = false;
    std::array<double, 3> lower{0.0, 0.0, 0.0};
    std::array<double, 3> upper{0.0, 0.0, 0.0};
    for (const std::unique_ptr<CDrawer>& drawer : drawers) {
        if (!drawer || drawer->GetVertexCount() == 0) continue;
        std::array<double, 3> size{};
        std::array<double, 3> center{};
        drawer->GetExtents(rotation, size[0], size[1], size[2], center[0], center[1], center[2]);
        for (int a = 0; a < 3; ++a) {
            const double hi = center[a] + 0.5 * size[a];
            const double lo = center[a] - 0.5 * size[a];
            if (!open) {
                upper[a] = hi;
                lower[a] = lo;
            } else {
                if (!(upper[a] > hi)) upper[a] = hi;
                if (!(lower[a] < lo)) lower[a] = lo;
            }
        }
        open = true;
    }

    view.aspect = 1.0;
    view.center = CVector3D((lower[0] + upper[0]) * 0.5, (lower[1] + upper[1]) * 0.5,
                            (lower[2] + upper[2]) * 0.5);
    view.sizeX = upper[0] - lower[0];
    view.sizeY = upper[1] - lower[1];
    view.sizeZ = upper[2] - lower[2];

    // the quotient decides: sizeY 0 gives +inf and so sizeX
    const double base = view.sizeX / view.sizeY >= 1.0 ? view.sizeX : view.sizeY;
    view.halfHeight = 0.75 * base;
    // a scene without x and y extent (one point, a line along z) still gets
    // a region to show it in
    if (!(view.halfHeight > 0.0) || !std::isfinite(view.halfHeight)) view.halfHeight = 1.0;
}
