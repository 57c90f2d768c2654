// The one start-up of the programs that draw a model (quenmark-snapshot,
// quenmark-view): from a parsed command line to a loaded model, what
// --info and the view block's problems say on standard error, and an
// assembled scene with the frame its camera options ask for.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "model/load.h"
#include "scene/camera.h"
#include "scene/colouring.h"
#include "scene/frame.h"
#include "scene/scene.h"

// What a program's command line asks of its model and its picture.
struct StartRequest {
    std::string modelPath;
    CameraRequest camera;  // --view, --azimuth, --elevation, --zoom
    ColourRequest colour;  // --color-by, --range, --colormap
    bool info = false;     // --info: the model and the scene on standard error
};

// A program's model, its scene and the scene's first frame.
struct Started {
    std::unique_ptr<LoadedModel> model;
    Scene scene;  // of the view block's element array
    Frame frame;  // fitted in the frame of the requested camera
    // When the model was read and checked (for --timings).
    std::chrono::steady_clock::time_point loaded;
};

// LoadModel for a program other than quenmark, with the same standard output
// and exit statuses and a word on standard error where the viewer has none:
// "program: cannot open 'path': reason" before the load of a file that
// cannot be read, "program: " and the ViewChoiceProblem sentence before a
// load ends at the view block's choice, and with info the ModelInfo report
// once the model is loaded.
std::unique_ptr<LoadedModel> LoadModelTelling(const char* program, const std::string& path,
                                              bool info);

// LoadModelTelling, then the colouring asked for checked before anything is
// built (its line, or "program: reason", on standard error), then the scene
// assembled in the camera's frame and coloured; with info, SceneInfo goes
// to standard error. A model the viewer cannot show ends the process as
// quenmark ends it. False, with the model torn down and nothing built,
// when the colouring is refused: the program then ends with
// cli::kUsageStatus.
bool StartUp(const char* program, const StartRequest& request, Started& started);

// StartUp's steps after the load, for a model that the caller loaded or
// made: the colouring checked, the scene of the view block's element array
// assembled and coloured into scene and frame, SceneInfo with info (not
// ModelInfo, which comes with the load). False, with nothing built, when
// the colouring is refused.
bool AssembleStarted(const char* program, const StartRequest& request, const LoadedModel& model,
                     Scene& scene, Frame& frame);
