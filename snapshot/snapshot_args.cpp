#include "snapshot/snapshot_args.h"

#include <vector>

#include "startup/camera_options.h"
#include "startup/colour_options.h"

cli::CCommandLine SnapshotCommandLine(SnapshotOptions& options)
{
    cli::CCommandLine commandLine(
        "quenmark-snapshot",
        "usage: quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT]\n"
        "           " +
            std::string(kCameraUsage) + " [--info]\n           " + std::string(kColourUsage) +
            " [--timings]\n",
        "Draws the picture that quenmark shows for MODEL, without a display,\n"
        "and writes it to OUT.png as an 8-bit RGB PNG. The camera options turn\n"
        "and enlarge the view; --color-by colours the surface by a node\n"
        "variable, with a colour bar beside the model. Without them it is\n"
        "quenmark's own picture.\n");
    cli::AddSizeOption(commandLine, kMaxSnapshotSide, "picture size in pixels (default 400x400)",
                       options.width, options.height);
    AddCameraOptions(commandLine, options.camera);
    commandLine.AddFlag("info", 0,
                        "report the model (nodes, variables, element arrays,\n"
                        "the view block's choice) and the scene (outer faces,\n"
                        "edges, box) on standard error",
                        [&options] { options.info = true; });
    AddColourOptions(commandLine, options.colour);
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
        if (!error.empty()) return false;
        options.modelPath = arguments[0];
        options.outPath = arguments[1];
        return true;
    });
    return commandLine;
}
