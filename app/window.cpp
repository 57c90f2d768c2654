#include "app/window.h"

#include <GL/freeglut.h>

void Display()
{
    DrawScene();
    glutSwapBuffers();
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
