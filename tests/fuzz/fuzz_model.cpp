// libFuzzer target: the input bytes are a model file. Each input is written
// to a file of its own and run through everything the viewer does before it
// opens a window. A fatal model error is an ordinary outcome, as long as its
// error line names the file line where reading stopped. A crash, a
// sanitizer report, a hang, a leak, a peak of memory out of proportion to
// the input, or an error line that does not tell where, is a finding.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/messages.h"
#include "base/parallel.h"
#include "fatal.h"
#include "memory_budget.h"
#include "model_pipeline.h"
#include "temp_folder.h"

namespace {

// The inputs and the captured standard output; removed at exit.
std::unique_ptr<testsupport::TempFolder> g_dir;
unsigned long g_inputNo = 0;

// Live heap bytes while an input runs, and their peak. Memory freed that
// was allocated before the input started only lowers the count.
std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void OnMalloc(const volatile void*, std::size_t size)
{
    if (!g_counting.load(std::memory_order_relaxed)) return;
    std::int64_t live =
        g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

void OnFree(const volatile void* ptr)
{
    if (!g_counting.load(std::memory_order_relaxed)) return;
    auto size =
        static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr)));
    g_live.fetch_sub(size);
}

// What the run wrote to standard output since the last call.
std::string TakeStdout()
{
    std::fflush(stdout);
    std::string text;
    std::rewind(stdout);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), stdout)) > 0) text.append(buffer, got);
    std::rewind(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    field::SetFatalHandler(&testsupport::ThrowFatalModelExit);

    g_dir = std::make_unique<testsupport::TempFolder>(
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path());

    // The viewer's messages go to a scratch file instead of drowning
    // libFuzzer's own output; each run's error lines are read back from it.
    if (std::freopen(g_dir->Path("stdout").c_str(), "w+", stdout) == nullptr) std::abort();
    // The threads' count is found once for the process: not on the account
    // of the input that happens to come first.
    field::ThreadCount();
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fresh name per input: nothing the readers remember about a path can
    // carry over from one input to the next.
    const std::string path = g_dir->Path("input-" + std::to_string(++g_inputNo) + ".model");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    g_live = 0;
    g_peak = 0;
    g_counting = true;
    const testsupport::PipelineOutcome outcome = testsupport::RunModelPipeline(path);
    g_counting = false;
    std::remove(path.c_str());

    const std::string output = TakeStdout();
    std::string why;
    if (!testsupport::OutcomeIsSound(outcome, output, why)) {
        std::fprintf(stderr, "quenmark: %s\n", why.c_str());
        std::abort();
    }

    const std::int64_t budget = testsupport::MemoryBudget(size);
    if (g_peak > budget) {
        std::fprintf(stderr,
                     "quenmark: %lld heap bytes live at the peak for an input of %zu bytes "
                     "(budget %lld)\n",
                     static_cast<long long>(g_peak.load()), size, static_cast<long long>(budget));
        std::abort();
    }
    return 0;
}
