// Writing an imported mesh as a model file that the viewer reads.
#pragma once

#include <cstdint>
#include <string>

#include "format/block_writer.h"
#include "import/gmsh_import.h"
#include "topology/elem_type.h"

// Ids of the two node variables every imported model carries.
inline constexpr std::int32_t kPositionVarId = 1;
inline constexpr std::int32_t kDisplacementVarId = 2;

// Writes the node block: the node count, the variables POSITION and
// DISPLACEMENT (three components each), then the mesh's node variables
// (ids 3, 4, ...), and one row per node whose values are written in the
// shortest form that reads back to the same double (out's real digits 0).
// The rows must stay within kMaxNodeRowValues. A failed write shows in out.
void WriteNodeBlock(field::CBlockWriter& out, const ImportedMesh& mesh);

// Writes the view block: the label (one line, kept below the line limit and
// never taken for a comment or a blank line), "VECTOR", the element array
// id and the two variable ids.
void WriteViewBlock(field::CBlockWriter& out, const std::string& label, std::int32_t elemAryId);

// Writes mesh as a model file: the node block, one element block per array
// (ImportedArrays: ids 1, 2, ... in type order, element lines as the element
// array writes them) and a view block showing the first array of type
// shown, which must have elements. The file is written beside path and renamed to
// it only when complete (field::WriteFileBeside), so path never holds a
// partial file. Returns the id of the shown array, or 0 after an
// "Error!-->" line (also for any failed write, flush or close).
std::int32_t WriteImportedModel(const std::string& path, const ImportedMesh& mesh, ElemType shown,
                                const std::string& label);
