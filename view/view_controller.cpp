#include "view/view_controller.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "scene/cut.h"

namespace {

ViewResponse Full()
{
    ViewResponse response;
    response.redraw = ViewResponse::Redraw::Full;
    return response;
}

}  // namespace

CViewController::CViewController(const CameraRequest& startIn, Frame& frameIn, const Scene& sceneIn,
                                 bool lightFramesIn)
    : start(startIn), frame(frameIn), view(frameIn.view), scene(sceneIn),
      lightFrames(lightFramesIn), cut(sceneIn.cut)
{
}

Plane CViewController::StartingPlane() const
{
    // the rotation's third row points towards the eye
    const Rotation& r = view.camera.rotation;
    std::size_t axis = 0;
    for (std::size_t a = 1; a < 3; ++a) {
        if (std::fabs(r[6 + a]) > std::fabs(r[6 + axis])) axis = a;
    }
    Plane plane;
    plane.normal = {0.0, 0.0, 0.0};
    plane.normal[axis] = r[6 + axis] < 0.0 ? -1.0 : 1.0;
    plane.offset = plane.normal[axis] * ModelCentre(view)[axis];
    return plane;
}

double CViewController::PlaneStep() const { return ModelSize(scene) / 50.0; }

void CViewController::TellCut(bool clipChanged, bool sliceChanged)
{
    cutText.clear();
    if (clipChanged) {
        cutText += cut.clip ? "clip: " + PlaneText(cut.clip->plane) + ", the " +
                                  (cut.clip->keep == KeptSide::Negative ? "negative" : "positive") +
                                  " side kept\n"
                            : "clip off\n";
    }
    if (sliceChanged) {
        cutText += cut.slice ? "slice: " + PlaneText(*cut.slice) + "\n" : "slice off\n";
    }
}

ViewResponse CViewController::ToggleCut(bool clip)
{
    if (clip) {
        if (cut.clip) {
            cut.clip.reset();
        } else {
            cut.clip = Clip{cut.slice ? *cut.slice : StartingPlane(), KeptSide::Negative};
        }
    } else if (cut.slice) {
        cut.slice.reset();
    } else {
        cut.slice = cut.clip ? cut.clip->plane : StartingPlane();
    }
    TellCut(clip, !clip);
    ViewResponse response = Full();
    response.cut = true;
    return response;
}

ViewResponse CViewController::Special(ViewKey key)
{
    if (!cut.clip && !cut.slice) return {};
    const double step = key == ViewKey::PageUp ? PlaneStep() : -PlaneStep();
    if (cut.clip) cut.clip->plane = cut.clip->plane.Moved(step);
    if (cut.slice) cut.slice = cut.slice->Moved(step);
    TellCut(cut.clip.has_value(), cut.slice.has_value());
    ViewResponse response = Moved();
    response.cut = true;
    response.settle = lightFrames;
    return response;
}

void CViewController::Show(const CameraRequest& request)
{
    view.camera = MakeCamera(request);
    FitView(scene, view);
}

// A Light answer leaves a lighter picture standing, so a full one has to follow, from Release or
// through settle.
ViewResponse CViewController::Moved() const
{
    ViewResponse response;
    response.redraw = lightFrames ? ViewResponse::Redraw::Light : ViewResponse::Redraw::Full;
    return response;
}

ViewResponse CViewController::Press(MouseButton button, bool shift, int x, int y)
{
    if (button == MouseButton::Left) {
        mode = shift ? Mode::Pan : Mode::Turn;
    } else if (button == MouseButton::Middle) {
        mode = Mode::Pan;
    } else {
        mode = Mode::Zoom;
    }
    // Cleared so that a click without motion asks for no redraw on Release.
    movedSincePress = false;
    lastX = x;
    lastY = y;
    return {};
}

ViewResponse CViewController::Drag(int x, int y, int width, int height)
{
    // Motion without a press is ignored, and an empty window would mean dividing by zero below.
    if (mode == Mode::None || width <= 0 || height <= 0) return {};
    const int dx = x - lastX;
    const int dy = y - lastY;
    lastX = x;
    lastY = y;
    if (dx == 0 && dy == 0) return {};
    CCamera& camera = view.camera;
    if (mode == Mode::Turn) {
        // the same degrees per pixel both ways
        const double perPixel = kDegreesAcross / width;
        // In a window 400 wide a pixel is 180 / 400 = 0.45 degrees, so 100 pixels turn the model
        // by 45.
        camera.Turn(perPixel * dx, perPixel * dy);
    } else if (mode == Mode::Pan) {
        // the picture follows the mouse: model units per pixel of height
        const double perPixel = 2.0 * view.halfHeight / camera.zoom / height;
        // Window y grows downwards, hence the minus. With halfHeight 10, zoom 2 and height 400 a
        // pixel is 2 * 10 / 2 / 400 = 0.025 units.
        camera.PanBy(perPixel * dx, -perPixel * dy);
    } else {
        // up by half the window's height doubles the size
        camera.ZoomBy(std::exp2(-dy / (0.5 * height)));
    }
    movedSincePress = true;
    return Moved();
}

ViewResponse CViewController::Release()
{
    // Read before the reset below, which would lose it.
    const bool moved = movedSincePress;
    mode = Mode::None;
    movedSincePress = false;
    // the last picture of the move was a light one
    if (moved && lightFrames) return Full();
    return {};
}

ViewResponse CViewController::Wheel(int direction)
{
    if (direction == 0) return {};
    // The two factors are inverse, 1.25 and 0.8, so a step up and a step down cancel out.
    view.camera.ZoomBy(direction > 0 ? kWheelStep : 1.0 / kWheelStep);
    ViewResponse response = Moved();
    // No Release follows a wheel step, so the full picture has to be asked for this way.
    response.settle = lightFrames;
    return response;
}

ViewResponse CViewController::Key(unsigned char key)
{
    const auto standard = [&](StandardView standardView) {
        Show({standardView, 0.0, 0.0, start.zoom});
        return Full();
    };
    const auto toggle = [&](bool& shown) {
        shown = !shown;
        return Full();
    };
    // another set of layers, which the scene may have to build first
    const auto layers = [&](auto change) {
        change();
        ViewResponse response = Full();
        response.layers = true;
        return response;
    };
    const auto warp = [&](double by) {
        ViewResponse response = Full();
        response.warpBy = by;
        return response;
    };
    switch (key) {
    case 'r': Show(start); return Full();
    case 'x': return standard(StandardView::PlusX);
    case 'X': return standard(StandardView::MinusX);
    case 'y': return standard(StandardView::PlusY);
    case 'Y': return standard(StandardView::MinusY);
    case 'z': return standard(StandardView::PlusZ);
    case 'Z': return standard(StandardView::MinusZ);
    case 'i': return standard(StandardView::Iso);
    case 'e':
        return layers(
            [&] { frame.shown.displacedEdges = NextEdgeMode(frame.shown.displacedEdges); });
    case 'u': return layers([&] { frame.shown.restEdges = NextEdgeMode(frame.shown.restEdges); });
    case 'l': return layers([&] { frame.shown.lit = !frame.shown.lit; });
    case 'w': return warp(2.0);
    case 'W': return warp(0.5);
    case 'f': return toggle(frame.shown.surface);
    case 'k': return ToggleCut(true);
    case 'K': return ToggleCut(false);
    case 'p': {
        ViewResponse response = Full();
        response.probe = true;
        return response;
    }
    case 'c': {
        ViewResponse response = Full();
        response.colour = true;
        return response;
    }
    case '.':
    case ',': {
        ViewResponse response = Full();
        response.step = key == '.' ? 1 : -1;
        return response;
    }
    case 's': {
        ViewResponse response = Full();
        response.save = true;
        return response;
    }
    case 'h': {
        ViewResponse response;
        response.help = true;
        return response;
    }
    case 'q':
    case 27: {  // Escape
        ViewResponse response;
        response.quit = true;
        return response;
    }
    default: return {};
    }
}

// Gaps are filled: with 0001 and 0003 present the result is 0002. The name is not reserved, only
// found unused.
std::string NextPictureName(const std::string& folder)
{
    for (int number = 1; number <= 9999; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "quenmark-view-%04d.png", number);
        struct stat info {};
        const std::string path = folder == "." ? std::string(name) : folder + "/" + name;
        // lstat does not follow links, so a link whose target is gone still counts as taken.
        if (lstat(path.c_str(), &info) != 0) return path;
    }
    // The caller must test for this before writing.
    return "";
}
