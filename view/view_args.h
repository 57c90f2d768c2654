// The command line of quenmark-view.
#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "scene/camera.h"
#include "scene/colouring.h"
#include "startup/cut_options.h"
#include "startup/scene_options.h"

struct ViewOptions {
    std::string modelPath;
    int width = 400;  // quenmark's window size
    int height = 400;
    CameraRequest camera;   // --view, --azimuth, --elevation, --zoom: the starting camera
    bool timings = false;   // --timings: the drawing time of every frame on standard error
    bool info = false;      // --info: report the model and the scene on standard error
    ColourRequest colour;   // --color-by, --range, --colormap: the starting colouring
    std::int32_t step = 0;  // --step N|last (cli::kLastStep): the starting step
    SceneRequest scene;     // --arrays, --edges, --rest, --light, --warp: the starting layers
    CutOptions cut;         // --clip, --clip-keep, --slice, --slice-only, --probe: the start
};

// The largest window side accepted.
inline constexpr int kMaxWindowSide = 8192;

// "MODEL [camera options] [colour options] [--size WIDTHxHEIGHT]
// [--timings]", the options
// anywhere, read into options (which must outlive the result).
cli::CCommandLine ViewCommandLine(ViewOptions& options);

// The mouse and key bindings, a line each, as --help and the h key print them.
const char* ViewBindingsText();
