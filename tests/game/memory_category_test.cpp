/*
 * Checks the heaps kept for the memory categories: the first request creates all of them, blocks
 * come from the arena and go back to it, and unknown categories get null and change no counts. The
 * heaps are shared by the whole process, so the later tests compare counts with values read at
 * their start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/memory/arena.h"
#include "game/memory_category.h"
#include "util/heap/heap_cmalloc.h"

TEST(MemoryCategory, FirstUseCreatesAllFiveHeapsOnce) {
    // Before any other call (each test runs in its own process).
    ASSERT_NE(MemCat_GetHeap(MEMC_DEBUG), nullptr);
    prj::HeapCMalloc* heaps[MEMC_COUNT];
    for (int32_t category = 0; category < MEMC_COUNT; ++category) {
        heaps[category] = MemCat_GetHeap(category);
        ASSERT_NE(heaps[category], nullptr) << category;
        for (int32_t other = 0; other < category; ++other) EXPECT_NE(heaps[other], heaps[category]);
    }
    heaps[MEMC_TMP]->UpdateStatistics();
    EXPECT_STREQ(heaps[MEMC_TMP]->GetStatistics().name, "MEMC_TMP");
    // The heaps exist by now, so a second initialisation answers null and must leave them in
    // place, as the next check shows.
    EXPECT_EQ(MemCat_InitHeaps(), nullptr);
    EXPECT_EQ(MemCat_GetHeap(MEMC_SYS), heaps[MEMC_SYS]);
}

TEST(MemoryCategory, BlocksLieInTheArenaAndGoBackToTheirHeap) {
    // Other tests of the same process may have used the heap before: count from here.
    prj::HeapCMalloc* heap = MemCat_GetHeap(MEMC_SYS);
    const uint64_t allocationsBefore = heap->AllocationCount();
    const uint64_t freesBefore = heap->FreeCount();
    void* block = MemCat_Alloc(MEMC_SYS, 4096, "MemoryCategory test");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(arena::Contains(block));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    // Writes the full length, so a block smaller than requested has a chance to show up.
    memset(block, 0xA5, 4096);
    EXPECT_EQ(heap->AllocationCount(), allocationsBefore + 1);
    MemCat_Free(MEMC_SYS, block);
    EXPECT_EQ(heap->FreeCount(), freesBefore + 1);
    // Size 0 for the freed address shows that the arena has the block back as well, beyond the
    // heap's own free count.
    EXPECT_EQ(arena::CarvedSize(block), 0u);
}

TEST(MemoryCategory, UnknownCategoryGivesNullAndAllocatesNothing) {
    EXPECT_EQ(MemCat_GetHeap(5), nullptr);
    EXPECT_EQ(MemCat_GetHeap(-1), nullptr);
    uint64_t countsBefore[MEMC_COUNT];
    for (int32_t category = 0; category < MEMC_COUNT; ++category) {
        countsBefore[category] = MemCat_GetHeap(category)->AllocationCount();
    }
    // Read after the loop above, whose GetHeap calls may create the heaps and so take arena
    // memory.
    uint64_t freeBefore = arena::FreeBytes();
    EXPECT_EQ(MemCat_Alloc(7, 64, "x"), nullptr);
    EXPECT_EQ(MemCat_Alloc(-1, 64, "x"), nullptr);
    EXPECT_EQ(arena::FreeBytes(), freeBefore);
    MemCat_Free(5, nullptr);
    for (int32_t category = 0; category < MEMC_COUNT; ++category) {
        EXPECT_EQ(MemCat_GetHeap(category)->AllocationCount(), countsBefore[category]) << category;
    }
}
