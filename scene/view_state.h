// The fitted view of a scene and its orthographic projection.
#pragma once

#include <array>

#include "draw/drawer.h"
#include "scene/camera.h"

// The view, fitted to the scene in the frame of the camera's rotation
// before the window opens. quenmark changes only aspect afterwards, with
// the window's shape; quenmark-view also moves the camera and fits again.
// quenmark keeps one as a global beside its drawer list (app/viewer.h);
// the other programs keep one in each Frame.
class CViewState {
public:
    double aspect = 1.0;      // window width / height, from Reshape
    double halfHeight = 1.0;  // top of the projection; bottom is its negative
    double sizeX = 1.0;       // scene extents along the camera's right, up and depth
    double sizeY = 1.0;
    double sizeZ = 1.0;
    CVector3D center;  // scene centre, moved to the origin when drawing
    // The model point the drawers' coordinates are measured from (see
    // CDrawer::MoveOrigin): (0, 0, 0), or along an axis on which the scene
    // lies far from the model's origin, the centre (set by AssembleScene
    // and FitView from Scene::origin).
    CVector3D origin;
    // The power of two the scene is drawn at (Scene::scaleExponent): every
    // length and point of this view is the model's times 2^scaleExponent.
    int scaleExponent = 0;
    // Half the diagonal of the fitted box: every vertex lies within it of
    // center, however the camera turns about it.
    double radius = 0.0;
    CCamera camera;
    // The share of the window's width along its right side that the fit
    // leaves to the colour bar (0 without one); set by Reshape.
    double barShare = 0.0;
};

// The orthographic projection's box, as glOrtho takes it.
struct OrthoBox {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double nearPlane = 0.0;
    double farPlane = 0.0;
};

// The projection of a view: aspect times the half-height across, the
// half-height up and down, both divided by the zoom and moved by the pan;
// near and far at least 10 and the scene's depth away from the centre while
// the camera is not turned, and twice the bounding sphere's radius when it
// is, so that no rotation about the centre cuts the scene. With a colour
// bar the fit is made in the part of the window left of it: the scene's
// centre comes to that part's centre, and the half-height grows where the
// scene's width would take more of that part than it takes of a square
// window (two thirds), so that the bar never covers the fitted scene.
OrthoBox ProjectionBox(const CViewState& view);

// The view's centre in the model's coordinates: center, unless the scene
// is drawn scaled (scaleExponent), where center is in the scaled units.
std::array<double, 3> ModelCentre(const CViewState& view);

// Where model point p lands in a width x height picture of view: its window
// coordinates from the lower left corner (GL's), pixel k spanning k to k + 1.
std::array<double, 2> WindowPoint(const CViewState& view, const std::array<double, 3>& p, int width,
                                  int height);
