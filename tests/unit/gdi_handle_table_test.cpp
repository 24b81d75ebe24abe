// SPDX-License-Identifier: MIT
// The drawing half's object table: handles of live objects find them; zero, foreign, stale and
// never-issued handles find nothing, and freed slots come back oldest first.
#include <gtest/gtest.h>

#include "gdi/handle_table.h"

#include <set>

namespace {

using Table = gdi::HandleTable<int>;

TEST(HandleTable, FindsLiveObjectsAndRefusesOtherValues) {
    static Table t; // large: keep it off the stack
    t.reset();
    HANDLE a = t.add(11), b = t.add(22);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(*t.find(a), 11);
    EXPECT_EQ(*t.find(b), 22);
    for (HANDLE bad : {HANDLE(0), HANDLE(a & 0x7FFF), HANDLE(1), HANDLE(0x7FFF), HANDLE(0xFFFF)})
        EXPECT_EQ(t.find(bad), nullptr) << std::hex << bad;
    EXPECT_TRUE(t.remove(a));
    EXPECT_EQ(t.find(a), nullptr); // stale
    EXPECT_FALSE(t.remove(a));     // twice
    EXPECT_EQ(*t.find(b), 22);     // the other one is untouched
}

TEST(HandleTable, StaleHandleStaysRefusedWhileItsSlotIsReused) {
    static Table t;
    t.reset();
    HANDLE first = t.add(1);
    t.remove(first);
    // Churn: every slot is reused many times over; the old handle must never come back to life
    // until its slot has gone through every generation.
    std::set<HANDLE> seen;
    const int rounds = Table::kCapacity * int(Table::kGenerations - 1);
    for (int i = 0; i < rounds; ++i) {
        HANDLE h = t.add(i);
        ASSERT_NE(h, first) << "after " << i << " reuses";
        ASSERT_EQ(t.find(first), nullptr);
        seen.insert(h);
        t.remove(h);
    }
    EXPECT_EQ(seen.size(), size_t(rounds)); // no handle was handed out twice meanwhile
}

TEST(HandleTable, FullTableGivesZeroAndRecovers) {
    static Table t;
    t.reset();
    HANDLE last = 0;
    for (int i = 0; i < Table::kCapacity; ++i)
        ASSERT_NE(last = t.add(i), 0);
    EXPECT_EQ(t.add(-1), 0);
    t.remove(last);
    HANDLE again = t.add(7);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, last);
    int count = 0;
    t.forEach([&](HANDLE, int&) { ++count; });
    EXPECT_EQ(count, Table::kCapacity);
}

} // namespace
