// The one start-up of the programs that draw a model (quenmark-snapshot,
// quenmark-view): from a parsed command line to a loaded model, what
// --info and the view block's problems say on standard error, and an
// assembled scene with the frame its camera options ask for.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "model/load.h"
#include "scene/camera.h"
#include "scene/colouring.h"
#include "scene/frame.h"
#include "scene/model_info.h"
#include "scene/scene.h"
#include "startup/cut_options.h"
#include "startup/open_input.h"
#include "startup/scene_options.h"

// Caps the threads of Mesa's software renderer (llvmpipe) and of the
// parallel loops where the process has an address-space limit, unless the
// caller chose them (LP_NUM_THREADS, QUENMARK_NUM_THREADS): each thread
// takes its stack, a heap arena and (the renderer's) its tiles and compiled
// code, up to 256 MiB of address space, and both start one per core, so
// that under a limit of 1 GB on a machine of many cores the drawing failed
// inside the driver. The threads
// of each then take at most half of the limit, one at the least. Without a
// limit nothing changes (the pictures are the same on any count). To be
// called before the first context is made and the first loop runs.
void CapRendererThreads();

// For a program that draws: what ends it when memory (or a thread) cannot
// be had, "program: not enough memory to draw 'path'" (or "program: cannot
// go on: what") on standard error, and the status it ends with (1).
int TellOutOfMemory(const char* program, const std::string& path, const char* what);

// What a program's command line asks of its model and its picture.
struct StartRequest {
    std::string modelPath;  // a model file, or a mesh that quenmark-import takes
    CameraRequest camera;   // --view, --azimuth, --elevation, --zoom
    ColourRequest colour;   // --color-by, --range, --colormap
    bool info = false;      // --info: the model and the scene on standard error
    std::int32_t step = 0;  // --step N|last (cli::kLastStep): the step drawn first
    SceneRequest scene;     // --arrays, --edges, --rest, --light, --warp
    int width = 400;        // the picture's size, for the colour bar's labels
    int height = 400;
    CutOptions cut;  // --clip, --clip-keep, --slice, --slice-only, --probe
};

// A program's model, its scene and the scene's first frame.
struct Started {
    std::unique_ptr<LoadedModel> model;
    Scene scene;         // of the element arrays the request chose
    Frame frame;         // fitted in the frame of the requested camera, showing what it asked
    SceneChoice choice;  // how the arrays and the warp were chosen, as --info tells it
    // When the model was read and checked (for --timings).
    std::chrono::steady_clock::time_point loaded;
    // What was opened: a model file's one step, or a mesh's steps.
    std::unique_ptr<COpenedInput> input;
    // The status a failed StartUp ends the program with.
    int failure = cli::kUsageStatus;
};

// LoadModel for a program other than quenmark, with the same standard output
// and exit statuses and a word on standard error where the viewer has none:
// "program: cannot open 'path': reason" before the load of a file that
// cannot be read, "program: " and the ViewChoiceProblem sentence before a
// load ends at the view block's choice, and with info the ModelInfo report
// once the model is loaded.
std::unique_ptr<LoadedModel> LoadModelTelling(const char* program, const std::string& path,
                                              bool info);

// The model file or the mesh opened (COpenedInput, LoadModelTelling for a
// model file) at the step asked for, then the arrays and the colouring
// asked for checked before anything is built (the colouring's line, or
// "program: reason", on standard error), the warp found, then the scene
// assembled in the camera's frame with the layers asked for (a result of
// several steps fitted to the box of all its steps, its step's label in
// the frame), coloured and cut; with info, SceneInfo and CutInfo go to
// standard error; then the probe asked for, its lines on standard error
// and its mark in the frame. A model the viewer cannot show ends the
// process as quenmark ends it. False,
// with the model torn down and nothing built, when the mesh cannot be read
// or holds no such step (started.failure 1; 2 for a request that names
// what it lacks), or when the arrays or the colouring are refused
// (cli::kUsageStatus).
bool StartUp(const char* program, const StartRequest& request, Started& started);

// StartUp's steps after the load, for a model that the caller loaded or
// made: the arrays and the colouring checked, the warp found, the scene of
// the chosen arrays assembled, coloured and cut into scene and frame
// (choice, when given, telling how), SceneInfo and CutInfo with info (not
// ModelInfo, which comes with the load), then the probe asked for, its
// lines on standard error and its mark in the frame. With input (what
// StartUp opened), its element variables may be coloured by, and a result
// of several steps is fitted to the box of all of them and names its step
// in the frame. False, with nothing built, when the arrays or the colouring
// are refused (their line on standard error).
bool AssembleStarted(const char* program, const StartRequest& request, const LoadedModel& model,
                     Scene& scene, Frame& frame, const COpenedInput* input = nullptr,
                     SceneChoice* choice = nullptr);

// The scene of started built again at another step of its input, of the
// same arrays at the same warp, with the frame's layers, in the frame's
// camera with the frame's fit kept (a result's fit takes in every step) and
// the step's label, cut as the scene was; grey.
void ShowStep(Started& started, std::int32_t step);

// Colours the scene as colour asks (a node variable, or an element
// variable of a mesh's shown array), with its line on standard error, or
// "program: reason" there and false with the scene left as it is. Nothing
// to do without a variable.
bool ColourAsAsked(const char* program, const ColourRequest& colour, Started& started);

// The warp line's text: "2" for a factor given, or with the auto search
// "2530 (auto: the largest displacement of the drawn nodes, 0.000395, a
// tenth of the rest shape's largest side, 10)".
std::string WarpText(double factor, const AutoWarp* found);
