// Writing an imported mesh as a model file that the viewer reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "import/gmsh_import.h"
#include "model/elem_type.h"

// Ids of the two node variables every imported model carries.
inline constexpr std::int32_t kPositionVarId = 1;
inline constexpr std::int32_t kDisplacementVarId = 2;

// Writes the node block: the node count, the variables POSITION and
// DISPLACEMENT (three components each) and one row per node whose values
// are written in the shortest form that reads back to the same double.
// False when the stream reports a write error.
bool WriteNodeBlock(std::FILE* file, const ImportedMesh& mesh);

// Writes the view block: the label (one line, kept below the line limit and
// never taken for a comment or a blank line), "VECTOR", the element array
// id and the two variable ids.
bool WriteViewBlock(std::FILE* file, const std::string& label, std::int32_t elemAryId);

// Writes mesh as a model file: the node block, one element block per type
// with elements (ids 1, 2, ... in type order, written by the element array
// itself) and a view block showing the array of type shown, which must have
// elements. The file is written under a temporary name in the same folder
// and renamed to path only when complete, so path never holds a partial
// file. Returns the id of the shown array, or 0 after an "Error!-->" line.
std::int32_t WriteImportedModel(const std::string& path, const ImportedMesh& mesh, ElemType shown,
                                const std::string& label);
