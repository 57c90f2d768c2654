#include "model/id_table.h"

#include <gtest/gtest.h>

TEST(IdTable, HonoursFreeIdsWithinWindow)
{
    CIdTable<int> table;
    EXPECT_EQ(1, table.FreeId());
    EXPECT_EQ(254, table.Insert(254, 7));
    EXPECT_EQ(255u, table.PositionsSize());
    EXPECT_EQ(1, table.Insert(0, 8));
    EXPECT_EQ(7, table.Item(254));
}
