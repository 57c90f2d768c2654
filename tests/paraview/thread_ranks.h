// Ranks that are threads of the test's process, so that the reading of a
// model shared by several processes is tested without MPI: each thread
// reads as one rank, with its lines and fatal errors its own.
#pragma once

#include <barrier>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "paraview/piece/ranks.h"

namespace testsupport {

// The meeting point of n rank threads: each call waits for all of them.
class CThreadMeeting {
public:
    explicit CThreadMeeting(int n)
        : sync(n), strings(static_cast<std::size_t>(n)), sizes(static_cast<std::size_t>(n)),
          sends(static_cast<std::size_t>(n))
    {
    }

    std::barrier<> sync;
    std::vector<const std::string*> strings;
    std::vector<const std::vector<std::uint64_t>*> sizes;
    std::vector<const std::vector<const void*>*> sends;
};

class CThreadRank : public piece::CRanks {
public:
    CThreadRank(CThreadMeeting& meetingIn, int rankIn) : meeting(meetingIn), rank(rankIn) {}
    int Rank() const override { return rank; }
    int Size() const override { return static_cast<int>(meeting.strings.size()); }

    std::vector<std::string> AllGather(const std::string& mine) override
    {
        meeting.strings[Me()] = &mine;
        meeting.sync.arrive_and_wait();
        std::vector<std::string> all;
        for (const std::string* s : meeting.strings) all.push_back(*s);
        meeting.sync.arrive_and_wait();
        return all;
    }
    std::vector<std::uint64_t> AllToAllSizes(const std::vector<std::uint64_t>& sizes) override
    {
        meeting.sizes[Me()] = &sizes;
        meeting.sync.arrive_and_wait();
        std::vector<std::uint64_t> incoming;
        for (const auto* theirs : meeting.sizes) incoming.push_back((*theirs)[Me()]);
        meeting.sync.arrive_and_wait();
        return incoming;
    }
    void AllToAll(const std::vector<const void*>& send, const std::vector<void*>& receive,
                  const std::vector<std::uint64_t>&,
                  const std::vector<std::uint64_t>& receiveSizes) override
    {
        meeting.sends[Me()] = &send;
        meeting.sync.arrive_and_wait();
        for (std::size_t q = 0; q < receive.size(); ++q) {
            if (q == Me() || receiveSizes[q] == 0) continue;
            std::memcpy(receive[q], (*meeting.sends[q])[Me()], receiveSizes[q]);
        }
        meeting.sync.arrive_and_wait();
    }

private:
    std::size_t Me() const { return static_cast<std::size_t>(rank); }

    CThreadMeeting& meeting;
    int rank;
};

// Runs body(ranks) on n threads at once, each with the CRanks of its rank,
// and returns when all have ended. body must not throw.
inline void RunOnRanks(int n, const std::function<void(piece::CRanks&)>& body)
{
    CThreadMeeting meeting(n);
    std::vector<std::thread> threads;
    for (int r = 0; r < n; ++r) {
        threads.emplace_back([&meeting, &body, r] {
            CThreadRank rank(meeting, r);
            body(rank);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace testsupport
