#include "scene/view_state.h"

#include <algorithm>

CViewState viewState;
std::vector<std::unique_ptr<CDrawer>> drawerList;

OrthoBox ProjectionBox(const CViewState& view)
{
    const CCamera& camera = view.camera;
    OrthoBox box;
    if (camera.IsDefault()) {
        // the viewer's own projection, computed as it always was
        const double depth = std::max(10.0, view.sizeZ);
        const double half = view.halfHeight;
        box = {-view.aspect * half, view.aspect * half, -half, half, -depth, depth};
        return box;
    }
    const double half = view.halfHeight / camera.zoom;
    double depth = std::max(10.0, view.sizeZ);
    if (camera.IsTurned()) {
        // twice the sphere, as the default's planes are twice the scene's
        // half depth away: room for the filled polygons' offset
        depth = view.radius > 0.0 ? 2.0 * view.radius : 1.0;
    }
    box = {camera.panX - view.aspect * half,
           camera.panX + view.aspect * half,
           camera.panY - half,
           camera.panY + half,
           -depth,
           depth};
    return box;
}
