// The processes that read one model file together, and what they hand each
// other: no MPI here, so that the reading is built and tested wherever the
// model library is (the ParaView plugin gives MPI's processes, the tests
// threads of one process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace piece {

// Ranks 0 to Size() - 1. Every call is collective: each rank makes the same
// calls in the same order, and a call returns once every rank has made it.
class CRanks {
public:
    virtual ~CRanks() = default;

    virtual int Rank() const = 0;
    virtual int Size() const = 0;

    // Every rank's bytes, in rank order.
    virtual std::vector<std::string> AllGather(const std::string& mine) = 0;
    // sizes[q]: the bytes this rank is to send rank q. Gives, for each rank,
    // the bytes it is to send this one.
    virtual std::vector<std::uint64_t> AllToAllSizes(const std::vector<std::uint64_t>& sizes) = 0;
    // The bytes themselves: send[q] goes to rank q, receive[q] takes what
    // rank q sends (as many bytes as AllToAllSizes told each side). A rank's
    // own part is not passed: the caller puts it in place.
    virtual void AllToAll(const std::vector<const void*>& send, const std::vector<void*>& receive,
                          const std::vector<std::uint64_t>& sendSizes,
                          const std::vector<std::uint64_t>& receiveSizes) = 0;
};

// A process that reads alone.
class CSingleRank : public CRanks {
public:
    int Rank() const override { return 0; }
    int Size() const override { return 1; }
    std::vector<std::string> AllGather(const std::string& mine) override { return {mine}; }
    std::vector<std::uint64_t> AllToAllSizes(const std::vector<std::uint64_t>& sizes) override
    {
        return sizes;
    }
    void AllToAll(const std::vector<const void*>&, const std::vector<void*>&,
                  const std::vector<std::uint64_t>&, const std::vector<std::uint64_t>&) override
    {
    }
};

// Whether every rank says yes.
bool AllAgree(CRanks& ranks, bool mine);

// Values written one after the other into bytes, for AllGather, and read
// back in the same order.
class CPacker {
public:
    template <class T>
    void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    void PutText(std::string_view text);
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class CUnpacker {
public:
    explicit CUnpacker(std::string_view bytes) : bytes_(bytes) {}
    // A value of T, or T{} once the bytes are used up.
    template <class T>
    T Get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (bytes_.size() - at_ >= sizeof(T)) {
            std::memcpy(&value, bytes_.data() + at_, sizeof(T));
            at_ += sizeof(T);
        }
        return value;
    }
    std::string GetText();

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Sends toOthers[q] to every other rank q and gives what every rank sent
// this one, one part after the other in rank order, into received: part q
// from offsets[q] up to offsets[q + 1]. This rank's own part, ownCount
// values, place(received, offsets) puts in place, sizing received to
// offsets.back() values (it may keep what received held, and may throw
// std::bad_alloc). False on every rank, nothing exchanged, when any rank
// had no room for what it is to receive, or came with failed set (it could
// not make what it was to send).
template <class T, class Place>
bool ExchangeInto(CRanks& ranks, const std::vector<std::vector<T>>& toOthers, std::size_t ownCount,
                  Place&& place, std::vector<T>& received, std::vector<std::size_t>& offsets,
                  bool failed = false)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto n = static_cast<std::size_t>(ranks.Size());
    const auto me = static_cast<std::size_t>(ranks.Rank());
    // A rank that failed says so with sizes no exchange can have.
    constexpr std::uint64_t kFailed = ~std::uint64_t{0};
    std::vector<std::uint64_t> sizes(n, failed ? kFailed : 0);
    for (std::size_t q = 0; q < n && !failed; ++q) {
        sizes[q] = q == me ? 0 : toOthers[q].size() * sizeof(T);
    }
    std::vector<std::uint64_t> incoming = ranks.AllToAllSizes(sizes);
    bool ok = !failed;
    offsets.assign(n + 1, 0);
    for (std::size_t q = 0; q < n; ++q) {
        if (incoming[q] == kFailed) ok = false;
        const std::size_t count =
            q == me ? ownCount : static_cast<std::size_t>(incoming[q] / sizeof(T));
        offsets[q + 1] = offsets[q] + (ok ? count : 0);
    }
    if (ok) {
        try {
            place(received, offsets);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!AllAgree(ranks, ok)) return false;
    std::vector<const void*> send(n, nullptr);
    std::vector<void*> receive(n, nullptr);
    for (std::size_t q = 0; q < n; ++q) {
        if (q == me) continue;
        send[q] = toOthers[q].data();
        receive[q] = received.data() + offsets[q];
        incoming[q] = (offsets[q + 1] - offsets[q]) * sizeof(T);
    }
    sizes[me] = 0;
    incoming[me] = 0;
    ranks.AllToAll(send, receive, sizes, incoming);
    return true;
}

// Exchange with this rank's own part taken from toEach[Rank()].
template <class T>
bool Exchange(CRanks& ranks, const std::vector<std::vector<T>>& toEach, std::vector<T>& received,
              std::vector<std::size_t>& offsets, bool failed = false)
{
    const auto me = static_cast<std::size_t>(ranks.Rank());
    const std::size_t own = failed ? 0 : toEach[me].size();
    const auto place = [&](std::vector<T>& out, const std::vector<std::size_t>& at) {
        std::vector<T>().swap(out);
        out.resize(at.back());
        if (own > 0) std::memcpy(out.data() + at[me], toEach[me].data(), own * sizeof(T));
    };
    return ExchangeInto(ranks, toEach, own, place, received, offsets, failed);
}

}  // namespace piece
