/*
 * Checks a table that files items under ids and gives out another id when the requested one cannot
 * be had. A free id from 1 to 254 is honoured; otherwise the item gets what FreeId names, the
 * lowest gap or one past the largest id. Find and Ids go by order of insertion, so an item's
 * position is unrelated to its id. What an Insert gives depends on the inserts before it, so each
 * case starts from an empty table.
 */
#include "model/id_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"

TEST(IdTable, HonoursFreeIdsWithinWindow)
{
    CIdTable<int> table;
    EXPECT_EQ(1, table.FreeId());
    EXPECT_EQ(254, table.Insert(254, 7));
    // Positions are kept by id, with entry 0 included, so a single item under id 254 already needs
    // 255 entries.
    EXPECT_EQ(255u, table.PositionsSize());
    EXPECT_EQ(1, table.Insert(0, 8));
    EXPECT_EQ(7, table.Item(254));
}

namespace {

// A run of Insert calls on an empty table: the ids asked for and the ids
// given out, then what FreeId says after the run.
struct InsertCase {
    const char* name;
    std::vector<std::int32_t> requested;
    // Runs parallel to requested: entry k is the id that call k returned.
    std::vector<std::int32_t> given;
    std::int32_t freeAfter;
};

void PrintTo(const InsertCase& row, std::ostream* os) { *os << row.name; }

std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

std::vector<std::int32_t> Append(std::vector<std::int32_t> ids, std::vector<std::int32_t> more)
{
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

// In the row GapBelowLargestComesFirst, 1, 2 and 5 are honoured, the three zeros get 3, 4 and then
// 6 because 5 is taken, and 7 is next. Once 1 to 254 are all taken, numbering goes on at 255
// whatever is asked for.
const InsertCase kInsertCases[] = {
    {"FreeIdHonoured", {3}, {3}, 1},
    {"TakenIdGetsLowestFree", {3, 3}, {3, 1}, 2},
    {"ZeroTooLargeNegativeCountUp", {0, 255, -4}, {1, 2, 3}, 4},
    {"Id254ThenRefusedTakesGapOne", {254, 0}, {254, 1}, 2},
    {"GapBelowLargestComesFirst", {1, 2, 5, 0, 0, 0}, {1, 2, 5, 3, 4, 6}, 7},
    {"RefusedIdsFillGapsInOrder", {4, 2, -1, -1, -1}, {4, 2, 1, 3, 5}, 6},
    {"FullWindowGoesPast254", Append(Range(1, 254), {7, 300}), Append(Range(1, 254), {255, 256}),
     257},
    {"LargeRequestAfterWindowFull", Append(Range(1, 254), {2147483647}),
     Append(Range(1, 254), {255}), 256},
};

class IdTableInsert : public testing::TestWithParam<InsertCase> {};

}  // namespace

TEST_P(IdTableInsert, GivesIdsByTheRule)
{
    const InsertCase& row = GetParam();
    CIdTable<std::string> table;
    std::vector<std::int32_t> given;
    for (std::size_t k = 0; k < row.requested.size(); ++k) {
        // The text records the call that stored the item, so the loop below can tell if two items
        // were mixed up.
        given.push_back(table.Insert(row.requested[k], "item" + std::to_string(k)));
    }
    EXPECT_EQ(row.given, given);
    EXPECT_EQ(row.given, table.Ids());
    EXPECT_EQ(row.freeAfter, table.FreeId());
    // Every item is found under the id it was given, at its insertion position.
    for (std::size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(static_cast<std::int32_t>(k), table.Find(given[k]));
        EXPECT_EQ("item" + std::to_string(k), table.Item(given[k]));
    }
    EXPECT_EQ(-1, table.Find(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, IdTableInsert, testing::ValuesIn(kInsertCases),
                         testsupport::CaseName{});

TEST(IdTable, FreeIdIsLowestGapOrOnePastLargest)
{
    CIdTable<int> empty;
    EXPECT_EQ(1, empty.FreeId());

    CIdTable<int> withGap;
    for (std::int32_t id : {1, 2, 5}) withGap.Insert(id, id);
    EXPECT_EQ(3, withGap.FreeId());

    CIdTable<int> noGap;
    for (std::int32_t id : {1, 2}) noGap.Insert(id, id);
    EXPECT_EQ(3, noGap.FreeId());
}

TEST(IdTable, FindsOnlyPresentIds)
{
    CIdTable<int> table;
    EXPECT_EQ(-1, table.Find(1));
    table.Insert(2, 20);
    table.Insert(4, 40);
    EXPECT_EQ(1, table.Find(4));
    EXPECT_TRUE(table.Contains(2));
    // Covers the gap at 3, the id just past the largest, and both ends of the integer range. The
    // smallest value is written as a difference because 2147483648 does not fit an int.
    for (std::int32_t id : {-1, -2147483647 - 1, 0, 1, 3, 5, 2147483647}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(-1, table.Find(id));
        EXPECT_FALSE(table.Contains(id));
    }
    // Item returns a reference into the table, so the assignment changes the stored item.
    table.Item(4) = 41;
    EXPECT_EQ(41, table.Item(4));
}

TEST(IdTable, ClearDestroysItemsAndStartsOver)
{
    auto item = std::make_shared<int>(1);
    CIdTable<std::shared_ptr<int>> table;
    table.Insert(1, item);
    table.Insert(7, item);
    // One owner is the local pointer and two are the table's copies. A count of 1 after Clear
    // proves that the items were destroyed and not merely made unreachable.
    ASSERT_EQ(3, item.use_count());
    table.Clear();
    EXPECT_EQ(1, item.use_count());
    EXPECT_EQ(0u, table.Size());
    EXPECT_EQ(0u, table.PositionsSize());
    EXPECT_FALSE(table.Contains(7));
    EXPECT_EQ(1, table.FreeId());
    EXPECT_EQ(1, table.Insert(0, item));
    // Id 7 was in use before Clear. It is honoured again only because the old positions are gone
    // too.
    EXPECT_EQ(7, table.Insert(7, item));
    EXPECT_EQ(2, table.FreeId());
}
