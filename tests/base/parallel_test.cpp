// How loops are cut into slices: the serial path where slices would not pay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/parallel.h"
#include "forced_slices.h"

namespace {

constexpr std::size_t kMin = 1000;

// A walk that loses in slices runs serially unless enough of them run at
// once, and otherwise is cut exactly as SliceCount cuts it.
TEST(SliceCountForWays, SerialUnlessEnoughSlicesRunAtOnce)
{
    const int threads = field::ThreadCount();
    ASSERT_GE(threads, 1);
    struct Case {
        const char* name;
        std::size_t items;
        int minWays;
        bool serial;
    };
    const Case cases[] = {
        {"no items", 0, 1, true},
        {"too few items for two slices", kMin, 1, true},
        {"any slices will do", 1000 * kMin, 1, false},
        {"every thread at work", 1000 * kMin, threads, false},
        {"more ways than threads", 1000 * kMin, threads + 1, true},
        {"more ways than slices", 2 * kMin, 3, true},
        {"far more items than threads", std::size_t{1} << 30, threads + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sliced = field::SliceCount(c.items, kMin);
        EXPECT_EQ(c.serial ? 1 : sliced, field::SliceCountForWays(c.items, kMin, c.minWays));
    }
}

// Tests that cut small inputs into slices reach these walks' slices too.
TEST(SliceCountForWays, ForcedSlicesHoldAsForSliceCount)
{
    const testsupport::CForcedSlices forced(5);
    EXPECT_EQ(5, field::SliceCountForWays(100, kMin, 1000));
    EXPECT_EQ(3, field::SliceCountForWays(3, kMin, 1000));
    EXPECT_EQ(1, field::SliceCountForWays(0, kMin, 1000));
}

// Processes that share a host's cores each run on their part of them: the
// loops inside on no more threads than given, the body itself on the
// calling thread, whose hooks are its own; a throw comes out as it is.
TEST(RunWithThreads, LoopsInsideRunOnAtMostThatManyThreads)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::mutex mutex;
        std::set<std::thread::id> used;
        std::thread::id bodyThread;
        field::RunWithThreads(threads, [&] {
            bodyThread = std::this_thread::get_id();
            field::ForEachSlice(32, [&](int) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const std::lock_guard<std::mutex> lock(mutex);
                used.insert(std::this_thread::get_id());
            });
        });
        EXPECT_EQ(caller, bodyThread);
        EXPECT_LE(used.size(), static_cast<std::size_t>(threads));
        EXPECT_EQ(1u, used.count(caller));
    }
    EXPECT_THROW(field::RunWithThreads(2, [] { throw std::runtime_error("out"); }),
                 std::runtime_error);
}

}  // namespace
