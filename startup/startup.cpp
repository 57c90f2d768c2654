#include "startup/startup.h"

#include <cstdio>

#include "cli/file_error.h"
#include "scene/model_info.h"

std::unique_ptr<LoadedModel> LoadModelTelling(const char* program, const std::string& path,
                                              bool info)
{
    cli::CheckReadable(program, path);
    std::unique_ptr<LoadedModel> model = LoadModel(path, [program](const LoadedModel& loaded) {
        const std::string problem = ViewChoiceProblem(loaded);
        if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    });
    if (info) std::fputs(ModelInfo(*model).c_str(), stderr);
    return model;
}

bool StartUp(const char* program, const StartRequest& request, Started& started)
{
    // loading as the viewer does it: same objects, same order, same messages
    std::unique_ptr<LoadedModel> model = LoadModelTelling(program, request.modelPath, request.info);
    started.loaded = std::chrono::steady_clock::now();
    if (!AssembleStarted(program, request, *model, started.scene, started.frame)) {
        // teardown as the viewer's: the view record, the registry, the nodes
        model.reset();
        return false;
    }
    started.model = std::move(model);
    return true;
}

bool AssembleStarted(const char* program, const StartRequest& request, const LoadedModel& model,
                     Scene& scene, Frame& frame)
{
    Colouring colouring;
    const bool coloured = !request.colour.variable.empty();
    if (coloured &&
        !PrepareColouringTelling(program, request.colour, *model.nodes, *model.elemAry, colouring))
        return false;

    // the fit is made in the camera's frame
    Frame fitted;
    fitted.view.camera = MakeCamera(request.camera);
    Scene assembled = AssembleScene(
        {model.nodes.get(), {model.elemAry}, model.view->posVarId, model.view->dispVarId},
        fitted.view);
    if (coloured) ApplyColouring(assembled, colouring);
    if (request.info) std::fputs(SceneInfo(assembled).c_str(), stderr);
    scene = std::move(assembled);
    frame = std::move(fitted);
    return true;
}
