#include "scene/render.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "draw/probe_mark.h"

float PolygonOffsetUnits(int depthBits)
{
    const float units = kOffsetUnits;
    if (depthBits <= 24) return units;
    return units * std::ldexp(1.0f, std::min(depthBits, 64) - 24);
}

float OffsetUnitsOfCurrentBuffer()
{
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    return PolygonOffsetUnits(depthBits);
}

void BeginFrame(const CViewState& view, const std::array<double, 3>& origin, float offsetUnits)
{
    glClearColor(0.2f, 0.7f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.1f, offsetUnits);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (view.camera.IsTurned()) {
        // the rotation's rows become the eye's axes; GL takes columns
        const Rotation& r = view.camera.rotation;
        const GLdouble turn[16] = {r[0], r[3], r[6], 0.0, r[1], r[4], r[7], 0.0,
                                   r[2], r[5], r[8], 0.0, 0.0,  0.0,  0.0,  1.0};
        glMultMatrixd(turn);
    }
    // the centre as the drawers' coordinates have it, reckoned in double
    // precision: for a scene far from the model's origin a small number
    const CVector3D& center = view.center;
    glTranslatef(static_cast<float>(-(center.x - origin[0])),
                 static_cast<float>(-(center.y - origin[1])),
                 static_cast<float>(-(center.z - origin[2])));
}

void SetProjection(const CViewState& view, int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // deep enough for the whole scene: the centre sits at the origin
    const OrthoBox box = ProjectionBox(view);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearPlane, box.farPlane);
}

namespace {

void DrawLayer(const CDrawer* drawer, bool shown)
{
    if (drawer != nullptr && shown) drawer->Draw();
}

// Whether the bar's strip is to be kept free of the scene.
bool BarShown(const Scene& scene, const Frame& frame)
{
    return scene.IsColoured() && frame.bar && frame.bar->Shown();
}

// The share of the colour a surface keeps over what lies behind it while a
// section is shown through it.
constexpr float kGlassOpacity = 0.5f;

// A surface blended over what is drawn already, without hiding what is
// drawn after it: its depth is tested, not written.
void DrawGlass(const CDrawer* drawer)
{
    if (drawer == nullptr) return;
    glEnable(GL_BLEND);
    glBlendColor(0.0f, 0.0f, 0.0f, kGlassOpacity);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glDepthMask(GL_FALSE);
    drawer->Draw();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void DrawEdges(const Scene& scene, const Shown& shown, SceneDetail detail)
{
    for (const ArrayLayers& layers : scene.arrays) {
        DrawLayer(DrawnLayer(layers, true, shown.displacedEdges, detail), true);
        DrawLayer(DrawnLayer(layers, false, shown.restEdges, detail), true);
    }
}

// The layers of a frame, in their order, under the matrices as they are:
// the surface and the edges, those of the clipped scene under a clip; under
// a slice its section and outline first, then the edges, then the surface
// over them half-transparent (none of them under --slice-only).
void DrawLayers(const Scene& scene, const Shown& shown, SceneDetail detail)
{
    const Scene& drawn = scene.IsCut() && scene.cuts->clipped ? *scene.cuts->clipped : scene;
    if (!scene.IsCut() || !scene.cut.slice) {
        DrawLayer(drawn.Surface(shown.lit, detail), shown.surface);
        DrawEdges(drawn, shown, detail);
        return;
    }
    const CutLayers& cuts = *scene.cuts;
    const CDrawerFace* section =
        shown.lit && cuts.litSectionFaces ? cuts.litSectionFaces.get() : cuts.sectionFaces.get();
    DrawLayer(section, true);
    DrawLayer(cuts.outline.get(), true);
    if (scene.cut.sliceOnly) return;
    DrawEdges(drawn, shown, detail);
    if (shown.surface) DrawGlass(drawn.Surface(shown.lit, detail));
}

}  // namespace

void DrawScene(const Scene& scene, const Frame& frame, SceneDetail detail)
{
    BeginFrame(frame.view, scene.origin, frame.offsetUnits);
    // the bar's strip is the bar's alone: the scene, however large, is cut
    // off where it begins
    const bool barShown = BarShown(scene, frame);
    if (barShown) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, frame.bar->Width() - frame.bar->StripWidth(), frame.bar->Height());
    }
    DrawLayers(scene, frame.shown,
               detail == SceneDetail::Light && scene.HasLight() ? SceneDetail::Light
                                                                : SceneDetail::Full);
    if (barShown) glDisable(GL_SCISSOR_TEST);
    // the colour bar of a coloured scene, and the step's label, over it
    if (scene.IsColoured() && frame.bar) frame.bar->Draw();
    if (frame.label) frame.label->Draw();
    // the probed point, over everything
    if (frame.probe && frame.width > 0 && frame.height > 0) {
        const std::array<double, 2> at =
            WindowPoint(frame.view, frame.probe->point, frame.width, frame.height);
        if (std::isfinite(at[0]) && std::isfinite(at[1]) && std::fabs(at[0]) < 1e6 &&
            std::fabs(at[1]) < 1e6) {
            CProbeMark(static_cast<int>(std::floor(at[0])), static_cast<int>(std::floor(at[1])),
                       frame.probe->label, ColourBarScale(frame.width, frame.height), frame.width,
                       frame.height)
                .Draw();
        }
    }
}

void Reshape(const Scene& scene, Frame& frame, int width, int height)
{
    if (height <= 0) return;
    CViewState& view = frame.view;
    view.aspect = static_cast<double>(width) / static_cast<double>(height);
    if (scene.bar) {
        frame.bar.emplace(*scene.bar, width, height);
        view.barShare =
            width > 0 ? static_cast<double>(frame.bar->StripWidth()) / static_cast<double>(width)
                      : 0.0;
    } else {
        frame.bar.reset();
        view.barShare = 0.0;
    }
    frame.label.reset();
    if (!frame.stepLabel.empty()) frame.label.emplace(frame.stepLabel, width, height);
    frame.width = width;
    frame.height = height;
    frame.offsetUnits = OffsetUnitsOfCurrentBuffer();
    SetProjection(view, width, height);
}
