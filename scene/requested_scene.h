// The scene that quenmark-snapshot and quenmark-view build from their
// camera and colour options, once the model is loaded.
#pragma once

#include "model/load.h"
#include "scene/camera.h"
#include "scene/colouring.h"

// Checks the colouring asked for before anything is built
// (PrepareColouringTelling, its line on standard error), then assembles the
// scene in the camera's frame and colours it; with info, SceneInfo goes to
// standard error. False, with nothing built, when the colouring is refused.
bool AssembleRequestedScene(const char* program, const CameraRequest& camera,
                            const ColourRequest& colour, bool info, const LoadedModel& model);
