/*
 * Checks the alignment arithmetic and the aligned allocation pair with small tables and edge
 * values. The helpers do not reject odd input: rounding returns the value unchanged when the
 * alignment is not a power of two, while AlignedAllocate answers null.
 */
#include "util/heap/heap_alignment.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace prj {
namespace {

TEST(HeapAlignment, RoundUpToAlignment) {
    struct Case {
        // 17 at 16 rounds up to 32. An alignment of 0, 3 or 48 leaves the value as it is, so a
        // caller cannot tell this from a value already aligned.
        uint32_t value, alignment, expected;
    } const cases[] = {
        {0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 16, 32},   {0x10000, 64, 0x10000},
        {5, 0, 5},  {5, 3, 5},   {5, 1, 5},    {100, 48, 100}, {0xFFFFFFF1u, 16, 0},  // wraps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundUpToAlignment(c.value, c.alignment), c.expected) << c.value << " at " << c.alignment;
    }
}

TEST(HeapAlignment, PowerOfTwoAndCeilLog2) {
    struct Case {
        uint32_t value;
        bool power;
        uint32_t ceil_log2;
    } const cases[] = {
        {0, false, 1},
        {1, true, 0},
        {2, true, 1},
        {3, false, 2},
        {8, true, 3},
        {9, false, 4},
        {0x80000000u, true, 31},
        {0xFFFFFFFFu, false, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPowerOfTwo(c.value), c.power) << c.value;
        EXPECT_EQ(CeilLog2(c.value), c.ceil_log2) << c.value;
    }
}

TEST(HeapAlignment, AlignedAllocateHonoursAlignmentAndZeroSize) {
    // The layer's start-up check: zero bytes at alignment 4, the matching free, a free of null.
    void* tiny = AlignedAllocate(0, 4);
    ASSERT_NE(tiny, nullptr);
    AlignedFree(tiny);
    AlignedFree(nullptr);

    for (size_t alignment : {8u, 64u, 4096u}) {
        void* p = AlignedAllocate(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        AlignedFree(p);
    }
    EXPECT_EQ(AlignedAllocate(16, 48), nullptr) << "not a power of two";
}

}  // namespace
}  // namespace prj
