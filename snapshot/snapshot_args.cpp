#include "snapshot/snapshot_args.h"

#include <cstdio>
#include <vector>

#include "cli/step_option.h"
#include "startup/camera_options.h"
#include "startup/colour_options.h"
#include "startup/cut_options.h"
#include "startup/scene_options.h"

cli::CCommandLine SnapshotCommandLine(SnapshotOptions& options)
{
    cli::CCommandLine commandLine(
        "quenmark-snapshot",
        "usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n"
        "           " +
            std::string(kCameraUsage) + " [--info]\n           " + std::string(kColourUsage) +
            " [--timings]\n           [--step N|last] [--steps A:B]\n           " +
            std::string(kSceneUsage) + "\n           " + std::string(kCutUsage) + "\n",
        "Draws the picture that quenmark shows for MODEL, without a display,\n"
        "and writes it to OUT.png as an 8-bit RGB PNG. MODEL may also be a mesh\n"
        "or result of a format quenmark-import takes, opened directly. The camera options turn\n"
        "and enlarge the view; --color-by colours the surface by a node\n"
        "variable, with a colour bar beside the model; the scene options choose\n"
        "the element arrays drawn, their edges, a light and the deformation's\n"
        "scale; --clip, --slice and --probe show the inside. Without them it\n"
        "is quenmark's own picture for a model of one element array (--arrays\n"
        "view: for any model).\n");
    cli::AddSizeOption(commandLine, kMaxSnapshotSide, "picture size in pixels (default 400x400)",
                       options.width, options.height);
    AddCameraOptions(commandLine, options.camera);
    commandLine.AddFlag("info", 0,
                        "report the model (nodes, variables, element arrays,\n"
                        "the view block's choice) and the scene (arrays drawn,\n"
                        "their outer faces and edges, the edge modes, light,\n"
                        "warp, box, colour bar labels) on standard error",
                        [&options] { options.info = true; });
    AddColourOptions(commandLine, options.colour);
    AddCutOptions(commandLine, options.cut);
    commandLine.AddValue("step", 0, "N|last",
                         "show time step N of a result (from 0), or its last\n"
                         "(default 0)",
                         [&options](const std::string& value, std::string& error) {
                             options.hasStep = true;
                             return cli::ParseStep("step", value, options.step, error);
                         });
    commandLine.AddValue("steps", 0, "A:B",
                         "one picture for each of the steps A to B; OUT.png\n"
                         "holds %d or %04d for the step (OUT%04d.png)",
                         [&options](const std::string& value, std::string& error) {
                             options.hasSteps = true;
                             return cli::ParseStepRange("steps", value, options.firstStep,
                                                        options.lastStep, error);
                         });
    AddSceneOptions(commandLine, options.scene);
    commandLine.AddFlag("timings", 0,
                        "print the time of loading, scene, rendering and\n"
                        "writing to standard error",
                        [&options] { options.timings = true; });
    commandLine.SetArguments([&options](const std::vector<std::string>& arguments,
                                        std::string& error) {
        for (const std::string& argument : arguments) {
            if (argument.empty()) {
                error = "empty file name";
                return false;
            }
        }
        if (arguments.size() != 2) {
            error = arguments.size() < 2 ? "MODEL and OUT.png are needed" : "too many arguments";
            return false;
        }
        error = ColourOptionsProblem(options.colour);
        if (error.empty()) error = CutOptionsProblem(options.cut);
        if (!error.empty()) return false;
        if (options.hasStep && options.hasSteps) {
            error = "--step and --steps do not go together";
            return false;
        }
        if (options.hasSteps && StepPictureName(arguments[1], 0).empty()) {
            error =
                "--steps needs a picture name with one %d or %0Nd for the step, such as "
                "OUT%04d.png, not '" +
                arguments[1] + "'";
            return false;
        }
        options.modelPath = arguments[0];
        options.outPath = arguments[1];
        return true;
    });
    return commandLine;
}

std::string StepPictureName(const std::string& pattern, std::int32_t step)
{
    std::string name;
    bool converted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        if (zeros) ++j;
        int width = 0;
        if (j < pattern.size() && pattern[j] >= '1' && pattern[j] <= '9')
            width = pattern[j++] - '0';
        if (converted || j >= pattern.size() || pattern[j] != 'd') return {};
        char number[32];
        std::snprintf(number, sizeof number, zeros ? "%0*d" : "%*d", width, static_cast<int>(step));
        name += number;
        converted = true;
        i = j;
    }
    return converted ? name : std::string();
}

StartRequest SnapshotStartRequest(const SnapshotOptions& options)
{
    // a mesh opened directly: the first of the steps asked for
    return StartRequest{options.modelPath,
                        options.camera,
                        options.colour,
                        options.info,
                        options.hasSteps ? options.firstStep : options.step,
                        options.scene,
                        options.width,
                        options.height,
                        options.cut};
}
