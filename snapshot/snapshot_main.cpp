// quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT] [camera options]
// [colour options]: draws the viewer's picture of a model without a display
// and writes it as a PNG file (to standard output for OUT "-").
#include <GL/gl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/messages.h"
#include "base/write_beside.h"
#include "offscreen/offscreen_context.h"
#include "picture/png_writer.h"
#include "scene/render.h"
#include "snapshot/snapshot_args.h"
#include "startup/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv)
{
    SnapshotOptions options;
    cli::CCommandLine commandLine = SnapshotCommandLine(options);
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);

    // a write beyond the file-size limit fails and is reported, instead of
    // ending the program
    std::signal(SIGXFSZ, SIG_IGN);
    // "-": the picture goes to standard output, so the program's own lines
    // go to standard error
    if (options.outPath == field::kStandardOutputName)
        field::SetMessageSink(field::ToStandardError);
    // an output that must not be replaced is refused before the model is read
    field::WriteFailure refusal;
    if (!field::CheckOutputFile(options.outPath, options.modelPath, refusal)) {
        field::WriteError("Cannot write the picture " + options.outPath + ": " + refusal.text);
        return EXIT_FAILURE;
    }

    const Clock::time_point start = Clock::now();
    Started started;
    if (!StartUp("quenmark-snapshot",
                 {options.modelPath, options.camera, options.colour, options.info}, started)) {
        return cli::kUsageStatus;
    }
    const Clock::time_point loaded = started.loaded;
    const Clock::time_point assembled = Clock::now();

    int status = EXIT_SUCCESS;
    std::string error;
    Clock::time_point contextMade = assembled;
    Clock::time_point rendered = assembled;
    Clock::time_point written = assembled;
    std::unique_ptr<COffscreenContext> context =
        COffscreenContext::Create(options.width, options.height, error);
    if (context == nullptr) {
        field::WriteError("Cannot create an offscreen OpenGL context: " + error);
        status = EXIT_FAILURE;
    } else {
        contextMade = Clock::now();
        // one frame as the window gets its first: the reshape, then the
        // display callback up to the swap, read back from the buffer drawn
        Reshape(started.scene, started.frame, options.width, options.height);
        DrawScene(started.scene, started.frame);
        const std::vector<unsigned char> rgb = context->ReadRgb();
        rendered = Clock::now();
        context.reset();
        if (!WritePngRgb(options.outPath, options.width, options.height, rgb, error)) {
            field::WriteError("Cannot write the picture " + options.outPath + ": " + error);
            status = EXIT_FAILURE;
        }
        written = Clock::now();
    }
    if (options.timings) {
        std::fprintf(
            stderr,
            "timings: load %.1f ms, scene %.1f ms, context %.1f ms, render %.1f ms, write %.1f ms, "
            "total %.1f ms\n",
            Milliseconds(start, loaded), Milliseconds(loaded, assembled),
            Milliseconds(assembled, contextMade), Milliseconds(contextMade, rendered),
            Milliseconds(rendered, written), Milliseconds(start, written));
    }

    // teardown as the viewer's: the view record, the registry, the nodes
    started.model.reset();
    return status;
}
