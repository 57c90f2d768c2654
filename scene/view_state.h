// The viewer's global drawing state: the fitted view and the drawer list.
#pragma once

#include <memory>
#include <vector>

#include "draw/drawer.h"

// The view, fitted once to the scene before the window opens; only aspect
// changes afterwards, with the window's shape.
class CViewState {
public:
    double aspect = 1.0;      // window width / height, from Reshape
    double halfHeight = 1.0;  // top of the projection; bottom is its negative
    double sizeX = 1.0;       // scene extents
    double sizeY = 1.0;
    double sizeZ = 1.0;
    CVector3D center;  // scene centre, moved to the origin when drawing
};

extern CViewState viewState;

// Drawn in order on every redraw. The drawers stay until the process ends.
extern std::vector<std::unique_ptr<CDrawer>> drawerList;
