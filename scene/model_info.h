// What quenmark-snapshot and quenmark-view tell about a model on standard
// error (--info), and the sentence for the ends that quenmark gives no line
// of its own. Nothing here writes to standard output, so the programs keep
// the viewer's output byte for byte.
#pragma once

#include <memory>
#include <string>

#include "model/load.h"

// The node block (nodes, variables with their components), the element
// arrays (id, type, elements) and what the view block chose, one item a line.
std::string ModelInfo(const LoadedModel& model);

// After AssembleScene: the outer faces and the edges of the shown array,
// and the box around the scene in model coordinates.
std::string SceneInfo();

// Why a load ends at the view block's choice, as one sentence without a
// newline, for example "the view block names node variable 7; the node
// block has 1 and 2". Empty when the model holds everything the view block
// names.
std::string ViewChoiceProblem(const LoadedModel& model);

// LoadModel for a program other than quenmark, with the same standard output
// and exit statuses and a word on standard error where the viewer has none:
// "program: cannot open 'path': reason" before the load of a file that
// cannot be read, "program: " and the ViewChoiceProblem sentence before a
// load ends at the view block's choice, and with info the ModelInfo report
// once the model is loaded.
std::unique_ptr<LoadedModel> LoadModelTelling(const char* program, const std::string& path,
                                              bool info);
