// The window of quenmark-view (its only windowing-toolkit code).
#pragma once

#include <cstdint>

#include "startup/startup.h"
#include "view/view_args.h"

// Opens the window of options.width x options.height at (200, 200), titled
// "Quenmark", on the scene and frame of started, and answers the mouse and
// keys until the window is closed or q or Escape is typed. The window
// draws, colours and moves them as they are left for the caller.
void RunViewWindow(const ViewOptions& options, Started& started);

// Whether moves draw a lighter picture on a scene of this many vertices
// (its surface's and those of the edge layers shown).
bool UseLightFrames(std::uint64_t vertices);
