// quenmark-snapshot MODEL OUT.png [--size WIDTHxHEIGHT] [camera options]
// [colour options]: draws the viewer's picture of a model without a display
// and writes it as a PNG file (to standard output for OUT "-").
#include <GL/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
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

int Snapshot(const SnapshotOptions& options);

// The line a fault inside the software renderer ends the program with,
// written by the handler (so made beforehand).
char g_rendererFault[512] = {};
std::size_t g_rendererFaultLength = 0;

extern "C" void OnRendererFault(int)
{
    const ssize_t ignored = ::write(STDERR_FILENO, g_rendererFault, g_rendererFaultLength);
    (void)ignored;
    ::_exit(EXIT_FAILURE);
}

// While alive, under an address-space limit, a fault inside the drawing
// (Mesa's software renderer takes no refusal of its memory and goes on
// with a null pointer) ends the program with one line and status 1 instead
// of a crash. Without a limit the signals stay as they were: a fault there
// is a fault to see.
class CRendererFaultLine {
public:
    explicit CRendererFaultLine(const std::string& modelPath)
    {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
        const std::string line = "quenmark-snapshot: the renderer ran out of memory drawing '" +
                                 field::PrintableName(modelPath) +
                                 "' within the address-space limit of " +
                                 std::to_string(limit.rlim_cur >> 20) + " MB\n";
        g_rendererFaultLength = std::min(line.size(), sizeof g_rendererFault);
        std::memcpy(g_rendererFault, line.data(), g_rendererFaultLength);
        struct sigaction fault {};
        fault.sa_handler = OnRendererFault;
        sigemptyset(&fault.sa_mask);
        for (std::size_t i = 0; i < std::size(kFaults); ++i)
            installed_ = ::sigaction(kFaults[i], &fault, &before_[i]) == 0 || installed_;
    }
    ~CRendererFaultLine()
    {
        if (!installed_) return;
        for (std::size_t i = 0; i < std::size(kFaults); ++i)
            ::sigaction(kFaults[i], &before_[i], nullptr);
    }
    CRendererFaultLine(const CRendererFaultLine&) = delete;
    CRendererFaultLine& operator=(const CRendererFaultLine&) = delete;

private:
    static constexpr int kFaults[] = {SIGSEGV, SIGBUS};
    struct sigaction before_[std::size(kFaults)]{};
    bool installed_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    SnapshotOptions options;
    cli::CCommandLine commandLine = SnapshotCommandLine(options);
    const cli::ParseOutcome outcome = commandLine.Parse(argc, argv);
    if (outcome != cli::ParseOutcome::Run) return commandLine.Report(outcome);
    CapRendererThreads();
    try {
        return Snapshot(options);
    } catch (const std::bad_alloc&) {
        return TellOutOfMemory("quenmark-snapshot", options.modelPath, nullptr);
    } catch (const std::exception& e) {
        // a thread the parallel loops could not start
        return TellOutOfMemory("quenmark-snapshot", options.modelPath, e.what());
    }
}

namespace {

int Snapshot(const SnapshotOptions& options)
{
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
        field::WriteError("Cannot write the picture " + field::PrintableName(options.outPath) +
                          ": " + refusal.text);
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
        const std::string holds =
            started.input->StepNum() == 1
                ? std::string("step 0 alone")
                : "steps 0 to " + std::to_string(started.input->StepNum() - 1);
        std::fprintf(stderr, "quenmark-snapshot: --steps %d:%d: '%s' holds %s\n",
                     static_cast<int>(options.firstStep), static_cast<int>(last),
                     field::PrintableName(options.modelPath).c_str(), holds.c_str());
        started.model.reset();
        return EXIT_FAILURE;
    }
    for (std::int32_t k = first; options.hasSteps && k <= last; ++k) {
        const std::string name = StepPictureName(options.outPath, k);
        if (!field::CheckOutputFile(name, options.modelPath, refusal)) {
            field::WriteError("Cannot write the picture " + field::PrintableName(name) + ": " +
                              refusal.text);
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
            std::vector<unsigned char> rgb;
            {
                const CRendererFaultLine faultLine(options.modelPath);
                Reshape(started.scene, started.frame, options.width, options.height);
                DrawScene(started.scene, started.frame);
                rgb = context->ReadRgb();
            }
            rendered = Clock::now();
            const std::string outPath =
                options.hasSteps ? StepPictureName(options.outPath, k) : options.outPath;
            if (!WritePngRgb(outPath, options.width, options.height, rgb, error)) {
                field::WriteError("Cannot write the picture " + field::PrintableName(outPath) +
                                  ": " + error);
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

}  // namespace
