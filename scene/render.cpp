#include "scene/render.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "scene/colouring.h"
#include "scene/view_state.h"

float PolygonOffsetUnits(int depthBits)
{
    const float units = 4.0f;
    if (depthBits <= 24) return units;
    return units * std::ldexp(1.0f, std::min(depthBits, 64) - 24);
}

namespace {

// The depth buffer does not change while the window lives: ask once.
float OffsetUnitsOfCurrentBuffer()
{
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    return PolygonOffsetUnits(depthBits);
}

}  // namespace

namespace {

// Everything of a frame before its drawers: background, depth test and
// offset, the modelview.
void BeginFrame()
{
    static const float offsetUnits = OffsetUnitsOfCurrentBuffer();

    glClearColor(0.2f, 0.7f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.1f, offsetUnits);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (viewState.camera.IsTurned()) {
        // the rotation's rows become the eye's axes; GL takes columns
        const Rotation& r = viewState.camera.rotation;
        const GLdouble turn[16] = {r[0], r[3], r[6], 0.0, r[1], r[4], r[7], 0.0,
                                   r[2], r[5], r[8], 0.0, 0.0,  0.0,  0.0,  1.0};
        glMultMatrixd(turn);
    }
    // the centre as the drawers' coordinates have it, reckoned in double
    // precision: for a scene far from the model's origin a small number
    const CVector3D& center = viewState.center;
    const CVector3D& origin = viewState.origin;
    glTranslatef(static_cast<float>(-(center.x - origin.x)),
                 static_cast<float>(-(center.y - origin.y)),
                 static_cast<float>(-(center.z - origin.z)));
}

bool Hidden(std::size_t i) { return i < 32 && (viewState.hiddenDrawers >> i & 1u) != 0; }

// Everything of a frame after its drawers: the colour bar of a coloured
// scene, over it.
void EndFrame()
{
    if (colourBar) colourBar->Draw();
}

}  // namespace

void DrawScene()
{
    BeginFrame();
    for (std::size_t i = 0; i < drawerList.size(); ++i) {
        if (drawerList[i] && !Hidden(i)) drawerList[i]->Draw();
    }
    EndFrame();
}

void DrawScene(const std::vector<const CDrawer*>& drawers)
{
    BeginFrame();
    for (std::size_t i = 0; i < drawers.size(); ++i) {
        if (drawers[i] != nullptr && !Hidden(i)) drawers[i]->Draw();
    }
    EndFrame();
}

void Reshape(int width, int height)
{
    if (height <= 0) return;
    viewState.aspect = static_cast<double>(width) / static_cast<double>(height);
    if (SceneIsColoured()) LayOutColourBar(width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // deep enough for the whole scene: the centre sits at the origin
    const OrthoBox box = ProjectionBox(viewState);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearPlane, box.farPlane);
}
