// Clip and slice made into layers of a scene (CutLayers in scene/scene.h).
// No OpenGL here: scene/render.cpp draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"

// Makes the scene's cut layers for request, in place of any there were
// (the clippers, which hold each array's face neighbours, are kept for the
// next plane): under a clip, for every array, the elements it keeps as an
// array of their own and the scene of those arrays, whose surface is the
// kept elements' outer faces from the topology's boundary of a part; under
// a slice the section of the elements drawn and its outline; all measured
// from the scene's origin and coloured as the surfaces are, with what
// shown asks for of them at detail built (PrepareLayers). Without a clip
// or a slice the scene has no cut layers. The fit stays that of the whole
// scene: a cut never moves the camera.
void ApplyCut(Scene& scene, const CutRequest& request, const Shown& shown = {},
              SceneDetail detail = SceneDetail::Full);

// What --info tells of the cut, a line each: the clip's plane and side,
// then for every array (arrayIds: the model's ids of the scene's arrays)
// the elements kept and the outer faces of those; the slice's plane, then
// for every array its polygons and outline segments. Empty without a cut.
std::string CutInfo(const Scene& scene, const std::vector<std::int32_t>& arrayIds);

// The largest side of the box around the drawn surface's vertices (every
// node, displaced) along the model's axes: what a plane's step is measured
// against. 1 for a scene without size.
double ModelSize(const Scene& scene);
