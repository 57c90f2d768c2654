#include "startup/startup.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/messages.h"
#include "cli/file_error.h"
#include "model/model_file.h"
#include "scene/cut.h"
#include "scene/model_info.h"
#include "scene/probe.h"

void CapRendererThreads()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    constexpr rlim_t kPerThread = rlim_t{256} << 20;
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const rlim_t threads = std::clamp<rlim_t>(limit.rlim_cur / 2 / kPerThread, 1,
                                              static_cast<rlim_t>(cores));
    // Mesa's, and the parallel loops' own, where the caller chose neither
    for (const char* name : {"LP_NUM_THREADS", "QUENMARK_NUM_THREADS"})
        ::setenv(name, std::to_string(threads).c_str(), 0);
}

int TellOutOfMemory(const char* program, const std::string& path, const char* what)
{
    if (what == nullptr) {
        std::fprintf(stderr, "%s: not enough memory to draw '%s'\n", program,
                     field::PrintableName(path).c_str());
    } else {
        std::fprintf(stderr, "%s: cannot go on: %s\n", program, field::PrintableName(what).c_str());
    }
    std::fflush(stderr);
    return EXIT_FAILURE;
}

namespace {

// For a model file that did not open: "program: cannot open 'path':
// reason" on standard error, or "cannot read" for a folder, a FIFO or a
// device (none of which is opened in a way that could wait). The load goes
// on all the same, so that standard output and the exit status stay the
// viewer's.
void TellOpenProblem(const char* program, const field::CModelFile& file)
{
    if (file.IsOpen()) return;
    if (file.Error() != 0) {
        cli::ReportFileError(program, "cannot open", file.Path(), file.Error());
    } else if (S_ISDIR(file.Mode())) {
        cli::ReportFileError(program, "cannot read", file.Path(), EISDIR);
    } else {
        cli::ReportFileError(program, "cannot read", file.Path(), "not a regular file");
    }
}

}  // namespace

std::unique_ptr<LoadedModel> LoadModelTelling(const char* program, const std::string& path,
                                              bool info)
{
    // opened once: the check and every block read are of one file
    const field::CModelFile file(path);
    TellOpenProblem(program, file);
    std::unique_ptr<LoadedModel> model = LoadModel(file, [program](const LoadedModel& loaded) {
        const std::string problem = ViewChoiceProblem(loaded);
        if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    });
    if (info) std::fputs(ModelInfo(*model).c_str(), stderr);
    return model;
}

namespace {

// The colouring colour asks for over the arrays shown, checked and made; its
// line or the reason on standard error. An input's element variables may be
// named.
bool PrepareAsAsked(const char* program, const ColourRequest& colour, const LoadedModel& model,
                    const std::vector<const field::CElemAry*>& shown, const COpenedInput* input,
                    Colouring& colouring)
{
    std::vector<ElementVariable> elements;
    if (input != nullptr) elements = input->ElementVariables();
    return PrepareColouringTelling(program, colour, *model.nodes, shown, colouring, &elements);
}

}  // namespace

bool StartUp(const char* program, const StartRequest& request, Started& started)
{
    // loading as the viewer does it: same objects, same order, same messages;
    // a mesh through the importer's wall, straight into memory
    int status = 0;
    std::unique_ptr<LoadedModel> model;
    std::unique_ptr<COpenedInput> input =
        COpenedInput::Open(program, request.modelPath, request.info, request.step, model, status);
    if (input == nullptr) {
        started.failure = status;
        return false;
    }
    started.loaded = std::chrono::steady_clock::now();
    if (!AssembleStarted(program, request, *model, started.scene, started.frame, input.get(),
                         &started.choice)) {
        // teardown as the viewer's: the view record, the registry, the nodes
        model.reset();
        started.failure = cli::kUsageStatus;
        return false;
    }
    started.model = std::move(model);
    started.input = std::move(input);
    return true;
}

bool AssembleStarted(const char* program, const StartRequest& request, const LoadedModel& model,
                     Scene& scene, Frame& frame, const COpenedInput* input, SceneChoice* choice)
{
    SceneSource source{model.nodes.get(),     {},  model.view->posVarId,
                       model.view->dispVarId, 1.0, model.elemAry};
    SceneChoice chosen;
    chosen.arrays = ArraysChoiceName(request.scene.arrays);
    std::string problem;
    if (!ChooseArrays(model, request.scene.arrays, source.arrays, chosen.arrayIds, problem)) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return false;
    }
    // the load checked the view block's array; the others drawn are checked
    // alike, a node beyond the node block ending the run with its file line
    for (const field::CElemAry* array : source.arrays) {
        if (array != model.elemAry) CheckElemAryNodes(*model.nodes, *array);
    }
    Colouring colouring;
    const bool coloured = !request.colour.variable.empty();
    if (coloured &&
        !PrepareAsAsked(program, request.colour, model, source.arrays, input, colouring)) {
        return false;
    }
    if (request.scene.warpAuto) {
        const AutoWarp found = FindAutoWarp(source);
        source.warp = found.factor;
        chosen.warp = WarpText(found.factor, &found);
    } else {
        source.warp = request.scene.warp;
        chosen.warp = WarpText(source.warp, nullptr);
    }

    // the fit is made in the camera's frame
    Frame fitted;
    fitted.view.camera = MakeCamera(request.camera);
    if (input != nullptr) fitted.stepLabel = input->StepLabel();
    fitted.shown.displacedEdges = request.scene.edges;
    fitted.shown.restEdges = request.scene.rest;
    fitted.shown.lit = request.scene.light;
    Scene assembled = AssembleScene(source, fitted.view, fitted.shown,
                                    input != nullptr ? input->FitBox() : nullptr);
    if (coloured) ApplyColouring(assembled, colouring);
    const CutRequest cut = request.cut.Request();
    if (cut.Cuts()) ApplyCut(assembled, cut, fitted.shown);
    if (request.info) {
        std::fputs(
            SceneInfo(assembled, fitted.shown, chosen, request.width, request.height).c_str(),
            stderr);
        std::fputs(CutInfo(assembled, chosen.arrayIds).c_str(), stderr);
    }
    if (request.cut.probe) {
        std::fputs(ProbeAndMark(assembled, fitted, *request.cut.probe, chosen.arrayIds).c_str(),
                   stderr);
    }
    scene = std::move(assembled);
    frame = std::move(fitted);
    if (choice != nullptr) *choice = std::move(chosen);
    return true;
}

void ShowStep(Started& started, std::int32_t step)
{
    started.input->ShowStep(step);
    const CViewState kept = started.frame.view;
    const SceneSource source = started.scene.source;
    const CutRequest cut = started.scene.cut;
    // the old layers go before the new ones are made
    started.scene = Scene{};
    started.scene =
        AssembleScene(source, started.frame.view, started.frame.shown, started.input->FitBox());
    if (cut.Cuts()) ApplyCut(started.scene, cut, started.frame.shown);
    CViewState& view = started.frame.view;
    view.aspect = kept.aspect;
    view.halfHeight = kept.halfHeight;
    view.sizeX = kept.sizeX;
    view.sizeY = kept.sizeY;
    view.sizeZ = kept.sizeZ;
    view.center = kept.center;
    view.radius = kept.radius;
    started.frame.stepLabel = started.input->StepLabel();
}

bool ColourAsAsked(const char* program, const ColourRequest& colour, Started& started)
{
    if (colour.variable.empty()) return true;
    Colouring colouring;
    if (!PrepareAsAsked(program, colour, *started.model, started.scene.source.arrays,
                        started.input.get(), colouring))
        return false;
    ApplyColouring(started.scene, colouring);
    return true;
}

std::string WarpText(double factor, const AutoWarp* found)
{
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    std::string text = number(factor);
    if (found == nullptr) return text;
    if (!(found->largestDisplacement > 0.0)) return text + " (auto: nothing moves)";
    if (!(found->largestSide > 0.0) || factor == 1.0) {
        return text + " (auto: the drawn nodes' rest shape has no size to scale to)";
    }
    return text + " (auto: the largest displacement of the drawn nodes, " +
           number(found->largestDisplacement) + ", a tenth of the rest shape's largest side, " +
           number(found->largestSide) + ")";
}
