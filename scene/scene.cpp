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
    // one edge list for both edge layers, released once they are built
    {
        const DrawnEdges edges = MakeDrawnEdges(elemAry);
        drawerList[1] = std::make_unique<CDrawerEdge>(pos, disp, nodeAry, edges);
        drawerList[2] = std::make_unique<CDrawerEdge>(pos, nodeAry, edges);
    }
    FitView(drawerList, viewState);
}

std::vector<std::unique_ptr<CDrawer>> AssembleLightScene(std::int32_t posVarId,
                                                         std::int32_t dispVarId,
                                                         const field::CNodeAry& nodeAry,
                                                         const field::CElemAry& elemAry)
{
    std::vector<std::unique_ptr<CDrawer>> light(3);
    const ElemType type = elemAry.GetElemType();
    if (type != ElemType::TET && type != ElemType::HEX) return light;
    const std::unique_ptr<field::CElemAry> boundary = elemAry.MakeBoundary();
    const auto pos = static_cast<std::uint32_t>(posVarId);
    const auto disp = static_cast<std::uint32_t>(dispVarId);
    light[1] = std::make_unique<CDrawerEdge>(pos, disp, nodeAry, *boundary);
    light[2] = std::make_unique<CDrawerEdge>(pos, nodeAry, *boundary);
    // the outer faces from their own nodes rather than from every node
    if (const auto* faces = dynamic_cast<const CDrawerFace*>(
            drawerList.empty() ? nullptr : drawerList[0].get())) {
        light[0] = faces->CompactCopy();
    }
    return light;
}

void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view)
{
    // the camera's frame; not turned, the rotation about z by 0: the
    // model's own axes, as the viewer has always measured them
    const bool turned = view.camera.IsTurned();
    const double angle = 0.0;
    const std::array<double, 9> rotation =
        turned ? view.camera.rotation : std::array<double, 9>{std::cos(angle),
                                                              -std::sin(angle),
                                                              0.0,
                                                              std::sin(angle),
                                                              std::cos(angle),
                                                              0.0,
                                                              0.0,
                                                              0.0,
                                                              1.0};
    // a centre in model coordinates, along the rows of the rotation
    const auto toFrame = [&](const std::array<double, 3>& c) {
        std::array<double, 3> f{};
        for (int a = 0; a < 3; ++a) {
            f[a] = rotation[3 * a] * c[0] + rotation[3 * a + 1] * c[1] + rotation[3 * a + 2] * c[2];
        }
        return f;
    };

    // the box over every drawer that has vertices, in the camera's frame
    bool open = false;
    std::array<double, 3> lower{0.0, 0.0, 0.0};
    std::array<double, 3> upper{0.0, 0.0, 0.0};
    for (const std::unique_ptr<CDrawer>& drawer : drawers) {
        if (!drawer || drawer->GetVertexCount() == 0) continue;
        std::array<double, 3> size{};
        std::array<double, 3> center{};
        drawer->GetExtents(rotation, size[0], size[1], size[2], center[0], center[1], center[2]);
        if (turned) center = toFrame(center);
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
    std::array<double, 3> middle{(lower[0] + upper[0]) * 0.5, (lower[1] + upper[1]) * 0.5,
                                 (lower[2] + upper[2]) * 0.5};
    if (turned) {
        // back to model coordinates with the transpose
        std::array<double, 3> m{};
        for (int a = 0; a < 3; ++a) {
            m[a] =
                rotation[a] * middle[0] + rotation[3 + a] * middle[1] + rotation[6 + a] * middle[2];
        }
        middle = m;
    }
    view.center = CVector3D(middle[0], middle[1], middle[2]);
    view.sizeX = upper[0] - lower[0];
    view.sizeY = upper[1] - lower[1];
    view.sizeZ = upper[2] - lower[2];
    view.radius = 0.5 * std::sqrt(view.sizeX * view.sizeX + view.sizeY * view.sizeY +
                                  view.sizeZ * view.sizeZ);

    // the quotient decides: sizeY 0 gives +inf and so sizeX
    const double base = view.sizeX / view.sizeY >= 1.0 ? view.sizeX : view.sizeY;
    view.halfHeight = 0.75 * base;
    // a scene without x and y extent (one point, a line along z) still gets
    // a region to show it in
    if (!(view.halfHeight > 0.0) || !std::isfinite(view.halfHeight)) view.halfHeight = 1.0;
}
