// quenmark-view MODEL [camera options] [colour options] [--size
// WIDTHxHEIGHT]: the viewer's picture in a window that the mouse and the
// keys turn, move, zoom and colour.
#include <exception>
#include <new>

#include "startup/startup.h"
#include "view/view_args.h"
#include "view/view_window.h"

int main(int argc, char** argv)
{
    ViewOptions options;
    cli::CCommandLine commandLine = ViewCommandLine(options);
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);
    CapRendererThreads();
    try {
        Started started;
        if (!StartUp("quenmark-view",
                     {options.modelPath, options.camera, options.colour, options.info, options.step,
                      options.scene, options.width, options.height, options.cut},
                     started)) {
            return started.failure;
        }
        RunViewWindow(options, started);

        // teardown as the viewer's: the view record, the registry, the nodes
        started.model.reset();
        return 0;
    } catch (const std::bad_alloc&) {
        return TellOutOfMemory("quenmark-view", options.modelPath, nullptr);
    } catch (const std::exception& e) {
        return TellOutOfMemory("quenmark-view", options.modelPath, e.what());
    }
}
