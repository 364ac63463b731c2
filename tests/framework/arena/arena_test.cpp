/*
 * Checks the page arena and the 32-bit pointers that are stored as offsets into it. A test carves
 * ranges with AllocatePages, writes to them, returns them with FreePages and watches the contents
 * and the counters for free, kept and resident bytes. The arena is one per process and its state
 * carries over from test to test, so counter checks compare with a value read beforehand, and the
 * tests give their ranges back. The last tests store arena offsets in records and read the arena
 * through the Win32 memory status call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/memory/ptr32.h"
#include "platform/win32/memory_status.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

namespace {

struct Record {
    uint32_t value;
    Ptr32<Record> next;  // stored layout: 4 + 4 bytes
};
// With a plain 8-byte pointer, alignment would pad the record to 16 bytes.
static_assert(sizeof(Record) == 8);

}  // namespace

TEST(Arena, ReservesOnceAndCarvesCommittedZeroedPages) {
    ASSERT_TRUE(arena::Init());
    uintptr_t base = arena::g_base;
    ASSERT_TRUE(arena::Init());
    EXPECT_EQ(arena::g_base, base) << "a second Init keeps the reservation";

    auto* p = static_cast<unsigned char*>(arena::AllocatePages(10000));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(arena::ContainsRange(p, 10000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % arena::kPageSize, 0u);
    // Sizes round up to whole pages: 10000 bytes need three pages of 4096, which is 12288. The
    // zero check and the fill below run to that rounded end, not just to the requested size.
    EXPECT_EQ(arena::CarvedSize(p), 12288u);
    for (size_t i = 0; i < 12288; ++i) ASSERT_EQ(p[i], 0) << i;
    memset(p, 0xAB, 12288);
    EXPECT_TRUE(arena::FreePages(p));
    EXPECT_EQ(arena::CarvedSize(p), 0u);
    EXPECT_FALSE(arena::FreePages(p)) << "a range is returned once";
}

TEST(Arena, ReusedPagesComeBackZeroed) {
    auto* first = static_cast<unsigned char*>(arena::AllocatePages(arena::kPageSize));
    ASSERT_NE(first, nullptr);
    memset(first, 0x5A, arena::kPageSize);
    ASSERT_TRUE(arena::FreePages(first));
    auto* again = static_cast<unsigned char*>(arena::AllocatePages(arena::kPageSize));
    ASSERT_NE(again, nullptr);
    for (size_t i = 0; i < arena::kPageSize; ++i) ASSERT_EQ(again[i], 0);
    arena::FreePages(again);
}

TEST(Arena, TouchedPagesReturnedComeBackZeroedToEveryCarveThatCoversThem) {
    // A returned range keeps its touched pages for the next carve; carves that cover only part
    // of it, or several such ranges, must still see zeros everywhere.
    constexpr size_t kPages = 6;
    auto* first = static_cast<unsigned char*>(arena::AllocatePages(kPages * arena::kPageSize));
    ASSERT_NE(first, nullptr);
    memset(first, 0xC3, kPages * arena::kPageSize);
    ASSERT_TRUE(arena::FreePages(first));

    // First fit hands out lower holes first: carve two pages at a time until the returned range
    // is covered (the carves below it fill the holes that precede it).
    std::vector<unsigned char*> carves;
    // Six pages in carves of two take three hits. The carves are held until the end, because a
    // freed one would be handed out again and the search would not move up to the returned range.
    size_t coveredPages = 0;
    for (int i = 0; i < 100000 && coveredPages < kPages; ++i) {
        auto* p = static_cast<unsigned char*>(arena::AllocatePages(2 * arena::kPageSize));
        ASSERT_NE(p, nullptr);
        carves.push_back(p);
        if (p >= first && p < first + kPages * arena::kPageSize) {
            coveredPages += 2;
            for (size_t b = 0; b < 2 * arena::kPageSize; ++b) ASSERT_EQ(p[b], 0) << "page byte " << b;
        }
    }
    EXPECT_EQ(coveredPages, kPages);
    for (unsigned char* p : carves) arena::FreePages(p);
}

TEST(Arena, KeptBytesCountTheTouchedPagesOfAReturnedRangeUntilACarveCoversThem) {
    constexpr size_t kPages = 4;
    auto* range = static_cast<unsigned char*>(arena::AllocatePages(kPages * arena::kPageSize));
    ASSERT_NE(range, nullptr);
    // Counted after the carve, which may itself have taken kept pages of earlier ranges back.
    const uint64_t before = arena::KeptBytes();
    memset(range, 0x77, kPages * arena::kPageSize);
    ASSERT_TRUE(arena::FreePages(range));
    // All four pages were written, so the count grows by 4 * 4096 = 16384 bytes.
    EXPECT_EQ(arena::KeptBytes(), before + kPages * arena::kPageSize);

    std::vector<void*> carves;
    bool covered = false;
    for (int i = 0; i < 100000 && !covered; ++i) {
        carves.push_back(arena::AllocatePages(kPages * arena::kPageSize));
        ASSERT_NE(carves.back(), nullptr);
        covered = carves.back() == range;
    }
    EXPECT_TRUE(covered);
    // At most, not equal: carves made on the way to the range can also take kept pages of earlier
    // ranges, which lowers the count below the starting value.
    EXPECT_LE(arena::KeptBytes(), before) << "the carve took the kept pages back";
    for (void* p : carves) arena::FreePages(p);
}

TEST(Arena, CarvedResidentBytesCountTheTouchedPagesOfCarvedRangesOnly) {
    constexpr size_t kPages = 4;
    const uint64_t before = arena::CarvedResidentBytes();
    auto* range = static_cast<unsigned char*>(arena::AllocatePages(kPages * arena::kPageSize));
    ASSERT_NE(range, nullptr);
    // Writing every page makes the expected growth exactly 16384 bytes, whether the carve got
    // fresh pages or ones kept from an earlier range.
    memset(range, 0x3C, kPages * arena::kPageSize);
    EXPECT_EQ(arena::CarvedResidentBytes(), before + kPages * arena::kPageSize);
    ASSERT_TRUE(arena::FreePages(range));
    EXPECT_EQ(arena::CarvedResidentBytes(), before) << "a returned range is not carved";
}

TEST(Arena, LargeBudgetsCostNothingUntilTouched) {
    // Hundreds of MiB are budgets: carving them commits address space, not memory.
    ASSERT_TRUE(arena::Init());
    uint64_t freeBefore = arena::FreeBytes();
    void* big = arena::AllocatePages(size_t{800} << 20);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(freeBefore - arena::FreeBytes(), uint64_t{800} << 20);
    // Writing just the last byte shows that the far end is usable while touching a single page.
    static_cast<char*>(big)[(size_t{800} << 20) - 1] = 1;
    EXPECT_TRUE(arena::FreePages(big));
    EXPECT_EQ(arena::FreeBytes(), freeBefore);
}

TEST(Arena, FirstPageIsNeverHandedOut) {
    std::vector<void*> pages;
    for (int i = 0; i < 8; ++i) {
        void* p = arena::AllocatePages(1);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(arena::OffsetOf(p), arena::kPageSize);
        pages.push_back(p);
    }
    for (void* p : pages) arena::FreePages(p);
    // Offset 0 stands for null in Ptr32, so no object may live in the first page.
    EXPECT_EQ(arena::AtOffset(0), nullptr);
}

TEST(Arena, RejectsForeignPointersAndOversizedRequests) {
    int local = 0;
    EXPECT_FALSE(arena::Contains(&local));
    EXPECT_FALSE(arena::FreePages(&local));
    EXPECT_EQ(arena::AllocatePages(size_t{1} << 33), nullptr);
    void* p = arena::AllocatePages(8192);
    ASSERT_NE(p, nullptr);
    // This address is page-aligned and lies inside the two-page carve, so only the check for a
    // range start can refuse it.
    EXPECT_FALSE(arena::FreePages(static_cast<char*>(p) + 4096)) << "not the start of a carved range";
    EXPECT_FALSE(arena::ContainsRange(p, size_t{1} << 33));
    arena::FreePages(p);
}

TEST(Ptr32, OffsetRoundTripAndNull) {
    auto* records = static_cast<Record*>(arena::AllocatePages(sizeof(Record) * 2));
    ASSERT_NE(records, nullptr);
    Record& a = records[0];
    Record& b = records[1];
    b.value = 42;

    // The pages arrive zeroed and no constructor has run, so a zero offset must already read as
    // null.
    EXPECT_FALSE(a.next);
    EXPECT_EQ(a.next.get(), nullptr);
    a.next = &b;
    EXPECT_EQ(a.next.offset, arena::OffsetOf(&b));
    EXPECT_EQ(a.next.get(), &b);
    EXPECT_EQ(a.next->value, 42u);
    a.next = nullptr;
    EXPECT_EQ(a.next.offset, 0u);

    // A copied record keeps pointing at the same target: offsets are arena-wide.
    a.next = &b;
    // The copy lives on the stack: only the target of a Ptr32 has to be in the arena, not the slot
    // itself.
    Record copy;
    memcpy(&copy, &a, sizeof(Record));
    EXPECT_EQ(copy.next.get(), &b);
    arena::FreePages(records);
}

TEST(Ptr32, TargetOutsideTheArenaIsRejected) {
    Record outside{};
    Ptr32<Record> slot;
    EXPECT_FALSE(slot.trySet(&outside));
    EXPECT_EQ(slot.offset, 0u) << "a rejected target leaves the slot unchanged";

    testsupport::PrintCapture capture;
    testsupport::TrapCatcher catcher;
    // trySet reports a bad target by returning false, while set prints a message and traps; the
    // catcher turns that trap into an exception the test can expect.
    EXPECT_THROW(slot.set(&outside), testsupport::TrapRaised);
    EXPECT_NE(capture.Text().find("lies outside the memory arena"), std::string::npos);
}

TEST(Arena, MemoryStatusReportsTheArenaAsAddressSpace) {
    ASSERT_TRUE(arena::Init());
    // dwLength is left unset here, so the call itself must fill it in.
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    // 4 GiB less one page: 0x100000000 - 0x1000.
    EXPECT_EQ(status.dwTotalVirtual, 0xFFFFF000u);
    EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}
