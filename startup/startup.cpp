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

    const LoadedModel& loaded = *model;
    Colouring colouring;
    const bool coloured = !request.colour.variable.empty();
    if (coloured && !PrepareColouringTelling(program, request.colour, *loaded.nodes,
                                             *loaded.elemAry, colouring)) {
        // teardown as the viewer's: the view record, the registry, the nodes
        model.reset();
        return false;
    }

    // the fit is made in the camera's frame
    Frame frame;
    frame.view.camera = MakeCamera(request.camera);
    Scene scene = AssembleScene(
        {loaded.nodes.get(), {loaded.elemAry}, loaded.view->posVarId, loaded.view->dispVarId},
        frame.view);
    if (coloured) ApplyColouring(scene, colouring);
    if (request.info) std::fputs(SceneInfo(scene).c_str(), stderr);
    started.model = std::move(model);
    started.scene = std::move(scene);
    started.frame = std::move(frame);
    return true;
}
