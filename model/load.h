// Loading a model as the viewer and quenmark-snapshot both do it; no OpenGL.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/elem_ary.h"
#include "model/elem_ary_uns.h"
#include "model/model_file.h"
#include "model/node_ary.h"

// The objects of one loaded model. The destructor tears them down in the
// viewer's order: view settings, registry with its arrays, node array, path.
struct LoadedModel {
    LoadedModel() = default;
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;
    ~LoadedModel();

    std::unique_ptr<std::string> path;
    std::unique_ptr<field::CNodeAry> nodes;
    std::unique_ptr<field::CElemAryRegistry> registry;
    std::unique_ptr<ViewSettings> view;
    const field::CElemAry* elemAry = nullptr;  // the one the view names, owned by registry
};

// Called, when given, just before a load ends because the element array or
// a node variable that the view block names does not exist, with the model
// as far as it was read: the ends that give no line of their own (and the
// missing element array's, which does) can then be explained elsewhere.
using ViewChoiceReport = std::function<void(const LoadedModel& model)>;

// Makes the path, node array, registry and view settings in that order,
// reads the model file into them, picks the element array the view block
// names and checks it and the view's variables against the node block.
// Every refusal ends the run as a fatal model error with its own message.
std::unique_ptr<LoadedModel> LoadModel(const std::string& path, ViewChoiceReport report = nullptr);
// The same from a model file already opened (for a program that looked at
// the opening's outcome first): its one descriptor is the only one read.
std::unique_ptr<LoadedModel> LoadModel(const field::CModelFile& file,
                                       ViewChoiceReport report = nullptr);
