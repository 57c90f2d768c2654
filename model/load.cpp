#include "model/load.h"

#include "base/messages.h"

LoadedModel::~LoadedModel()
{
    // These resets hold the teardown order even if the members are declared in another one.
    view.reset();
    registry.reset();
    nodes.reset();
    path.reset();
}

namespace {

// The model's objects made in the viewer's order, then the file read:
// opened by the path made for it (as the viewer's readers open it), or the
// file given.
std::unique_ptr<LoadedModel> Load(const std::string& path, const field::CModelFile* given,
                                  const ViewChoiceReport& report)
{
    auto model = std::make_unique<LoadedModel>();
    model->path = std::make_unique<std::string>(path);
    model->nodes = std::make_unique<field::CNodeAry>();
    model->registry = std::make_unique<field::CElemAryRegistry>();
    model->view = std::make_unique<ViewSettings>();

    ModelFileParts whole;
    if (given != nullptr) {
        ReadModelFile(*given, *model->nodes, *model->registry, *model->view, whole);
    } else {
        ReadModelFile(*model->path, *model->nodes, *model->registry, *model->view, whole);
    }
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

}  // namespace

std::unique_ptr<LoadedModel> LoadModel(const std::string& path, ViewChoiceReport report)
{
    return Load(path, nullptr, report);
}

std::unique_ptr<LoadedModel> LoadModel(const field::CModelFile& file, ViewChoiceReport report)
{
    return Load(file.Path(), &file, report);
}
