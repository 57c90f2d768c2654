#include "model/load.h"

#include "base/messages.h"

LoadedModel::~LoadedModel()
{
    view.reset();
    registry.reset();
    nodes.reset();
    path.reset();
}

std::unique_ptr<LoadedModel> LoadModel(const std::string& path, ViewChoiceReport report)
{
    auto model = std::make_unique<LoadedModel>();
    model->path = std::make_unique<std::string>(path);
    model->nodes = std::make_unique<field::CNodeAry>();
    model->registry = std::make_unique<field::CElemAryRegistry>();
    model->view = std::make_unique<ViewSettings>();

    ReadModelFile(*model->path, *model->nodes, *model->registry, *model->view);
    model->elemAry = PickElemAry(*model->registry, *model->view);
    if (model->elemAry == nullptr) {
        if (report != nullptr) report(*model);
        field::FatalModelError("");
    }
    CheckElemAryNodes(*model->nodes, *model->elemAry);
    if (report != nullptr && !ViewVariablesExist(*model->nodes, *model->view)) report(*model);
    CheckViewVariables(*model->nodes, *model->view);
    return model;
}
