// What quenmark-snapshot and quenmark-view tell about a model and its scene
// on standard error (--info), and the sentence for the ends that quenmark
// gives no line of its own. Nothing here writes anything: the programs'
// start-up (startup/startup.h) writes these texts to standard error, so
// that they keep the viewer's output byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/load.h"
#include "scene/scene.h"

// The node block (nodes, variables with their components), the element
// arrays (id, type, elements) and what the view block chose, one item a line.
std::string ModelInfo(const LoadedModel& model);

// What --info tells about a scene besides its layers: how its arrays were
// chosen, their ids, and the warp in use as a line gives it.
struct SceneChoice {
    std::string arrays = "view";         // "top", "all", "view" or "1,3"
    std::vector<std::int32_t> arrayIds;  // the scene's arrays', in its order
    std::string warp = "1";              // "1", or "2530 (auto: ...)"
};

// The arrays drawn with their outer faces and edges, the edge modes, the
// light, the warp, the box around the scene in model coordinates, and for
// a coloured scene the colour bar's labels in a picture of width x height
// (from the bottom up), one item a line.
std::string SceneInfo(const Scene& scene, const Shown& shown, const SceneChoice& choice, int width,
                      int height);

// Why a load ends at the view block's choice, as one sentence without a
// newline, for example "the view block names node variable 7; the node
// block has 1 and 2". Empty when the model holds everything the view block
// names.
std::string ViewChoiceProblem(const LoadedModel& model);
