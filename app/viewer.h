// quenmark's drawing state, the one place where it is global: the drawer
// list and the view state that its window callbacks (app/window.h) draw,
// and the scene assembly that fills them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/drawer.h"
#include "model/elem_ary.h"
#include "model/node_ary.h"
#include "scene/view_state.h"

// Fitted by AssembleScene before the window opens; afterwards only Reshape
// changes it (its aspect).
extern CViewState viewState;

// Drawn in order on every redraw. The drawers stay until the process ends.
extern std::vector<std::unique_ptr<CDrawer>> drawerList;

// Brings the drawer list to three entries and fills them with the displaced
// faces, the displaced edges and the rest-shape edges of elemAry, in that
// order, and fits viewState to them in the frame of its camera: the layers
// and the fit of the scene assembly (AssembleScene of scene/scene.h, with
// its line about nodes left out and its origin for a far scene).
void AssembleScene(std::int32_t posVarId, std::int32_t dispVarId, const field::CNodeAry& nodeAry,
                   const field::CElemAry& elemAry);
