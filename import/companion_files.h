// The files an input names beside itself, copied into the private folder
// with it: the pieces of a .pvtu, the blocks of a .vtm (and theirs), and
// the geometry and variable files of an EnSight case. The reading child is
// given only the private folder, so each one is copied there, and only
// from where the private copy rule allows: every name must lead to a
// regular file in the input's folder or below it (after every link is
// followed), opened once as the input is. The copy of the input then names
// the copies instead (each under a name of this program's), so that the
// reader finds exactly the bytes checked here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/input_file.h"

// Whether inputs of the format name other files.
bool HasCompanionFiles(InputFormat format);

// The files the copy of a .pvtu, .vtm or .pvd names once
// CopyCompanionFiles has rewritten it: the copies of its pieces or data
// sets (of a .pvd's first step), in its folder.
std::vector<std::string> NamedCopies(const std::string& copyPath, InputFormat format);

// Copies the files that the input at path names, as read from its copy at
// copyPath, into folder (the copy's), and rewrites the copy to name them
// there. size grows by the bytes copied and their content. False after one "Error!-->" line:
// a name that leaves the input's folder, a file that is not a regular one,
// or one that cannot be read.
bool CopyCompanionFiles(const std::string& path, InputFormat format, const std::string& copyPath,
                        const std::string& folder, InputSize& size);
