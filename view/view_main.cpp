// quenmark-view MODEL [camera options] [colour options] [--size
// WIDTHxHEIGHT]: the viewer's picture in a window that the mouse and the
// keys turn, move, zoom and colour.
#include <cstdio>
#include <memory>

#include "model/load.h"
#include "scene/colouring.h"
#include "scene/model_info.h"
#include "scene/scene.h"
#include "scene/view_state.h"
#include "view/view_args.h"
#include "view/view_window.h"

int main(int argc, char** argv)
{
    ViewOptions options;
    cli::CCommandLine commandLine = ViewCommandLine(options);
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);

    // loading as the viewer does it: same objects, same order, same messages
    std::unique_ptr<LoadedModel> model =
        LoadModelTelling("quenmark-view", options.modelPath, options.info);
    // the colouring is checked before the scene is built
    Colouring colouring;
    const bool coloured = !options.colour.variable.empty();
    if (coloured && !PrepareColouringTelling("quenmark-view", options.colour, *model->nodes,
                                             *model->elemAry, colouring)) {
        model.reset();
        return cli::kUsageStatus;
    }
    viewState.camera = MakeCamera(options.camera);
    AssembleScene(model->view->posVarId, model->view->dispVarId, *model->nodes, *model->elemAry);
    if (coloured) {
        ApplyColouring(colouring);
        colouring = Colouring();
    }
    if (options.info) std::fputs(SceneInfo().c_str(), stderr);
    RunViewWindow(options, *model);

    // teardown as the viewer's: the view record, the registry, the nodes
    model.reset();
    return 0;
}
