#include "util/heap/record_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace prj {
namespace {

AllocationRecord RecordFor(uintptr_t key) {
    return AllocationRecord{"tag", static_cast<uint32_t>(key * 3), static_cast<uint32_t>(key * 3),
                            static_cast<uint32_t>(key), static_cast<uint8_t>(key)};
}

// Random inserts and erases against an ordered map. The key sets are chosen to make long probe
// runs: dense neighbouring addresses, and addresses that differ only above the hashed bits, so
// that erasing from the middle of a run (and of a run that wraps past the last slot) has to move
// the right entries back.
TEST(RecordTable, AgreesWithAMapThroughGrowthAndDeletion) {
    struct KeySet {
        const char* name;
        uintptr_t (*key)(uint32_t i);
    } sets[] = {
        {"neighbouring blocks", [](uint32_t i) { return uintptr_t{0x10000} + 16u * i; }},
        {"sparse blocks", [](uint32_t i) { return uintptr_t{0x7f0000000000} + 4096u * i; }},
        {"same low bits", [](uint32_t i) { return (uintptr_t{i} << 40) | 0x10; }},
    };
    for (const KeySet& set : sets) {
        SCOPED_TRACE(set.name);
        std::mt19937 rng(99);
        RecordTable table;
        std::map<uintptr_t, AllocationRecord> reference;
        for (int step = 0; step < 20000; ++step) {
            const uintptr_t key = set.key(rng() % 700);
            if (rng() % 3 != 0) {
                const bool fresh = reference.count(key) == 0;
                const RecordTable::Added added = table.Insert(key, RecordFor(key));
                ASSERT_EQ(added, fresh ? RecordTable::Added::kNew : RecordTable::Added::kPresent) << step;
                reference.emplace(key, RecordFor(key));
            } else {
                uint32_t size = 0;
                const bool held = reference.erase(key) == 1;
                ASSERT_EQ(table.Erase(key, &size), held) << step;
                if (held) {
                    EXPECT_EQ(size, RecordFor(key).m_Size);
                }
            }
            ASSERT_EQ(table.Size(), reference.size());
            if (step % 1000 == 0) {
                for (uint32_t i = 0; i < 700; ++i) {
                    const uintptr_t probe = set.key(i);
                    const AllocationRecord* found = table.Find(probe);
                    auto it = reference.find(probe);
                    ASSERT_EQ(found != nullptr, it != reference.end()) << step << " key " << i;
                    if (found) {
                        EXPECT_EQ(found->m_Serial, it->second.m_Serial);
                    }
                }
            }
        }
    }
}

TEST(RecordTable, KeepsTheFirstRecordOfAKeyAndRefusesNull) {
    RecordTable table;
    EXPECT_EQ(table.Insert(0x40, AllocationRecord{"first", 8, 8, 1, 0}), RecordTable::Added::kNew);
    EXPECT_EQ(table.Insert(0x40, AllocationRecord{"second", 9, 9, 2, 0}), RecordTable::Added::kPresent);
    ASSERT_NE(table.Find(0x40), nullptr);
    EXPECT_STREQ(table.Find(0x40)->m_Tag, "first");
    EXPECT_EQ(table.Insert(0, AllocationRecord{}), RecordTable::Added::kNoRoom);
    EXPECT_EQ(table.Find(0), nullptr);
    uint32_t size = 0;
    EXPECT_FALSE(table.Erase(0x50, &size));
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(0x40), nullptr);
    EXPECT_EQ(table.Insert(0x40, AllocationRecord{"again", 1, 1, 3, 0}), RecordTable::Added::kNew);
}

// Every table starts on one shared empty slot and counts the room it has left: a fresh table finds
// nothing, whatever another did, and a cleared one counts its records again from zero through its
// next growth.
TEST(RecordTable, FreshAndClearedTablesFindNothingAndCountAgain) {
    RecordTable used;
    for (uintptr_t key = 0x1000; key < 0x1000 + 100 * 0x30; key += 0x30) used.Insert(key, RecordFor(key));
    RecordTable fresh;
    uint32_t size = 0;
    EXPECT_EQ(fresh.Size(), 0u);
    EXPECT_EQ(fresh.Find(0x1000), nullptr);
    EXPECT_FALSE(fresh.Erase(0x1000, &size));
    EXPECT_EQ(fresh.Size(), 0u);

    used.Clear();
    EXPECT_EQ(used.Size(), 0u);
    EXPECT_EQ(used.Find(0x1000), nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Twice the count that filled it before, so that it grows again after the clear.
        for (uintptr_t i = 0; i < 200; ++i) {
            ASSERT_EQ(used.Insert(0x9000 + 0x40 * i, RecordFor(i)), RecordTable::Added::kNew);
            ASSERT_EQ(used.Size(), i + 1);
        }
        for (uintptr_t i = 0; i < 200; i += 2) ASSERT_TRUE(used.Erase(0x9000 + 0x40 * i, &size));
        EXPECT_EQ(used.Size(), 100u);
        for (uintptr_t i = 0; i < 200; ++i)
            EXPECT_EQ(used.Find(0x9000 + 0x40 * i) != nullptr, i % 2 == 1) << i;
        used.Clear();
        EXPECT_EQ(used.Size(), 0u);
    }
}

}  // namespace
}  // namespace prj
