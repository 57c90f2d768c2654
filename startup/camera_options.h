// The camera options that quenmark-snapshot and quenmark-view share.
#pragma once

#include <string_view>

#include "cli/command_line.h"
#include "scene/camera.h"

// How the options stand in a usage line.
inline constexpr const char* kCameraUsage =
    "[--view VIEW] [--azimuth DEG] [--elevation DEG] [--zoom F]";

// --view +x|-x|+y|-y|+z|-z|iso, --azimuth DEG, --elevation DEG and --zoom F,
// each written into request as it is read; a bad value is a command-line
// error.
void AddCameraOptions(cli::CCommandLine& commandLine, CameraRequest& request);

// A finite decimal number, the whole of text ("+" allowed in front).
bool ParseFiniteNumber(std::string_view text, double& value);
