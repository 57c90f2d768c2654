// Finding repeats in walks that visit the nodes turn by turn.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace field::topology {

// One stamp per node: the number of the last turn that met it, so that a
// turn finds the nodes it has met already without a per-turn set to clear.
// Turns run in ascending order, and turn v begins by stamping node v, so v
// is never new in its own turn.
//
// A counting pass and then a storing pass over the same turns need no reset
// in between. After the first pass every node u carries u or a later turn's
// number (its own turn stamped it). In the second, before turn v stamps
// anything, node u carries either the number of an earlier turn of that
// pass (one has met it whenever u < v: turn u itself), which is below v, or
// its stamp from the first pass, which is at least u, so above v. No stamp
// equals v until turn v sets it.
class CNodeStamps {
public:
    explicit CNodeStamps(std::uint32_t nodeNum) : stamp_(nodeNum, kNone) {}

    // Starts turn v.
    void Begin(std::uint32_t v) { stamp_[v] = v; }
    // True the first time node u is met in turn v; it is then stamped.
    bool FirstInTurn(std::uint32_t u, std::uint32_t v)
    {
        if (stamp_[u] == v) return false;
        stamp_[u] = v;
        return true;
    }
    // Frees the stamps once the walk is done.
    void Release() { stamp_ = {}; }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> stamp_;
};

}  // namespace field::topology
