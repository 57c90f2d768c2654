// The command line of quenmark-snapshot.
#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "scene/camera.h"
#include "scene/colouring.h"
#include "startup/cut_options.h"
#include "startup/scene_options.h"
#include "startup/startup.h"

struct SnapshotOptions {
    std::string modelPath;
    std::string outPath;
    int width = 400;  // the viewer's window size
    int height = 400;
    bool timings = false;   // --timings: print the time of each phase to stderr
    bool info = false;      // --info: report the model and the scene on stderr
    CameraRequest camera;   // --view, --azimuth, --elevation, --zoom
    ColourRequest colour;   // --color-by, --range, --colormap
    std::int32_t step = 0;  // --step N|last (cli::kLastStep)
    bool hasStep = false;
    bool hasSteps = false;  // --steps A:B: one picture per step, OUT a pattern
    std::int32_t firstStep = 0;
    std::int32_t lastStep = 0;
    SceneRequest scene;  // --arrays, --edges, --rest, --light, --warp
    CutOptions cut;      // --clip, --clip-keep, --slice, --slice-only, --probe
};

// What StartUp is asked for by the options: the model, the camera, the
// colouring, --info, the step drawn first (of --steps, the first), the
// scene's layers and the cut. The
// one place that hands quenmark-snapshot's options to the start-up, for
// the program and for the Python module's pictures.
StartRequest SnapshotStartRequest(const SnapshotOptions& options);

// The name of the picture of step for a pattern of --steps: OUT with its
// one %d (or %0Nd, N up to 9) written as the step; %% stands for %. Empty
// when the pattern holds no such conversion, or more than one, or another.
std::string StepPictureName(const std::string& pattern, std::int32_t step);

// The largest picture side accepted; the framebuffer may still refuse less.
inline constexpr int kMaxSnapshotSide = 16384;

// "MODEL OUT.png [--size WIDTHxHEIGHT] [camera options] [colour options]
// [--timings]", the
// options anywhere, read into options (which must outlive the result).
cli::CCommandLine SnapshotCommandLine(SnapshotOptions& options);
