#include "tests/fuzz/model_pipeline.h"

#include <memory>

#include "model/load.h"
#include "model/messages.h"
#include "model/model_file.h"
#include "quiet_stdout.h"
#include "scene/scene.h"
#include "scene/view_state.h"
#include "tests/fuzz/scene_oracle.h"

namespace quenmark_fuzz {

namespace {

// Whether the run ended silently as the viewer must when the view block
// names a node variable that does not exist: loading, the pick and the node
// check pass, and a variable is missing.
bool ViewNamesMissingVariable(const std::string& path)
{
    // Nothing of this second reading may add to what the run itself wrote.
    const testsupport::CQuietStdout quiet;
    try {
        field::CNodeAry nodes;
        field::CElemAryRegistry registry;
        ViewSettings view;
        ReadModelFile(path, nodes, registry, view);
        const field::CElemAry* elemAry = PickElemAry(registry, view);
        if (elemAry == nullptr) return false;
        CheckElemAryNodes(nodes, *elemAry);
        return nodes.FindVar(static_cast<std::uint32_t>(view.posVarId)) == nullptr ||
               nodes.FindVar(static_cast<std::uint32_t>(view.dispVarId)) == nullptr;
    } catch (const field::FatalModelExit&) {
        return false;
    }
}

}  // namespace

PipelineOutcome RunModelPipeline(const std::string& path)
{
    PipelineOutcome outcome;
    try {
        // The entry point's steps up to the window.
        std::unique_ptr<LoadedModel> model = LoadModel(path);
        AssembleScene(model->view->posVarId, model->view->dispVarId, *model->nodes,
                      *model->elemAry);
        outcome.result = PipelineResult::kLoaded;
        if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry)) {
            if (!SceneMatchesReference(*model->nodes, *uns, *model->view, outcome.mismatch)) {
                outcome.result = PipelineResult::kWrongScene;
            }
        }
    } catch (const field::FatalModelExit&) {
        // Only a silent end needs the second look.
        outcome.result = PipelineResult::kFatal;
        drawerList.clear();
        if (ViewNamesMissingVariable(path)) outcome.result = PipelineResult::kFatalSilent;
    }
    // The drawers would stay for the window; here they go with the model.
    drawerList.clear();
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

}  // namespace quenmark_fuzz
