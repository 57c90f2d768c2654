// quenmark-view MODEL [camera options] [colour options] [--size
// WIDTHxHEIGHT]: the viewer's picture in a window that the mouse and the
// keys turn, move, zoom and colour.
#include <cstdio>
#include <memory>

#include "model/load.h"
#include "scene/requested_scene.h"
#include "scene/model_info.h"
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
    if (!AssembleRequestedScene("quenmark-view", options.camera, options.colour, options.info,
                                *model)) {
        model.reset();
        return cli::kUsageStatus;
    }
    RunViewWindow(options, *model);

    // teardown as the viewer's: the view record, the registry, the nodes
    model.reset();
    return 0;
}
