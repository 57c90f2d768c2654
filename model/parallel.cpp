// The one file that talks to the OpenMP runtime.
#include "model/parallel.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace field {

int ThreadCount()
{
#ifdef _OPENMP
    return std::max(1, omp_get_max_threads());
#else
    return 1;
#endif
}

namespace {

int g_forcedSlices = 0;

}  // namespace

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
    // A few slices per thread: the threads take them one at a time, so one
    // that other work on the machine holds up leaves its later slices to
    // the others instead of keeping them all waiting.
    constexpr std::size_t kSlicesPerThread = 4;
    const int threads = ThreadCount();
    if (threads <= 1 || minItems == 0 || items < 2 * minItems) return 1;
    return static_cast<int>(
        std::min<std::size_t>(kSlicesPerThread * static_cast<std::size_t>(threads),
                              items / minItems));
}

void ForEachSliceOf(int sliceCount, void (*run)(void* body, int slice), void* body)
{
    if (sliceCount <= 1) {
        if (sliceCount == 1) run(body, 0);
        return;
    }
#ifdef _OPENMP
    // slices are handed out one at a time
    const int threads = std::min(sliceCount, ThreadCount());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int s = 0; s < sliceCount; ++s) run(body, s);
#else
    for (int s = 0; s < sliceCount; ++s) run(body, s);
#endif
}

}  // namespace field
