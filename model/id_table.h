// A table of items under small positive integer ids.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

// Items under ids from 1 up. Insert honours a requested id only when it is
// free and within 1..254; every other request gets FreeId(), the lowest
// free id (a gap below the largest id, else the largest id + 1). Id 0 is
// never given out, so positions[0] is -1 whenever positions is not empty.
template <class T>
class CIdTable {
public:
    static constexpr std::int32_t kMaxRequestedId = 254;

    // Position of the id in Ids() and the items, or -1 when absent. Negative
    // ids and ids beyond the table are never found.
    std::int32_t Find(std::int32_t id) const
    {
        auto index = static_cast<std::uint32_t>(id);
        return index < positions.size() ? positions[index] : -1;
    }

    bool Contains(std::int32_t id) const { return Find(id) != -1; }

    // The item under id, which must be present.
    T& Item(std::int32_t id)
    {
        assert(Contains(id));
        return items[static_cast<std::size_t>(Find(id))];
    }
    const T& Item(std::int32_t id) const
    {
        assert(Contains(id));
        return items[static_cast<std::size_t>(Find(id))];
    }

    // Stores the item and returns the id it was stored under.
    std::int32_t Insert(std::int32_t id, T item)
    {
        if (Contains(id) || id <= 0 || id > kMaxRequestedId) id = FreeId();
        auto index = static_cast<std::size_t>(id);
        if (positions.size() <= index) positions.resize(index + 1, -1);
        positions[index] = static_cast<std::int32_t>(ids.size());
        ids.push_back(id);
        items.push_back(std::move(item));
        // No id is ever freed again, so the lowest gap only moves up.
        while (lowestGap < positions.size() && positions[lowestGap] != -1) ++lowestGap;
        return id;
    }

    // The id that Insert gives out when the requested one is refused.
    // The smallest id from 1 up without an item, or the length of
    // positions when there is no gap; 1 on an empty table.
    std::int32_t FreeId() const { return static_cast<std::int32_t>(lowestGap); }

    // Empties the table; items are destroyed in insertion order.
    void Clear()
    {
        for (auto& item : items) item = T();
        ids.clear();
        positions.clear();
        items.clear();
        lowestGap = 1;
    }

    // The ids given out, in insertion order.
    const std::vector<std::int32_t>& Ids() const { return ids; }
    std::size_t Size() const { return ids.size(); }
    std::size_t PositionsSize() const { return positions.size(); }

protected:
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> positions;
    std::vector<T> items;

private:
    // FreeId() kept up to date by Insert, so that a run of refused ids costs
    // no more than a run of honoured ones.
    std::size_t lowestGap = 1;
};
