// The window of quenmark-view (its only windowing-toolkit code).
#pragma once

#include "model/load.h"
#include "view/view_args.h"

// Opens the window of options.width x options.height at (200, 200), titled
// "Quenmark", on the scene that AssembleScene built for model, and answers
// the mouse and keys until the window is closed or q or Escape is typed.
void RunViewWindow(const ViewOptions& options, const LoadedModel& model);

// Whether moves draw a lighter picture on a scene of this many line
// vertices (both edge drawers together).
bool UseLightFrames(std::uint64_t lineVertices);
