#include "view/view_window.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "draw/drawer_face.h"
#include "scene/colouring.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "scene/view_state.h"
#include "snapshot/pixel_rows.h"
#include "snapshot/png_writer.h"
#include "view/view_controller.h"

namespace {

using Clock = std::chrono::steady_clock;

// Above this many line vertices the whole scene takes too long for a
// picture per mouse move on a software renderer (bench/view_drag.sh).
constexpr std::uint64_t kLightFramesFrom = 1'000'000;

// The window's state: GLUT's callbacks take no pointer of their own.
struct ViewWindow {
    const ViewOptions* options = nullptr;
    const LoadedModel* model = nullptr;
    std::unique_ptr<CViewController> controller;
    std::unique_ptr<CColourCycle> colours;
    int width = 0;
    int height = 0;
    // The camera moved since the projection was set: set it again before
    // the next frame. Until the first input the window issues the viewer's
    // own calls, as quenmark's window does.
    bool projectionStale = false;
    bool drawLight = false;
    bool saveRequested = false;
    bool lightFrames = false;  // moves draw the lighter picture
    bool lightBuilt = false;
    bool shown = false;  // the first frame is drawn
    std::vector<std::unique_ptr<CDrawer>> lightDrawers;
    std::vector<const CDrawer*> lightList;  // empty: no lighter picture
    int settleSerial = 0;
    long frame = 0;
};

ViewWindow window;

void BuildLightList()
{
    window.lightBuilt = true;
    const LoadedModel& model = *window.model;
    window.lightDrawers = AssembleLightScene(model.view->posVarId, model.view->dispVarId,
                                             *model.nodes, *model.elemAry);
    const CDrawer* faces =
        window.lightDrawers[0] ? window.lightDrawers[0].get() : drawerList[0].get();
    window.lightList = {faces, window.lightDrawers[1].get(), window.lightDrawers[2].get()};
}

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
void PrepareLight(int)
{
    if (!window.lightBuilt) BuildLightList();
}

void Display()
{
    const Clock::time_point begin = Clock::now();
    if (window.projectionStale) {
        Reshape(window.width, window.height);
        window.projectionStale = false;
    }
    const bool light = window.drawLight && !window.lightList.empty();
    if (light) {
        DrawScene(window.lightList);
    } else {
        DrawScene();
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
        std::fprintf(stderr, "frame %ld: %s %.1f ms\n", ++window.frame, light ? "light" : "full",
                     ms);
    }
}

void OnReshape(int width, int height)
{
    window.width = width;
    window.height = height;
    Reshape(width, height);
}

void Settle(int serial)
{
    if (serial != window.settleSerial || window.controller->Dragging()) return;
    window.drawLight = false;
    glutPostRedisplay();
}

void Apply(const ViewResponse& response)
{
    if (response.help) std::fputs(ViewBindingsText(), stderr);
    if (response.quit) {
        glutLeaveMainLoop();
        return;
    }
    if (response.redraw != ViewResponse::Redraw::None) {
        window.projectionStale = true;
        window.drawLight = response.redraw == ViewResponse::Redraw::Light;
        if (window.drawLight && !window.lightBuilt) BuildLightList();
        glutPostRedisplay();
    }
    if (response.colour) {
        std::fputs(window.colours->Next().c_str(), stderr);
        // the lighter picture's faces take the new colouring too
        if (window.lightBuilt && window.lightDrawers[0]) {
            if (const auto* faces = dynamic_cast<const CDrawerFace*>(drawerList[0].get())) {
                window.lightDrawers[0] = faces->CompactCopy();
                window.lightList[0] = window.lightDrawers[0].get();
            }
        }
    }
    if (response.save) window.saveRequested = true;
    if (response.settle) glutTimerFunc(300, Settle, ++window.settleSerial);
}

void OnKey(unsigned char key, int, int) { Apply(window.controller->Key(key)); }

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

std::uint64_t LineVertices()
{
    std::uint64_t count = 0;
    for (std::size_t i = 1; i < drawerList.size(); ++i) {
        if (drawerList[i]) count += drawerList[i]->GetVertexCount();
    }
    return count;
}

}  // namespace

bool UseLightFrames(std::uint64_t lineVertices) { return lineVertices >= kLightFramesFrom; }

void RunViewWindow(const ViewOptions& options, const LoadedModel& model)
{
    window.options = &options;
    window.model = &model;
    window.width = options.width;
    window.height = options.height;
    window.lightFrames = UseLightFrames(LineVertices());
    window.controller = std::make_unique<CViewController>(options.camera, viewState, drawerList,
                                                          window.lightFrames);
    window.colours =
        std::make_unique<CColourCycle>(*model.nodes, *model.elemAry, options.colour.map);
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
    glutMouseFunc(OnMouse);
    glutMotionFunc(OnMotion);
    glutMouseWheelFunc(OnWheel);
    // closing the window, q and Escape all come back here
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
    window.controller.reset();
    window.colours.reset();
}
