#include "mpi_ranks.h"

#include "vtkMultiProcessController.h"

#ifdef QUENMARK_READER_MPI

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vtkMPI.h"
#include "vtkMPICommunicator.h"

namespace {

// Point-to-point messages of the exchanges carry this tag, and go in parts
// of at most 1 GiB, within MPI's int counts.
constexpr int kTag = 31011;
constexpr std::uint64_t kPart = std::uint64_t{1} << 30;

class CMpiRanks : public piece::CRanks {
public:
    explicit CMpiRanks(MPI_Comm commIn) : comm(commIn)
    {
        MPI_Comm_rank(comm, &rank);
        MPI_Comm_size(comm, &size);
    }
    int Rank() const override { return rank; }
    int Size() const override { return size; }

    std::vector<std::string> AllGather(const std::string& mine) override
    {
        const int length = static_cast<int>(mine.size());
        std::vector<int> lengths(static_cast<std::size_t>(size));
        MPI_Allgather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, comm);
        std::vector<int> offsets(static_cast<std::size_t>(size) + 1, 0);
        for (int q = 0; q < size; ++q) offsets[q + 1] = offsets[q] + lengths[q];
        std::string all(static_cast<std::size_t>(offsets.back()), '\0');
        MPI_Allgatherv(mine.data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(),
                       MPI_CHAR, comm);
        std::vector<std::string> parts;
        for (int q = 0; q < size; ++q) parts.push_back(all.substr(offsets[q], lengths[q]));
        return parts;
    }

    std::vector<std::uint64_t> AllToAllSizes(const std::vector<std::uint64_t>& sizes) override
    {
        std::vector<std::uint64_t> incoming(static_cast<std::size_t>(size));
        MPI_Alltoall(sizes.data(), 1, MPI_UINT64_T, incoming.data(), 1, MPI_UINT64_T, comm);
        return incoming;
    }

    void AllToAll(const std::vector<const void*>& send, const std::vector<void*>& receive,
                  const std::vector<std::uint64_t>& sendSizes,
                  const std::vector<std::uint64_t>& receiveSizes) override
    {
        std::vector<MPI_Request> requests;
        for (int q = 0; q < size; ++q) {
            if (q == rank) continue;
            auto* to = static_cast<char*>(receive[q]);
            for (std::uint64_t at = 0; at < receiveSizes[q]; at += kPart) {
                requests.emplace_back();
                MPI_Irecv(to + at, static_cast<int>(std::min(kPart, receiveSizes[q] - at)), MPI_BYTE,
                          q, kTag, comm, &requests.back());
            }
        }
        for (int q = 0; q < size; ++q) {
            if (q == rank) continue;
            const auto* from = static_cast<const char*>(send[q]);
            for (std::uint64_t at = 0; at < sendSizes[q]; at += kPart) {
                requests.emplace_back();
                MPI_Isend(from + at, static_cast<int>(std::min(kPart, sendSizes[q] - at)), MPI_BYTE,
                          q, kTag, comm, &requests.back());
            }
        }
        MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
    }

private:
    MPI_Comm comm;
    int rank = 0;
    int size = 1;
};

}  // namespace

std::unique_ptr<piece::CRanks> ControllerRanks(vtkMultiProcessController* controller,
                                               int& ranksOnThisHost)
{
    ranksOnThisHost = 1;
    if (controller == nullptr || controller->GetNumberOfProcesses() < 2) return nullptr;
    auto* communicator = vtkMPICommunicator::SafeDownCast(controller->GetCommunicator());
    if (communicator == nullptr || communicator->GetMPIComm() == nullptr) return nullptr;
    MPI_Comm* handle = communicator->GetMPIComm()->GetHandle();
    if (handle == nullptr) return nullptr;
    MPI_Comm host = MPI_COMM_NULL;
    int rank = 0;
    MPI_Comm_rank(*handle, &rank);
    if (MPI_Comm_split_type(*handle, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &host) ==
            MPI_SUCCESS &&
        host != MPI_COMM_NULL) {
        MPI_Comm_size(host, &ranksOnThisHost);
        MPI_Comm_free(&host);
    }
    return std::make_unique<CMpiRanks>(*handle);
}

#else

std::unique_ptr<piece::CRanks> ControllerRanks(vtkMultiProcessController*, int& ranksOnThisHost)
{
    ranksOnThisHost = 1;
    return nullptr;
}

#endif
