// Loading of a model file: node block, element blocks, view block.
#pragma once

#include <cstdint>
#include <string>

#include "base/write_beside.h"
#include "model/elem_ary_uns.h"
#include "model/node_ary.h"

// What the view block asks to show.
struct ViewSettings {
    std::int32_t posVarId = 0;   // node variable of the rest positions
    std::int32_t dispVarId = 0;  // node variable added to them
    std::int32_t valueKind = 0;  // 0 "SCALAR", 1 "VECTOR"; nothing reads it
    std::string label;           // the label line as read, newline included
    std::int32_t elemAryId = 0;  // element array to show
    // File lines the three ids were read from; 0 while not read.
    std::int64_t elemAryIdLine = 0;
    std::int64_t posVarIdLine = 0;
    std::int64_t dispVarIdLine = 0;
};

// Reads the node block into nodes, the element blocks into registry and the
// view block into view, passing one byte offset from reader to reader, all
// from one descriptor of path opened once (field::CModelFile): a file
// renamed over the path while it loads is read whole, the one opened; one
// cut short while it is read ends at the readers' "The file was cut short
// while it was read" line. Bad input ends the run as a fatal model error.
void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view);

// For a reader that holds part of a model: the rows to keep of the node
// block and of every element block (nullptr keeps them all), and, given
// back, where the element blocks begin, so that they can be read again.
struct ModelFileParts {
    field::CNodeRowSelection* nodeRows = nullptr;
    field::CElemRowSelection* elemRows = nullptr;
    field::FileOffset elemBlocksOffset = 0;
};

// ReadModelFile keeping the parts' rows; the whole file is read and checked
// all the same, with the same messages.
void ReadModelFile(const std::string& path, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view, ModelFileParts& parts);
// The same from a file already opened (not open: each reader writes its
// "Cannot Open File" line).
void ReadModelFile(const field::CModelFile& file, field::CNodeAry& nodes,
                   field::CElemAryRegistry& registry, ViewSettings& view, ModelFileParts& parts);

// The element array that the view block names, or nullptr. When it is
// absent a view block that was read gets an "Error!-->" line.
const field::CElemAry* PickElemAry(const field::CElemAryRegistry& registry,
                                   const ViewSettings& view);

// Refuses (as a fatal model error) an element array that refers to a node
// beyond the node block, before anything is sized by its node numbers.
void CheckElemAryNodes(const field::CNodeAry& nodes, const field::CElemAry& elemAry);
// The same against a node block of nodeNum nodes, for a node array that
// holds only some of them.
void CheckElemAryNodes(std::uint32_t nodeNum, const field::CElemAry& elemAry);
// The same for an array known only by one more than its largest node number
// (nodeNumOfArray, as GetNodeNum gives it) and the file line where that
// number stands first: for a reader that holds the array in parts.
void CheckLargestNode(std::uint32_t nodeNum, std::uint32_t nodeNumOfArray, std::int64_t line);

// Whether both node variables that the view block names exist.
bool ViewVariablesExist(const field::CNodeAry& nodeAry, const ViewSettings& view);

// Before anything is built from the view: a variable the view block names
// that does not exist ends the run silently, a position of other than 2 or
// 3 components with an "Error!-->" line naming the view block's line.
void CheckViewVariables(const field::CNodeAry& nodeAry, const ViewSettings& view);

// Why the model cannot be written as a model file that reads back to it,
// or empty when it can: no nodes or no variables, a variable name that is
// not one word of 1 to 255 characters, an element array without elements
// or with other than its type's node count per element, a label that would
// not be read as the view block's label line (a line end, a carriage return
// or a NUL in it, a '#' first, only spaces, longer than a line holds), or a
// node row longer than a line holds (more than 20 values of the longest
// form).
std::string ModelFileProblem(const field::CNodeAry& nodes, const field::CElemAryRegistry& registry,
                             const ViewSettings& view);

// Writes the model as a model file that ReadModelFile reads back into the
// same node array, element arrays and view settings: the node block
// ("NODE_ARY", id 1) with the variables in the order they were added, each
// under its id and every value in the shortest form that reads back to the
// same double; an element block for every array of the registry, in its
// order and under its id; the view block with the label (less its line
// end) and "SCALAR" or "VECTOR" as valueKind says. The file is written
// through field::WriteFileBeside, so that path holds the whole file or what
// it held before. False with failure filled in when it is not in place: a
// ModelFileProblem refuses it (stage kRefuse, that text) before anything is
// written.
bool WriteModelFile(const std::string& path, const field::CNodeAry& nodes,
                    const field::CElemAryRegistry& registry, const ViewSettings& view,
                    field::WriteFailure& failure);
