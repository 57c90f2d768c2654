// The command line of quenmark-snapshot.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "scene/camera.h"
#include "scene/colouring.h"

struct SnapshotOptions {
    std::string modelPath;
    std::string outPath;
    int width = 400;  // the viewer's window size
    int height = 400;
    bool timings = false;  // --timings: print the time of each phase to stderr
    bool info = false;     // --info: report the model and the scene on stderr
    CameraRequest camera;  // --view, --azimuth, --elevation, --zoom
    ColourRequest colour;  // --color-by, --range, --colormap
};

// The largest picture side accepted; the framebuffer may still refuse less.
inline constexpr int kMaxSnapshotSide = 16384;

// "MODEL OUT.png [--size WIDTHxHEIGHT] [camera options] [colour options]
// [--timings]", the
// options anywhere, read into options (which must outlive the result).
cli::CCommandLine SnapshotCommandLine(SnapshotOptions& options);
