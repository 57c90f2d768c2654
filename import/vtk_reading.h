// The second reader behind the wall: VTK's own readers, for the files of
// the VTK family. They live in a module of their own (quenmark_vtk_reader,
// built with QUENMARK_BUILD_VTK_IMPORT) that only the reading child loads,
// so that no program maps VTK's libraries (some 90, 50 MB resident) unless
// it reads such a file. The module hands back the tables Gmsh's reading
// gives (GmshMesh), which the child sends through the same pipe.
#pragma once

#include <string>

#include "import/gmsh_process.h"

// The module's entry point, found under kVtkReadEntry: reads path (the
// private copy, its reader chosen by its extension: vtk, vtu, pvtu, vtm,
// pvd, exo, cgns or case) with the time steps asked for into mesh; false
// with the reason in error.
using VtkReadEntry = bool (*)(const std::string& path, const ViewStepRequest& steps, GmshMesh& mesh,
                              std::string& error);
inline constexpr const char* kVtkReadEntry = "QuenmarkReadWithVtk";

// Whether this build holds VTK's readers, and of them the optional ones.
bool VtkReaderBuilt();
bool VtkReaderHasCgns();
bool VtkReaderHasEnSight();

// The module's path: beside the program as installed (bin/../LIBDIR/
// quenmark, a component of its own that the Debian package leaves out, as
// it does the ParaView plugin), else where the build tree made it; empty
// when it is in neither place. Without it, legacy .vtk files go to Gmsh.
std::string VtkReaderModule();
// The line's reason when VtkReaderModule() is empty in a build that has it.
std::string VtkReaderModuleMissing();

// The module loaded, in the child only, before it is confined; null with
// error set when it cannot be.
VtkReadEntry LoadVtkReader(std::string& error);

// The environment VTK's libraries read while they work: no plugins loaded
// from folders the caller's environment names (VTK's object factories,
// HDF5's filters), no HDF5 file locks (a call the confined child has no
// need of), no netCDF configuration files.
void VtkEnvironment();
