// The processes of an MPI run as the ranks that read one model file
// together: ParaView's processes, through its global controller.
#pragma once

#include <memory>

#include "paraview/piece/ranks.h"

class vtkMultiProcessController;

// The ranks of the controller's processes where it runs on MPI with more
// than one, and how many of them run on this host; nullptr otherwise (a
// single process, or a build without MPI). Collective.
std::unique_ptr<piece::CRanks> ControllerRanks(vtkMultiProcessController* controller,
                                               int& ranksOnThisHost);
