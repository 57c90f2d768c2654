#include "model_pipeline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/messages.h"
#include "model/load.h"
#include "model/model_file.h"
#include "scene/cut.h"
#include "scene/probe.h"
#include "scene/scene.h"
#include "scene/view_state.h"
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
    // clipped and sliced through the middle, lit, and the lighter picture
    // of a moving plane
    const std::array<double, 3> centre = ModelCentre(view);
    Plane plane;
    if (!MakePlane({1.0, 1.0, 0.0}, centre[0] + centre[1], plane)) return;
    const Shown lit{true, EdgeMode::Feature, EdgeMode::Surface, true};
    ApplyCut(scene, {Clip{plane, KeptSide::Negative}, plane, false}, lit);
    ApplyCut(scene, {Clip{plane.Moved(1.0), KeptSide::Positive}, std::nullopt, false}, lit,
             SceneDetail::Light);
    ProbeNearest(scene, lit, centre);
}

// What a clip and a slice through the fitted centre and a probe there
// must give on any model the viewer draws: kept elements ascending within
// the array, polygons of three corners or more on edges of the model's
// nodes, a probe on one of its element's nodes with weights that add up to
// 1. Empty, or the first thing that is not so.
std::string CutProblem(Scene& scene, const CViewState& view)
{
    const std::array<double, 3> centre = ModelCentre(view);
    Plane across;
    Plane along;
    if (!MakePlane({1.0, 0.0, 0.0}, centre[0], across) ||
        !MakePlane({0.0, 1.0, 1.0}, centre[1] + centre[2], along)) {
        return "";
    }
    const auto nodeNum = static_cast<std::uint32_t>(scene.source.nodes->GetNodeNum());
    for (const KeptSide keep : {KeptSide::Positive, KeptSide::Negative}) {
        ApplyCut(scene, CutRequest{Clip{across, keep}, along, false});
        if (!scene.IsCut() || scene.cuts->clippers.size() != scene.arrays.size() ||
            scene.cuts->sections.size() != scene.arrays.size()) {
            return "cut layers for every array";
        }
        const CutLayers& cuts = *scene.cuts;
        for (std::size_t k = 0; k < scene.arrays.size(); ++k) {
            const std::uint32_t elemNum = scene.arrays[k].elems->GetElemNum();
            const std::vector<std::uint32_t>& kept = cuts.clippers[k]->Kept();
            if (!std::is_sorted(kept.begin(), kept.end()) ||
                std::adjacent_find(kept.begin(), kept.end()) != kept.end() ||
                (!kept.empty() && kept.back() >= elemNum)) {
                return "the kept elements ascend within the array";
            }
            const Section& section = cuts.sections[k];
            if (section.start.size() != section.PolygonNum() + 1 ||
                section.start.back() != section.points.size()) {
                return "the section's polygons hold its points";
            }
            for (std::uint32_t p = 0; p < section.PolygonNum(); ++p) {
                if (section.start[p + 1] < section.start[p] + 3) return "three corners or more";
                if (section.elements[p] >= cuts.kept[k]->GetElemNum()) return "a kept element";
            }
            for (const EdgePoint& e : section.points) {
                if (e.first >= nodeNum || e.second >= nodeNum || !(e.t >= 0.0 && e.t < 1.0)) {
                    return "corners on the model's edges";
                }
            }
        }
    }
    const std::optional<ProbeHit> hit = ProbeNearest(scene, Shown{}, centre);
    if (hit) {
        double sum = 0.0;
        for (const double w : hit->weights) sum += w;
        if (std::isfinite(sum) && std::fabs(sum - 1.0) > 1e-6) return "probe weights add up to 1";
        if (std::find(hit->nodes.begin(), hit->nodes.end(), hit->nearestNode) == hit->nodes.end())
            return "the probe's nearest node is its element's";
    }
    return "";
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
        Scene scene = AssembleScene(
            {model->nodes.get(), {model->elemAry}, model->view->posVarId, model->view->dispVarId},
            view);
        outcome.result = PipelineResult::kLoaded;
        if (const auto* uns = dynamic_cast<const field::CElemAry_UNS*>(model->elemAry)) {
            if (!SceneMatchesReference(*model->nodes, *uns, *model->view, scene,
                                       outcome.mismatch)) {
                outcome.result = PipelineResult::kWrongScene;
            }
        }
        // the inside of what is drawn: a clip, a slice and a probe
        if (outcome.result == PipelineResult::kLoaded) {
            const std::string problem = CutProblem(scene, view);
            if (!problem.empty()) {
                outcome.result = PipelineResult::kWrongScene;
                outcome.mismatch = "cut: " + problem;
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
