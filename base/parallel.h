// Work spread over the cores: loops cut into slices that oneTBB's threads
// run at the same time.
//
// Every parallel algorithm of the system gives exactly what its serial form
// gives, whatever the number of slices and threads: each slice writes only
// its own part of the result, and whatever the slices found is put
// together in slice order afterwards. Nothing in a slice may end the run or
// throw (a fatal model error is found again and reported afterwards, on the
// calling thread), write a message or allocate memory that outlives it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace field {

// The threads parallel loops use: one per CPU the process may run on, or
// as many as QUENMARK_NUM_THREADS gives, if fewer; 1 in a build without
// oneTBB.
int ThreadCount();

// How many slices items should be cut into so that each slice holds at
// least minItems: 1 (the serial path, no thread started) for fewer than
// 2 * minItems items or with one thread, else up to four per thread.
int SliceCount(std::size_t items, std::size_t minItems);

// SliceCount for walks that, cut into slices, do more work in all than
// their serial form (a counting pass more, or a second walk over the
// slice's share): 1 unless at least minWays slices can run at once, as
// many threads as slices, below which the serial walk is the faster one
// (bench/README.md has the figures). A forced slice count holds here too.
int SliceCountForWays(std::size_t items, std::size_t minItems, int minWays);

// For tests: while not 0, SliceCount gives this many slices (fewer for
// fewer items) whatever the threads and minItems, so that small inputs are
// cut into slices too. Gives the value it replaces.
int SetForcedSliceCount(int slices);

// Item where slice s of count nearly equal slices of items begins; slice s
// holds the items from SliceBegin(items, count, s) up to, not including,
// SliceBegin(items, count, s + 1). The first items % count slices hold one
// item more than the others.
constexpr std::size_t SliceBegin(std::size_t items, int count, int s)
{
    const auto n = static_cast<std::size_t>(count);
    const auto k = static_cast<std::size_t>(s);
    return items / n * k + std::min(k, items % n);
}

// Runs body(s) once for every slice s from 0 to sliceCount - 1 and returns
// when all have run. A single slice runs on the calling thread.
void ForEachSliceOf(int sliceCount, void (*run)(void* body, int slice), void* body);

template <typename Body>
void ForEachSlice(int sliceCount, Body&& body)
{
    using BodyType = std::remove_reference_t<Body>;
    ForEachSliceOf(
        sliceCount, [](void* b, int slice) { (*static_cast<BodyType*>(b))(slice); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Runs body() with the parallel loops inside it on at most `threads` threads,
// the calling thread among them (and on it, so that its message sink and
// fatal handler stay its own): for processes of one host that share its
// cores. The loops are cut into slices as ThreadCount() has them cut.
void RunWithThreadsOf(int threads, void (*run)(void* body), void* body);

template <typename Body>
void RunWithThreads(int threads, Body&& body)
{
    using BodyType = std::remove_reference_t<Body>;
    RunWithThreadsOf(
        threads, [](void* b) { (*static_cast<BodyType*>(b))(); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Runs body(begin, end) for the slices of [0, items) that SliceCount(items,
// minItems) gives, with slice s passed as the third argument.
template <typename Body>
void ForEachRange(std::size_t items, std::size_t minItems, Body&& body)
{
    const int count = SliceCount(items, minItems);
    ForEachSlice(count, [&](int s) {
        body(SliceBegin(items, count, s), SliceBegin(items, count, s + 1), s);
    });
}

}  // namespace field
