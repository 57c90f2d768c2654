/*
 * Builds the scene in a fixed order, colouring check, camera, assembly, colours, report, because
 * each step uses what an earlier one left.
 */
#include "scene/requested_scene.h"

#include <cstdio>

#include "scene/model_info.h"
#include "scene/scene.h"
#include "scene/view_state.h"

bool AssembleRequestedScene(const char* program, const CameraRequest& camera,
                            const ColourRequest& colour, bool info, const LoadedModel& model)
{
    Colouring colouring;
    const bool coloured = !colour.variable.empty();
    if (coloured &&
        !PrepareColouringTelling(program, colour, *model.nodes, *model.elemAry, colouring))
        return false;

    // the fit is made in the camera's frame
    viewState.camera = MakeCamera(camera);
    AssembleScene(model.view->posVarId, model.view->dispVarId, *model.nodes, *model.elemAry);
    // Only now does drawerList hold the new face drawer that takes the colours.
    if (coloured) ApplyColouring(colouring);
    if (info) std::fputs(SceneInfo().c_str(), stderr);
    return true;
}
