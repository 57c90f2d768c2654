#include "app/viewer.h"

#include "scene/scene.h"

CViewState viewState;
std::vector<std::unique_ptr<CDrawer>> drawerList;

void AssembleScene(std::int32_t posVarId, std::int32_t dispVarId, const field::CNodeAry& nodeAry,
                   const field::CElemAry& elemAry)
{
    drawerList.resize(3);
    Scene scene = AssembleScene({&nodeAry, {&elemAry}, posVarId, dispVarId}, viewState);
    ArrayLayers& layers = scene.arrays.front();
    drawerList[0] = std::move(scene.surface);
    drawerList[1] = std::move(layers.displaced[0]);
    drawerList[2] = std::move(layers.rest[0]);
}
