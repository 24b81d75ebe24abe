// SPDX-License-Identifier: MIT
// The handle table in both of its layouts, the drawing half's objects (bit 15 set) and the
// window half's windows (bit 15 clear): handles of live objects find them; zero, foreign, stale
// and never-issued handles find nothing, and freed slots come back oldest first. The x11 half's
// ids of client-side pointers, slots of the same table behind 32-bit ids.
#include <gtest/gtest.h>

#include "handle_table.h"
#include "x11/registry.h"

#include <set>
#include <vector>

namespace {

template <class Table> class HandleTable : public ::testing::Test {};
using Layouts = ::testing::Types<platform::HandleTable<int, 0x8000, 9>, // drawing objects
                                 platform::HandleTable<int, 0, 10>>;    // windows
TYPED_TEST_SUITE(HandleTable, Layouts);

TYPED_TEST(HandleTable, FindsLiveObjectsAndRefusesOtherValues) {
    using Table = TypeParam;
    static Table t; // large: keep it off the stack
    t.reset();
    HANDLE a = t.add(11), b = t.add(22);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(*t.find(a), 11);
    EXPECT_EQ(*t.find(b), 22);
    std::vector<HANDLE> bad = {0, HANDLE(a ^ 0x8000), HANDLE(a ^ (1u << Table::kIndexBits)), 0x7FFF,
                               0xFFFF}; // the other half's form; a later generation
    if (Table::kTag != 0)
        bad.push_back(1); // a small value, of the other half's form
    for (HANDLE h : bad)
        EXPECT_EQ(t.find(h), nullptr) << std::hex << h;
    EXPECT_TRUE(t.remove(a));
    EXPECT_EQ(t.find(a), nullptr); // stale
    EXPECT_FALSE(t.remove(a));     // twice
    EXPECT_EQ(*t.find(b), 22);     // the other one is untouched
}

TYPED_TEST(HandleTable, StaleHandleStaysRefusedWhileItsSlotIsReused) {
    using Table = TypeParam;
    static Table t;
    t.reset();
    HANDLE first = t.add(1);
    t.remove(first);
    // Churn: every slot is reused many times over; the old handle must never come back to life
    // until its slot has gone through every generation, and no handle is 0 or of the other
    // half's form.
    std::set<HANDLE> seen;
    const int rounds = Table::kCapacity * int(Table::kGenerations - 1);
    for (int i = 0; i < rounds; ++i) {
        HANDLE h = t.add(i);
        ASSERT_NE(h, first) << "after " << i << " reuses";
        ASSERT_NE(h, 0);
        ASSERT_EQ(h & 0x8000, Table::kTag);
        ASSERT_EQ(t.find(first), nullptr);
        seen.insert(h);
        t.remove(h);
    }
    EXPECT_EQ(seen.size(), size_t(rounds)); // no handle was handed out twice meanwhile
}

TYPED_TEST(HandleTable, FullTableGivesZeroAndRecovers) {
    using Table = TypeParam;
    static Table t;
    t.reset();
    HANDLE last = 0;
    for (int i = 0; i < Table::kCapacity; ++i)
        ASSERT_NE(last = t.add(i), 0);
    EXPECT_EQ(t.live(), Table::kCapacity);
    EXPECT_EQ(t.add(-1), 0);
    t.remove(last);
    EXPECT_EQ(t.live(), Table::kCapacity - 1);
    HANDLE again = t.add(7);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, last);
    int count = 0;
    t.forEach([&](HANDLE, int&) { ++count; });
    EXPECT_EQ(count, Table::kCapacity);
}

// An id taken out is refused from then on, also once its slot holds another pointer, and so
// is any value that is no id of the registry's: the wide ids that would fold onto one.
TEST(Registry, StaleAndForeignIdsAreRefused) {
    static x11::Registry<int*, 2> r; // three slots, so that a slot is reused at once
    int a = 1, b = 2, c = 3, d = 4;
    x11::Id ia = r.add(&a);
    ASSERT_NE(ia, 0u);
    EXPECT_EQ(r.get(ia), &a);
    EXPECT_EQ(r.take(ia), &a);
    EXPECT_EQ(r.get(ia), nullptr);
    EXPECT_EQ(r.take(ia), nullptr); // twice
    // Fill every slot, the freed one among them: none answers to the old id.
    x11::Id ib = r.add(&b), ic = r.add(&c), id = r.add(&d);
    ASSERT_NE(ib, 0u);
    ASSERT_NE(ic, 0u);
    ASSERT_NE(id, 0u);
    for (x11::Id fresh : {ib, ic, id})
        EXPECT_NE(fresh, ia);
    EXPECT_EQ(r.get(ia), nullptr);
    EXPECT_EQ(r.take(ia), nullptr);
    EXPECT_EQ(r.get(ib), &b);
    EXPECT_EQ(r.get(ic), &c);
    EXPECT_EQ(r.get(id), &d);
    // Full: no id, and the caller keeps its pointer.
    int e = 5;
    EXPECT_EQ(r.add(&e), 0u);
    for (x11::Id bad : {x11::Id(0), ib | 0x10000u, ib | 0x80000000u, x11::Id(ib ^ 0x8000)})
        EXPECT_EQ(r.get(bad), nullptr) << std::hex << bad;
    EXPECT_EQ(r.take(ib | 0x10000u), nullptr);
    EXPECT_EQ(r.get(ib), &b); // a refused take left it in place
}

} // namespace
