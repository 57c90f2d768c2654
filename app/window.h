// The one window and its callbacks (the only windowing-toolkit code).
#pragma once

// Draws the drawer list with the view state and swaps the buffers.
void Display();

// The view state's aspect from the window's size, and the projection:
// the viewport and the orthographic box of the fitted view. A height of 0
// (a minimised window) leaves both as they were.
void Reshape(int width, int height);

// Opens the 400 x 400 "Quenmark" window at (200, 200) and runs the main
// loop; returns when the window is closed.
void OpenWindow(int* argc, char** argv);
