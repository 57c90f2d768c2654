// quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT] [camera options]
// [colour options]: draws the viewer's picture of a model without a display
// and writes it as a PNG file (to standard output for OUT "-").
#include <GL/gl.h>
#include <unistd.h>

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
#include "scene/probe.h"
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
    if (field::OutputDescriptor(options.outPath) == STDOUT_FILENO)
        field::SetMessageSink(field::ToStandardError);
    // an output that must not be replaced is refused before the model is read
    field::WriteFailure refusal;
    if (!field::CheckOutputFile(options.outPath, options.modelPath, refusal)) {
        field::WriteError("Cannot write the picture " + options.outPath + ": " + refusal.text);
        return EXIT_FAILURE;
    }

    const Clock::time_point start = Clock::now();
    Started started;
    if (!StartUp("quenmark-snapshot", SnapshotStartRequest(options), started))
        return started.failure;
    const Clock::time_point loaded = started.loaded;
    const Clock::time_point assembled = Clock::now();

    // the steps drawn: the one asked for, or each of --steps
    const std::int32_t first = started.input->Step();
    const std::int32_t last = options.hasSteps ? options.lastStep : first;
    if (last >= started.input->StepNum()) {
        const std::string holds = started.input->StepNum() == 1
                                      ? std::string("step 0 alone")
                                      : "steps 0 to " + std::to_string(started.input->StepNum() - 1);
        std::fprintf(stderr, "quenmark-snapshot: --steps %d:%d: '%s' holds %s\n",
                     static_cast<int>(options.firstStep), static_cast<int>(last),
                     options.modelPath.c_str(), holds.c_str());
        started.model.reset();
        return EXIT_FAILURE;
    }
    for (std::int32_t k = first; options.hasSteps && k <= last; ++k) {
        const std::string name = StepPictureName(options.outPath, k);
        if (!field::CheckOutputFile(name, options.modelPath, refusal)) {
            field::WriteError("Cannot write the picture " + name + ": " + refusal.text);
            started.model.reset();
            return EXIT_FAILURE;
        }
    }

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
        for (std::int32_t k = first; k <= last && status == EXIT_SUCCESS; ++k) {
            if (k != first) {
                ShowStep(started, k);
                if (!ColourAsAsked("quenmark-snapshot", options.colour, started)) {
                    status = cli::kUsageStatus;
                    break;
                }
                // the probe's values at this step
                if (options.cut.probe) {
                    std::fputs(ProbeAndMark(started.scene, started.frame, *options.cut.probe,
                                            started.choice.arrayIds)
                                   .c_str(),
                               stderr);
                }
            }
            // one frame as the window gets its first: the reshape, then the
            // display callback up to the swap, read back from the buffer drawn
            Reshape(started.scene, started.frame, options.width, options.height);
            DrawScene(started.scene, started.frame);
            const std::vector<unsigned char> rgb = context->ReadRgb();
            rendered = Clock::now();
            const std::string outPath =
                options.hasSteps ? StepPictureName(options.outPath, k) : options.outPath;
            if (!WritePngRgb(outPath, options.width, options.height, rgb, error)) {
                field::WriteError("Cannot write the picture " + outPath + ": " + error);
                status = EXIT_FAILURE;
            }
            written = Clock::now();
        }
        context.reset();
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
