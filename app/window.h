// The one window and its callbacks (the only windowing-toolkit code).
#pragma once

#include "scene/render.h"

// Draws the scene and swaps the buffers.
void Display();

// Opens the 400 x 400 "Quenmark" window at (200, 200) and runs the main
// loop; returns when the window is closed.
void OpenWindow(int* argc, char** argv);
