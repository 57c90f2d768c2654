#include "app/window.h"

#include <GL/freeglut.h>

#include <array>
#include <optional>

#include "app/viewer.h"
#include "scene/render.h"

namespace {

// The window's depth buffer does not change while it lives: asked at its
// first frame.
std::optional<float> offsetUnits;

}  // namespace

void Display()
{
    if (!offsetUnits) offsetUnits = OffsetUnitsOfCurrentBuffer();
    BeginFrame(viewState, {viewState.origin.x, viewState.origin.y, viewState.origin.z},
               *offsetUnits);
    for (std::size_t i = 0; i < drawerList.size(); ++i) {
        if (drawerList[i]) drawerList[i]->Draw();
    }
    glutSwapBuffers();
}

void Reshape(int width, int height)
{
    if (height <= 0) return;
    viewState.aspect = static_cast<double>(width) / static_cast<double>(height);
    SetProjection(viewState, width, height);
}

void OpenWindow(int* argc, char** argv)
{
    glutInitWindowPosition(200, 200);
    glutInitWindowSize(400, 400);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Quenmark");
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    // closing the window comes back here, so the caller tears down and exits 0
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutMainLoop();
}
