#include "view/view_window.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "picture/pixel_rows.h"
#include "picture/png_writer.h"
#include "scene/colouring.h"
#include "scene/cut.h"
#include "scene/probe.h"
#include "scene/render.h"
#include "view/view_controller.h"

namespace {

using Clock = std::chrono::steady_clock;

// Above this many vertices of the surface and the edge layers the whole
// scene takes too long for a picture per mouse move on a software renderer
// (bench/view_drag.sh).
constexpr std::uint64_t kLightFramesFrom = 1'000'000;

// The window's state: GLUT's callbacks take no pointer of their own.
struct ViewWindow {
    const ViewOptions* options = nullptr;
    Started* started = nullptr;
    Scene* scene = nullptr;
    Frame* frame = nullptr;
    // What the scene is coloured by: the starting request (with its range,
    // held across the steps) until c is typed, then the colour cycle's.
    bool colourCycled = false;
    std::unique_ptr<CViewController> controller;
    std::unique_ptr<CColourCycle> colours;
    std::vector<std::int32_t> arrayIds;  // the model's ids of the scene's arrays
    int width = 0;
    int height = 0;
    // The camera moved since the projection was set: set it again before
    // the next frame. Until the first input the window issues the viewer's
    // own calls, as quenmark's window does.
    bool projectionStale = false;
    bool drawLight = false;
    bool cutStale = false;  // the controller's cut differs from the scene's layers
    bool saveRequested = false;
    bool lightFrames = false;  // moves draw the lighter picture
    bool shown = false;        // the first frame is drawn
    int settleSerial = 0;
    long frameNumber = 0;
    std::string warpText;  // the displacement's scale, as h and w tell it
};

ViewWindow window;

// The back buffer as RGB8, rows top to bottom.
std::vector<unsigned char> ReadBackBuffer(int width, int height)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> rgb(rowBytes * static_cast<std::size_t>(height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    TurnRowsOver(rgb, rowBytes, static_cast<std::size_t>(height));
    return rgb;
}

void SavePicture()
{
    const std::string name = NextPictureName();
    if (name.empty()) {
        std::fputs("quenmark-view: quenmark-view-0001.png to quenmark-view-9999.png all exist\n",
                   stderr);
        return;
    }
    std::string error;
    if (WritePngRgb(name, window.width, window.height, ReadBackBuffer(window.width, window.height),
                    error)) {
        std::fprintf(stderr, "quenmark-view: wrote %s\n", name.c_str());
    } else {
        std::fprintf(stderr, "quenmark-view: cannot write %s: %s\n", name.c_str(), error.c_str());
    }
}

// Once the first picture stands, the lighter one is made ready, so that the
// first move need not wait for it.
void PrepareLight(int) { PrepareLayers(*window.scene, window.frame->shown, SceneDetail::Light); }

void Display()
{
    const Clock::time_point begin = Clock::now();
    if (window.projectionStale) {
        Reshape(*window.scene, *window.frame, window.width, window.height);
        window.projectionStale = false;
    }
    // the cut's layers for the frame to come: the lighter ones while the
    // plane moves, the full ones once it rests
    Scene& scene = *window.scene;
    const SceneDetail detail = window.drawLight ? SceneDetail::Light : SceneDetail::Full;
    if (window.cutStale) {
        ApplyCut(scene, window.controller->Cut(), window.frame->shown, detail);
        window.cutStale = false;
    } else if (scene.IsCut()) {
        PrepareLayers(scene, window.frame->shown, detail);
    }
    const bool light = window.drawLight && window.scene->HasLight();
    if (light) {
        DrawScene(*window.scene, *window.frame, SceneDetail::Light);
    } else {
        DrawScene(*window.scene, *window.frame);
        if (window.saveRequested) {
            window.saveRequested = false;
            SavePicture();
        }
    }
    glutSwapBuffers();
    if (!window.shown) {
        window.shown = true;
        if (window.lightFrames) glutTimerFunc(0, PrepareLight, 0);
    }
    if (window.options->timings) {
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        std::fprintf(stderr, "frame %ld: %s %.1f ms\n", ++window.frameNumber,
                     light ? "light" : "full", ms);
    }
}

void OnReshape(int width, int height)
{
    window.width = width;
    window.height = height;
    Reshape(*window.scene, *window.frame, width, height);
}

void Settle(int serial)
{
    if (serial != window.settleSerial || window.controller->Dragging()) return;
    window.drawLight = false;
    glutPostRedisplay();
}

// x, y: where the cursor was, for the probe.
void Apply(const ViewResponse& response, int x = 0, int y = 0)
{
    if (response.help) {
        std::fputs(ViewBindingsText(), stderr);
        std::fprintf(stderr, "warp: %s\n", window.warpText.c_str());
    }
    if (response.quit) {
        glutLeaveMainLoop();
        return;
    }
    Scene& scene = *window.scene;
    if (response.warpBy != 1.0) {
        SetWarp(scene, scene.source.warp * response.warpBy);
        // the cut's layers lay on the old shape
        window.cutStale = scene.cut.Cuts();
        window.warpText = WarpText(scene.source.warp, nullptr);
        std::fprintf(stderr, "warp: %s\n", window.warpText.c_str());
    }
    // the cut's layers are made when the next frame is drawn, once for
    // however many moves came before it; the probe needs them now
    if (response.cut) {
        std::fputs(window.controller->CutText().c_str(), stderr);
        window.cutStale = true;
    }
    if (response.probe) {
        if (window.cutStale) {
            ApplyCut(scene, window.controller->Cut(), window.frame->shown);
            window.cutStale = false;
        }
        std::fputs(ProbePixelAndMark(scene, *window.frame, x, y, window.arrayIds).c_str(), stderr);
    }
    // the layers the frame shows now, built where they are new; the
    // lighter picture's too, once it has been made ready
    if (response.layers || response.warpBy != 1.0) {
        const bool light = scene.HasLight();
        PrepareLayers(scene, window.frame->shown);
        if (light) PrepareLayers(scene, window.frame->shown, SceneDetail::Light);
    }
    if (response.redraw != ViewResponse::Redraw::None) {
        window.projectionStale = true;
        window.drawLight = response.redraw == ViewResponse::Redraw::Light;
        if (window.drawLight) PrepareLayers(scene, window.frame->shown, SceneDetail::Light);
        glutPostRedisplay();
    }
    // the next colouring, which the lighter picture's faces take too
    if (response.colour) {
        window.colourCycled = true;
        std::fputs(window.colours->Next().c_str(), stderr);
    }
    if (response.save) window.saveRequested = true;
    if (response.settle) glutTimerFunc(300, Settle, ++window.settleSerial);
}

// The next or previous step of a result: the scene built again at it with
// the camera and the fit kept (the fit is every step's), coloured as it was.
void StepBy(int delta)
{
    Started& started = *window.started;
    const std::int32_t next = started.input->Step() + delta;
    if (next < 0 || next >= started.input->StepNum()) return;
    ShowStep(started, next);
    const ViewOptions& options = *window.options;
    if (!window.colourCycled) {
        ColourAsAsked("quenmark-view", options.colour, started);
    } else if (const NodeScalar* cycled = window.colours->Current()) {
        ColourRequest request;
        request.map = options.colour.map;
        Colouring colouring;
        std::string error;
        if (MakeColouring(*cycled, request, *started.model->nodes, started.scene.source.arrays,
                          colouring, error)) {
            ApplyColouring(started.scene, colouring);
            std::fprintf(stderr, "%s\n", ColouringLine(colouring).c_str());
        } else {
            std::fprintf(stderr, "quenmark-view: %s\n", error.c_str());
        }
    }
    std::fprintf(stderr, "%s\n", started.input->StepLabel().c_str());
    if (window.drawLight) PrepareLayers(started.scene, started.frame.shown, SceneDetail::Light);
    Reshape(started.scene, started.frame, window.width, window.height);
    window.projectionStale = true;
    glutPostRedisplay();
}

void OnKey(unsigned char key, int x, int y)
{
    const ViewResponse response = window.controller->Key(key);
    Apply(response, x, y);
    if (response.step != 0) StepBy(response.step);
}

void OnSpecial(int key, int, int)
{
    if (key == GLUT_KEY_PAGE_UP) Apply(window.controller->Special(ViewKey::PageUp));
    if (key == GLUT_KEY_PAGE_DOWN) Apply(window.controller->Special(ViewKey::PageDown));
}

void OnMouse(int button, int state, int x, int y)
{
    // the wheel's steps, where the toolkit hands them in as buttons
    if (button == 3 || button == 4) {
        if (state == GLUT_DOWN) Apply(window.controller->Wheel(button == 3 ? 1 : -1));
        return;
    }
    if (state == GLUT_UP) {
        Apply(window.controller->Release());
        return;
    }
    const bool shift = (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
    switch (button) {
    case GLUT_LEFT_BUTTON: Apply(window.controller->Press(MouseButton::Left, shift, x, y)); break;
    case GLUT_MIDDLE_BUTTON:
        Apply(window.controller->Press(MouseButton::Middle, shift, x, y));
        break;
    case GLUT_RIGHT_BUTTON: Apply(window.controller->Press(MouseButton::Right, shift, x, y)); break;
    default: break;
    }
}

void OnMotion(int x, int y) { Apply(window.controller->Drag(x, y, window.width, window.height)); }

void OnWheel(int, int direction, int, int) { Apply(window.controller->Wheel(direction)); }

}  // namespace

bool UseLightFrames(std::uint64_t vertices) { return vertices >= kLightFramesFrom; }

void RunViewWindow(const ViewOptions& options, Started& started)
{
    const LoadedModel& model = *started.model;
    window.options = &options;
    window.started = &started;
    window.scene = &started.scene;
    window.frame = &started.frame;
    window.width = options.width;
    window.height = options.height;
    window.lightFrames = UseLightFrames(started.scene.surface->GetVertexCount() +
                                        started.scene.LineVertexCount(started.frame.shown));
    window.warpText = started.choice.warp;
    window.controller = std::make_unique<CViewController>(options.camera, started.frame,
                                                          started.scene, window.lightFrames);
    window.colours = std::make_unique<CColourCycle>(started.scene, options.colour.map);
    window.arrayIds = started.choice.arrayIds;
    NodeScalar start;
    std::string unused;
    if (!options.colour.variable.empty() &&
        ChooseNodeScalar(*model.nodes, options.colour.variable, start, unused)) {
        window.colours->StartAt(start.varId);
    }

    // The toolkit sees only the program's name: the options are read
    // already, and none of them is the toolkit's.
    int toolkitArgc = 1;
    std::string programName = "quenmark-view";
    char* toolkitArgv[] = {programName.data(), nullptr};
    glutInitWindowPosition(200, 200);
    glutInitWindowSize(options.width, options.height);
    glutInit(&toolkitArgc, toolkitArgv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Quenmark");
    glutDisplayFunc(Display);
    glutReshapeFunc(OnReshape);
    glutKeyboardFunc(OnKey);
    glutSpecialFunc(OnSpecial);
    glutMouseFunc(OnMouse);
    glutMotionFunc(OnMotion);
    glutMouseWheelFunc(OnWheel);
    // closing the window, q and Escape all come back here
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
    window.controller.reset();
    window.colours.reset();
    window.scene = nullptr;
    window.frame = nullptr;
}
