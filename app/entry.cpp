#include "app/entry.h"

#include <memory>

#include "app/viewer.h"
#include "app/window.h"
#include "model/load.h"

int QuenmarkMain(int argc, char** argv)
{
    if (argc != 2) return 0;
    std::unique_ptr<LoadedModel> model = LoadModel(argv[1]);
    AssembleScene(model->view->posVarId, model->view->dispVarId, *model->nodes, *model->elemAry);
    OpenWindow(&argc, argv);

    // teardown: the view record, the registry with its arrays, the nodes, the path
    model.reset();
    return 0;
}
