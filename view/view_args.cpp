#include "view/view_args.h"

#include <vector>

#include "cli/step_option.h"
#include "startup/camera_options.h"
#include "startup/colour_options.h"
#include "startup/cut_options.h"
#include "startup/scene_options.h"

const char* ViewBindingsText()
{
    return "Mouse and keys:\n"
           "  left drag            turn the model about the scene centre (across the\n"
           "                       whole window: half a turn)\n"
           "  middle or shift+left drag\n"
           "                       move the picture\n"
           "  right drag, wheel    zoom about the window centre (drag up or wheel up:\n"
           "                       enlarge)\n"
           "  r                    back to the starting view\n"
           "  x y z i              the views +x, +y, +z and iso\n"
           "  X Y Z                the views -x, -y and -z\n"
           "  e                    the displaced edges' next mode: mesh, surface,\n"
           "                       feature, none (hidden), mesh again\n"
           "  u                    the same for the edges at rest\n"
           "  f                    show or hide the surface\n"
           "  l                    light the surface by a light at the eye, or not\n"
           "  w W                  double or halve the displacement's scale (r fits\n"
           "                       the view to it); the scale on standard error\n"
           "  c                    colour by the next node variable (after the last:\n"
           "                       grey again); its range on standard error\n"
           "  k                    clip: take away the elements on the near side of a\n"
           "                       plane through the centre, normal to the axis nearest\n"
           "                       to the view; again: no clip\n"
           "  K                    slice: the section by that plane, under the surface\n"
           "                       made half-transparent; again: no slice\n"
           "  PageUp, PageDown     move the plane along its normal by a fiftieth of the\n"
           "                       model's size (the plane on standard error)\n"
           "  p                    probe the point under the cursor: its element, the\n"
           "                       nearest node and every node variable there on\n"
           "                       standard error, a cross and its value in the picture\n"
           "  . ,                  the next and the previous time step of a result\n"
           "  s                    write the picture to quenmark-view-NNNN.png\n"
           "  h                    print these bindings and the displacement's scale\n"
           "                       to standard error\n"
           "  q, Escape            close the window and end\n";
}

cli::CCommandLine ViewCommandLine(ViewOptions& options)
{
    cli::CCommandLine commandLine(
        "quenmark-view",
        "usage: quenmark-view MODEL [--view VIEW] [--azimuth DEG] [--elevation DEG]\n"
        "           [--zoom F] [--size WIDTHxHEIGHT] [--step N|last] [--info] [--timings]\n"
        "           " +
            std::string(kColourUsage) + "\n           " + std::string(kSceneUsage) +
            "\n           " + std::string(kCutUsage) + "\n",
        "Shows MODEL as quenmark does, in a window that the mouse and keys turn,\n"
        "move and zoom. It loads the model exactly as quenmark does (the same lines\n"
        "on standard output, the same errors and exit statuses); the camera options\n"
        "choose the starting view, the colour options the starting colouring and\n"
        "the scene options the arrays drawn and the starting edges, light and\n"
        "scale, as in quenmark-snapshot. MODEL may also be a mesh or result of a\n"
        "format quenmark-import takes, opened directly.\n");
    AddCameraOptions(commandLine, options.camera);
    AddColourOptions(commandLine, options.colour);
    AddCutOptions(commandLine, options.cut);
    AddCutOptions(commandLine, options.cut);
    AddSceneOptions(commandLine, options.scene);
    cli::AddSizeOption(commandLine, kMaxWindowSide, "window size in pixels (default 400x400)",
                       options.width, options.height);
    commandLine.AddFlag("info", 0,
                        "report the model (nodes, variables, element arrays, the\n"
                        "view block's choice) and the scene (arrays drawn, their\n"
                        "outer faces and edges, the edge modes, light, warp, box,\n"
                        "colour bar labels) on standard error",
                        [&options] { options.info = true; });
    commandLine.AddFlag("timings", 0, "print the drawing time of every frame to standard error",
                        [&options] { options.timings = true; });
    commandLine.AddValue("step", 0, "N|last",
                         "start at time step N of a result (from 0), or its\n"
                         "last (default 0)",
                         [&options](const std::string& value, std::string& error) {
                             return cli::ParseStep("step", value, options.step, error);
                         });
    commandLine.SetArguments(
        [&options](const std::vector<std::string>& arguments, std::string& error) {
            if (arguments.size() != 1) {
                error = arguments.empty() ? "MODEL is needed" : "too many arguments";
                return false;
            }
            if (arguments[0].empty()) {
                error = "empty file name";
                return false;
            }
            error = ColourOptionsProblem(options.colour);
            if (error.empty()) error = CutOptionsProblem(options.cut);
            if (error.empty()) error = CutOptionsProblem(options.cut);
            if (!error.empty()) return false;
            options.modelPath = arguments[0];
            return true;
        });
    commandLine.SetEpilogue(ViewBindingsText());
    return commandLine;
}
