// The one file that talks to the threads' runtime, oneTBB.
#include "base/parallel.h"

#include <cstdlib>
#include <memory>

#ifdef QUENMARK_WITH_TBB
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#endif

namespace field {

namespace {

int g_forcedSlices = 0;

#ifdef QUENMARK_WITH_TBB
// QUENMARK_NUM_THREADS=N, N from 1 up, caps the threads for the whole run
// (1: everything on the calling thread); else oneTBB takes one per CPU the
// process may run on (taskset narrows them).
int FindThreadCount()
{
    static std::unique_ptr<oneapi::tbb::global_control> cap;
    const int available = std::max(1, oneapi::tbb::this_task_arena::max_concurrency());
    const char* asked = std::getenv("QUENMARK_NUM_THREADS");
    if (asked == nullptr || *asked == '\0') return available;
    char* end = nullptr;
    const long n = std::strtol(asked, &end, 10);
    if (*end != '\0' || n < 1) return available;
    const int threads = static_cast<int>(std::min<long>(n, available));
    cap = std::make_unique<oneapi::tbb::global_control>(
        oneapi::tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    return threads;
}
#endif

}  // namespace

int ThreadCount()
{
#ifdef QUENMARK_WITH_TBB
    static const int threads = FindThreadCount();
    return threads;
#else
    return 1;
#endif
}

int SetForcedSliceCount(int slices)
{
    const int old = g_forcedSlices;
    g_forcedSlices = slices;
    return old;
}

int SliceCount(std::size_t items, std::size_t minItems)
{
    if (g_forcedSlices > 0) {
        return static_cast<int>(
            std::clamp<std::size_t>(items, 1, static_cast<std::size_t>(g_forcedSlices)));
    }
    // A few slices per thread: threads take them one at a time, so one that
    // other work on the machine holds up leaves its later slices to the
    // others.
    constexpr std::size_t kSlicesPerThread = 4;
    const int threads = ThreadCount();
    if (threads <= 1 || minItems == 0 || items < 2 * minItems) return 1;
    return static_cast<int>(
        std::min<std::size_t>(kSlicesPerThread * static_cast<std::size_t>(threads),
                              items / minItems));
}

int SliceCountForWays(std::size_t items, std::size_t minItems, int minWays)
{
    const int slices = SliceCount(items, minItems);
    if (g_forcedSlices > 0) return slices;
    return std::min(slices, ThreadCount()) < minWays ? 1 : slices;
}

void RunWithThreadsOf(int threads, void (*run)(void* body), void* body)
{
#ifdef QUENMARK_WITH_TBB
    if (threads >= 1 && threads < ThreadCount()) {
        oneapi::tbb::task_arena arena(threads);
        arena.execute([run, body] { run(body); });
        return;
    }
#else
    (void)threads;
#endif
    run(body);
}

void ForEachSliceOf(int sliceCount, void (*run)(void* body, int slice), void* body)
{
    if (sliceCount <= 1) {
        if (sliceCount == 1) run(body, 0);
        return;
    }
#ifdef QUENMARK_WITH_TBB
    // One task per slice. The calling thread takes part, and the loop ends
    // when the slices are done: a thread that never got to run holds up no
    // one.
    oneapi::tbb::parallel_for(
        oneapi::tbb::blocked_range<int>(0, sliceCount, 1),
        [run, body](const oneapi::tbb::blocked_range<int>& range) {
            for (int s = range.begin(); s < range.end(); ++s) run(body, s);
        },
        oneapi::tbb::simple_partitioner());
#else
    for (int s = 0; s < sliceCount; ++s) run(body, s);
#endif
}

}  // namespace field
