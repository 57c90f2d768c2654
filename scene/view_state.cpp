#include "scene/view_state.h"

#include <algorithm>
#include <cmath>

OrthoBox ProjectionBox(const CViewState& view)
{
    const CCamera& camera = view.camera;
    OrthoBox box;
    if (camera.IsDefault() && !(view.barShare > 0.0)) {
        // the viewer's own projection, computed as it always was
        const double depth = std::max(10.0, view.sizeZ);
        const double half = view.halfHeight;
        box = {-view.aspect * half, view.aspect * half, -half, half, -depth, depth};
        return box;
    }
    double fitted = view.halfHeight;
    double leftPart = 1.0;   // of the half-width left of the centre, as a share
    double rightPart = 1.0;  // and right of it
    if (view.barShare > 0.0 && view.barShare < 1.0) {
        const double share = 1.0 - view.barShare;
        const double across = 0.75 * view.sizeX / (view.aspect * share);
        if (std::isfinite(across) && across > fitted) fitted = across;
        leftPart = share;
        rightPart = 2.0 - share;
    }
    const double half = fitted / camera.zoom;
    double depth = std::max(10.0, view.sizeZ);
    if (camera.IsTurned()) {
        // twice the sphere, as the default's planes are twice the scene's
        // half depth away: room for the filled polygons' offset
        depth = view.radius > 0.0 ? 2.0 * view.radius : 1.0;
    }
    box = {camera.panX - leftPart * view.aspect * half,
           camera.panX + rightPart * view.aspect * half,
           camera.panY - half,
           camera.panY + half,
           -depth,
           depth};
    return box;
}

std::array<double, 3> ModelCentre(const CViewState& view)
{
    const int e = -view.scaleExponent;
    return {std::ldexp(view.center.x, e), std::ldexp(view.center.y, e),
            std::ldexp(view.center.z, e)};
}

std::array<double, 2> WindowPoint(const CViewState& view, const std::array<double, 3>& p, int width,
                                  int height)
{
    const Rotation& r = view.camera.rotation;
    // the view's units are a scaled scene's (CViewState::scaleExponent)
    const int e = view.scaleExponent;
    const double d[3] = {std::ldexp(p[0], e) - view.center.x, std::ldexp(p[1], e) - view.center.y,
                         std::ldexp(p[2], e) - view.center.z};
    const double across = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
    const double up = r[3] * d[0] + r[4] * d[1] + r[5] * d[2];
    const OrthoBox box = ProjectionBox(view);
    return {(across - box.left) / (box.right - box.left) * width,
            (up - box.bottom) / (box.top - box.bottom) * height};
}
