// What quenmark-snapshot and quenmark-view tell about a model and its scene
// on standard error (--info), and the sentence for the ends that quenmark
// gives no line of its own. Nothing here writes anything: the programs'
// start-up (startup/startup.h) writes these texts to standard error, so
// that they keep the viewer's output byte for byte.
#pragma once

#include <string>

#include "model/load.h"
#include "scene/scene.h"

// The node block (nodes, variables with their components), the element
// arrays (id, type, elements) and what the view block chose, one item a line.
std::string ModelInfo(const LoadedModel& model);

// The outer faces and the edges of the shown array (the scene's first),
// and the box around the scene in model coordinates.
std::string SceneInfo(const Scene& scene);

// Why a load ends at the view block's choice, as one sentence without a
// newline, for example "the view block names node variable 7; the node
// block has 1 and 2". Empty when the model holds everything the view block
// names.
std::string ViewChoiceProblem(const LoadedModel& model);
