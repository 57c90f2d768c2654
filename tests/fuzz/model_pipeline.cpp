#include "model_pipeline.h"

#include <memory>

#include "base/messages.h"
#include "model/load.h"
#include "model/model_file.h"
#include "scene/scene.h"
#include "scene_oracle.h"

namespace testsupport {

namespace {

// Whether the load that is ending ends silently, as the viewer must when the
// view block names a node variable that does not exist: the pick and the
// node check passed, and a variable is missing.
bool g_silentEnd = false;

void NoteSilentEnd(const LoadedModel& model)
{
    const field::CNodeAry& nodes = *model.nodes;
    const ViewSettings& view = *model.view;
    g_silentEnd = model.elemAry != nullptr &&
                  (nodes.FindVar(static_cast<std::uint32_t>(view.posVarId)) == nullptr ||
                   nodes.FindVar(static_cast<std::uint32_t>(view.dispVarId)) == nullptr);
}

// What quenmark-snapshot --arrays all --warp auto --light --edges feature
// --rest surface builds over the model, and the lighter picture of its
// other modes: every drawn array checked as the start-up checks it, then
// every layer of the whole result made once.
void AssembleWholeScene(const LoadedModel& model)
{
    SceneSource source{model.nodes.get(), {}, model.view->posVarId, model.view->dispVarId, 1.0};
    for (const std::int32_t id : model.registry->Ids()) {
        const field::CElemAry* array = model.registry->Item(id).get();
        const ElemType type = array->GetElemType();
        if (type != ElemType::TRI && type != ElemType::QUAD && type != ElemType::TET &&
            type != ElemType::HEX) {
            continue;
        }
        if (array != model.elemAry) CheckElemAryNodes(*model.nodes, *array);
        source.arrays.push_back(array);
    }
    if (source.arrays.empty()) return;
    source.warp = FindAutoWarp(source).factor;
    CViewState view;
    Scene scene = AssembleScene(source, view, {true, EdgeMode::Feature, EdgeMode::Surface, true});
    PrepareLayers(scene, {true, EdgeMode::Mesh, EdgeMode::Feature, false}, SceneDetail::Light);
    SetWarp(scene, 2.0 * scene.source.warp);
    PrepareLayers(scene, {true, EdgeMode::Surface, EdgeMode::Mesh, true});
}

}  // namespace

PipelineOutcome RunModelPipeline(const std::string& path)
{
    PipelineOutcome outcome;
    g_silentEnd = false;
    try {
        // The entry point's steps up to the window.
        std::unique_ptr<LoadedModel> model = LoadModel(path, &NoteSilentEnd);
        // the scene of the viewer's drawer list, which would stay for the
        // window; here it goes with the model
        CViewState view;
        const Scene scene = AssembleScene(
            {model->nodes.get(), {model->elemAry}, model->view->posVarId, model->view->dispVarId},
            view);
        outcome.result = PipelineResult::kLoaded;
        if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry)) {
            if (!SceneMatchesReference(*model->nodes, *uns, *model->view, scene,
                                       outcome.mismatch)) {
                outcome.result = PipelineResult::kWrongScene;
            }
        }
        AssembleWholeScene(*model);
    } catch (const field::FatalModelExit&) {
        outcome.result = g_silentEnd ? PipelineResult::kFatalSilent : PipelineResult::kFatal;
    }
    return outcome;
}

bool FatalOutputNamesLine(std::string_view output, std::string& why)
{
    constexpr std::string_view kError = "Error!-->";
    std::string_view last;
    for (std::size_t begin = 0; begin < output.size();) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        if (line.starts_with(kError)) last = line;
        begin = end + 1;
    }
    if (last.empty()) {
        why = "no \"Error!-->\" line";
        return false;
    }
    if (last.starts_with("Error!-->Not Implimented")) return true;
    if (last.find("(line ") != std::string_view::npos) return true;
    why = "the last error line names no file line: " + std::string(last.substr(0, 200));
    return false;
}

bool OutcomeIsSound(const PipelineOutcome& outcome, std::string_view output, std::string& why)
{
    switch (outcome.result) {
    case PipelineResult::kFatal: return FatalOutputNamesLine(output, why);
    case PipelineResult::kWrongScene: why = "scene differs: " + outcome.mismatch; return false;
    default: return true;
    }
}

}  // namespace testsupport
