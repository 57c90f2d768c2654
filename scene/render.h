// The OpenGL side of drawing a scene, free of the windowing toolkit so that
// an offscreen program draws the same picture as a window.
#pragma once

#include <array>

#include "scene/frame.h"
#include "scene/scene.h"
#include "scene/view_state.h"

// One frame of scene as frame has it: clears to light blue, sets depth test
// and the filled-polygon offset, moves the scene centre to the origin,
// turns the scene by the camera's rotation (no call for that while it is
// not turned) and draws the layers that frame.shown shows, in order (the
// surface, lit or flat, then every array's displaced and rest edges of
// their modes), then the colour bar of a coloured scene over them, in its
// strip, which the scene is kept out of, and the frame's step label.
// SceneDetail::Light draws the lighter picture (DrawnMode) where
// PrepareLayers has made it ready, the full one otherwise; layers not built
// are left out. The caller shows the buffer.
void DrawScene(const Scene& scene, const Frame& frame, SceneDetail detail = SceneDetail::Full);

// For a window or picture of width x height pixels: the frame's aspect,
// its colour bar laid out (or none for a grey scene) with its share of the
// width, its step label laid out (or none without one), the offset units of the current context's
// depth buffer, and the orthographic projection (SetProjection). A height of 0 (a minimised window)
// leaves the frame and the projection as they were.
void Reshape(const Scene& scene, Frame& frame, int width, int height);

// The parts of a frame that quenmark's own callbacks share with the above.
// Everything of a frame before its drawers: background, depth test and
// offset (offsetUnits), the modelview of view measured from origin.
void BeginFrame(const CViewState& view, const std::array<double, 3>& origin, float offsetUnits);
// The viewport and the orthographic projection of view (ProjectionBox) for
// width x height pixels; the matrix mode is left at GL_PROJECTION.
void SetProjection(const CViewState& view, int width, int height);

// Units of the filled-polygon offset for a depth buffer of depthBits: 4, the
// same share of the depth range as 4 units of a 24-bit buffer on deeper ones.
float PolygonOffsetUnits(int depthBits);
// PolygonOffsetUnits of the current context's depth buffer.
float OffsetUnitsOfCurrentBuffer();
