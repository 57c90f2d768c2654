#include "startup/startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "cli/file_error.h"
#include "scene/model_info.h"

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

// The source of the scene of a model: the view block's element array.
SceneSource SourceOf(const LoadedModel& model)
{
    return {model.nodes.get(), {model.elemAry}, model.view->posVarId, model.view->dispVarId};
}

// The colouring colour asks for, checked and made; its line or the reason
// on standard error. An input's element variables may be named.
bool PrepareAsAsked(const char* program, const ColourRequest& colour, const LoadedModel& model,
                    const COpenedInput* input, Colouring& colouring)
{
    std::vector<ElementVariable> elements;
    if (input != nullptr) elements = input->ElementVariables();
    return PrepareColouringTelling(program, colour, *model.nodes, *model.elemAry, colouring,
                                   &elements);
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
    if (!AssembleStarted(program, request, *model, started.scene, started.frame, input.get())) {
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
                     Scene& scene, Frame& frame, const COpenedInput* input)
{
    Colouring colouring;
    const bool coloured = !request.colour.variable.empty();
    if (coloured && !PrepareAsAsked(program, request.colour, model, input, colouring))
        return false;

    // the fit is made in the camera's frame
    Frame fitted;
    fitted.view.camera = MakeCamera(request.camera);
    if (input != nullptr) fitted.stepLabel = input->StepLabel();
    Scene assembled = AssembleScene(SourceOf(model), fitted.view,
                                    input != nullptr ? input->FitBox() : nullptr);
    if (coloured) ApplyColouring(assembled, colouring);
    if (request.info) std::fputs(SceneInfo(assembled).c_str(), stderr);
    scene = std::move(assembled);
    frame = std::move(fitted);
    return true;
}

void ShowStep(Started& started, std::int32_t step)
{
    started.input->ShowStep(step);
    const CViewState kept = started.frame.view;
    // the old layers go before the new ones are made
    started.scene = Scene{};
    started.scene =
        AssembleScene(SourceOf(*started.model), started.frame.view, started.input->FitBox());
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
    if (!PrepareAsAsked(program, colour, *started.model, started.input.get(), colouring))
        return false;
    ApplyColouring(started.scene, colouring);
    return true;
}
