// The colour options that quenmark-snapshot and quenmark-view share.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "scene/colouring.h"

// How the options stand in a usage line.
inline constexpr const char* kColourUsage =
    "[--color-by NAME[:K]] [--range MIN,MAX] [--colormap MAP]";

// --color-by NAME[:K], --range MIN,MAX and --colormap viridis|coolwarm|gray,
// each written into request as it is read; a bad value is a command-line
// error.
void AddColourOptions(cli::CCommandLine& commandLine, ColourRequest& request);

// After the options are read: why they do not go together ("--range needs
// --color-by"), or empty.
std::string ColourOptionsProblem(const ColourRequest& request);
