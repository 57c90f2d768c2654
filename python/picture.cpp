#include "python/picture.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/step_option.h"
#include "offscreen/offscreen_context.h"
#include "python/library_call.h"
#include "python/model_arrays.h"
#include "scene/colouring.h"
#include "scene/model_info.h"
#include "scene/render.h"
#include "snapshot/snapshot_args.h"
#include "startup/startup.h"

namespace py = pybind11;

namespace pyquenmark {

namespace {

constexpr const char* kProgram = "quenmark.snapshot";

// The command line is read by getopt_long, and the offscreen contexts share
// one EGL display that they count without a lock: one picture at a time.
std::mutex g_onePicture;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool drawn = false;     // false: a fatal model error ended it
    std::string errorLine;  // then its line, if any
};

// The options of quenmark-snapshot from arguments, as its command line
// reads them after MODEL and OUT.png. A refusal throws std::invalid_argument.
SnapshotOptions ReadOptions(const std::vector<std::string>& arguments)
{
    SnapshotOptions options;
    cli::CCommandLine commandLine = SnapshotCommandLine(options);
    std::vector<const char*> argv = {kProgram, "MODEL", "OUT.png"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    switch (commandLine.Parse(static_cast<int>(argv.size()), argv.data())) {
    case cli::ParseOutcome::Run: return options;
    case cli::ParseOutcome::Error: throw std::invalid_argument(commandLine.Error());
    case cli::ParseOutcome::Help:
    case cli::ParseOutcome::Version: break;
    }
    throw std::invalid_argument("help and version are not pictures");
}

// Draws the picture quenmark-snapshot draws of the model for the options:
// its start-up from the loaded model on, one frame offscreen.
Picture Draw(const LoadedModel& model, const std::vector<std::string>& arguments)
{
    const std::lock_guard<std::mutex> lock(g_onePicture);
    const SnapshotOptions options = ReadOptions(arguments);
    // a model holds one step, as a model file does
    if (options.hasStep && options.step != 0 && options.step != cli::kLastStep)
        throw std::invalid_argument("--step " + std::to_string(options.step) +
                                    ": a model holds step 0 alone");
    const StartRequest request = SnapshotStartRequest(options);
    Picture picture{options.width, options.height, {}, false, {}};
    // a colouring that cannot be had is refused with its reason
    if (!options.colour.variable.empty()) {
        Colouring colouring;
        std::string error;
        if (!PrepareColouring(options.colour, *model.nodes, *model.elemAry, colouring, error))
            throw std::invalid_argument(error);
    }
    if (options.info) std::fputs(ModelInfo(model).c_str(), stderr);
    const field::CThreadCapture capture;
    picture.drawn = RunCaptured([&] {
        Scene scene;
        Frame frame;
        if (!AssembleStarted(kProgram, request, model, scene, frame))
            throw std::invalid_argument("the arrays or the colouring asked for cannot be had");
        std::string error;
        std::unique_ptr<COffscreenContext> context =
            COffscreenContext::Create(options.width, options.height, error);
        if (context == nullptr)
            throw std::runtime_error("cannot create an offscreen OpenGL context: " + error);
        Reshape(scene, frame, options.width, options.height);
        DrawScene(scene, frame);
        picture.rgb = context->ReadRgb();
    });
    if (!picture.drawn) picture.errorLine = LastErrorLine(capture.TextUpToFatal());
    return picture;
}

// The picture as an H x W x 3 array of uint8, or "error" when a fatal model
// error ended it.
py::object Snapshot(const ModelHandle& handle, const std::vector<std::string>& arguments)
{
    const SharedModel model = handle.model;
    Picture picture;
    {
        py::gil_scoped_release release;
        picture = Draw(*model, arguments);
    }
    if (!picture.drawn) {
        py::dict failure;
        failure["error"] = py::bytes(picture.errorLine);
        return failure;
    }
    py::array_t<std::uint8_t> pixels({picture.height, picture.width, 3});
    std::memcpy(pixels.mutable_data(), picture.rgb.data(), picture.rgb.size());
    return pixels;
}

}  // namespace

void AddPictures(py::module_& module)
{
    module.def("snapshot", &Snapshot, py::arg("model"), py::arg("arguments"));
}

}  // namespace pyquenmark
