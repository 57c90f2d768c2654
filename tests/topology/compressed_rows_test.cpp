/*
 * Checks that BuildCompressedRows groups (key, entry) items into one flat entry list with an
 * offset table. Each case passes the keys as an array and the entries through a callback on the
 * item's position, into vectors that already hold other values. The offsets, entries, returned
 * total and final capacity are then compared.
 */
#include "topology/compressed_rows.h"

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "topology_test_util.h"

namespace {

struct RowsCase {
    const char* name;
    std::uint32_t keyNum;
    std::vector<std::pair<std::uint32_t, int>> items;  // (key, entry) in item order
    // Row k is entries[start[k]] up to but not including entries[start[k + 1]], so there are
    // keyNum + 1 offsets. In EmptyRows, row 2 runs from 1 to 3 and holds 10, 12.
    std::vector<std::uint32_t> start;
    std::vector<int> entries;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

const RowsCase kRowsCases[] = {
    {"NoKeys", 0, {}, {0}, {}},
    {"NoItems", 3, {}, {0, 0, 0, 0}, {}},
    // keys 1 and 3 are empty rows between and after full ones
    {"EmptyRows", 4, {{2, 10}, {0, 11}, {2, 12}}, {0, 1, 1, 3, 3}, {11, 10, 12}},
    // a key repeated by consecutive items keeps both, in item order
    {"Repeats", 2, {{1, 5}, {1, 5}, {0, 7}, {1, 6}}, {0, 1, 4}, {7, 5, 5, 6}},
    {"LastKeyOnly", 3, {{2, 1}, {2, 2}}, {0, 0, 0, 2}, {1, 2}},
};

class CompressedRows : public testing::TestWithParam<RowsCase> {};

TEST_P(CompressedRows, CountsPrefixesFillsAndShiftsBack)
{
    const RowsCase& c = GetParam();
    // stale contents must not leak into the result
    std::vector<std::uint32_t> start(c.keyNum + 1, 99);
    // Seven is more than any case produces, so the vector has to shrink as well as be overwritten.
    std::vector<int> entries(7, -3);
    std::vector<std::uint32_t> keys;
    for (const auto& item : c.items) keys.push_back(item.first);
    const std::uint32_t total =
        field::BuildCompressedRows(c.keyNum, start, entries, keys.data(), keys.size(),
                                   [&c](std::size_t p) { return c.items[p].second; });
    EXPECT_EQ(c.entries.size(), total);
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.entries, entries);
    EXPECT_EQ(entries.size(), entries.capacity());
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressedRows, testing::ValuesIn(kRowsCases),
                         testsupport::CaseName{});

// Two keys use three offsets, and the single item under key 1 makes them 0, 0, 1. The last two of
// the five slots must keep their 42.
TEST(CompressedRowsSize, LeavesOffsetsBeyondTheKeysAlone)
{
    std::vector<std::uint32_t> start(5, 42);
    std::vector<int> entries;
    const std::uint32_t keys[] = {1};
    field::BuildCompressedRows(2, start, entries, keys, 1, [](std::size_t) { return 3; });
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 1, 42, 42}), start);
}

}  // namespace
