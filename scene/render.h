// The OpenGL side of the window callbacks, free of the windowing toolkit so
// that an offscreen program can draw the same picture.
#pragma once

#include <vector>

#include "draw/drawer.h"

// Clears to light blue, sets depth test and the filled-polygon offset, moves
// the scene centre to the origin, turns the scene by the camera's rotation
// (no call for that while it is not turned) and draws the drawer list in
// order, leaving out the entries viewState.hiddenDrawers names, then the
// colour bar of a coloured scene over them. The caller shows the buffer.
void DrawScene();
// The same frame with other drawers in place of the list's (a lighter
// picture of the same scene): entry i stands for list entry i.
void DrawScene(const std::vector<const CDrawer*>& drawers);

// Orthographic projection from the window's aspect, the fitted half-height
// and the camera (ProjectionBox). A height of 0 (a minimised window) leaves
// view and projection as they were.
void Reshape(int width, int height);

// Units of the filled-polygon offset for a depth buffer of depthBits: 4, the
// same share of the depth range as 4 units of a 24-bit buffer on deeper ones.
float PolygonOffsetUnits(int depthBits);
