// Scene assembly: the three drawers and the view fitted to them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/elem_ary.h"
#include "model/node_ary.h"
#include "scene/view_state.h"

// Fills drawerList with the displaced faces, the displaced edges and the
// rest-shape edges, in that order, and fits viewState to them in the frame
// of its camera. Nodes whose position or displacement is not finite are
// left out of the drawers and the fit, with one line on standard error
// that counts them. A scene far from the model's origin (ArrayOrigin) then
// has its drawers measured from its centre, and viewState.origin says so.
void AssembleScene(std::int32_t posVarId, std::int32_t dispVarId, const field::CNodeAry& nodeAry,
                   const field::CElemAry& elemAry);

// The point a fitted view's drawers are measured from: along each axis on
// which the centre lies farther from the model's origin than 1024 times
// the largest of the view's sizes, the centre; along the others, 0.
std::array<double, 3> ArrayOrigin(const CViewState& view);

// After AssembleScene, lighter stand-ins for the drawer list's entries, for
// the pictures drawn while the camera moves: for a TET or HEX array the
// outer faces with a vertex only for the nodes they use (entry 0, a compact
// copy of the face drawer) and the edges of the outer faces, displaced
// (entry 1) and at rest (entry 2). For other types all three stay empty:
// their edges all lie on the surface, and the lighter picture is the
// surface alone (the face drawer as it is).
std::vector<std::unique_ptr<CDrawer>> AssembleLightScene(std::int32_t posVarId,
                                                         std::int32_t dispVarId,
                                                         const field::CNodeAry& nodeAry,
                                                         const field::CElemAry& elemAry);

// Writes aspect 1, the centre and sizes of the box around every drawer that
// has vertices, measured along the rows of the camera's rotation (the
// model's axes while it is not turned), its radius, and halfHeight 0.75
// times the larger of the sizes across and up (1 where that is 0 or not
// finite, so a point still gets a projection). The camera is left as it is.
void FitView(const std::vector<std::unique_ptr<CDrawer>>& drawers, CViewState& view);
