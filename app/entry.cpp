#include "app/entry.h"

#include <memory>
#include <string>

#include "app/model_file.h"
#include "app/scene.h"
#include "app/window.h"
#include "model/messages.h"

int QuenmarkMain(int argc, char** argv)
{
    if (argc != 2) return 0;
    auto path = std::make_unique<std::string>(argv[1]);

    auto nodes = std::make_unique<field::CNodeAry>();
    auto registry = std::make_unique<field::CElemAryRegistry>();
    auto view = std::make_unique<ViewSettings>();

    ReadModelFile(*path, *nodes, *registry, *view);

    const field::CElemAry* elemAry = PickElemAry(*registry, *view);
    if (elemAry == nullptr) field::FatalModelError("");
    CheckElemAryNodes(*nodes, *elemAry);

    CheckViewVariables(*nodes, *view);
    AssembleScene(view->posVarId, view->dispVarId, *nodes, *elemAry);
    OpenWindow(&argc, argv);

    // teardown: the view record, the registry with its arrays, the nodes
    view.reset();
    registry.reset();
    nodes.reset();
    path.reset();
    return 0;
}
