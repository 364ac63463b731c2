/*
 * Exercises the VoHl block heap, which keeps used and free blocks inside one caller-supplied
 * memory area, and then the VoHeap object over such an area. A typical test sets up a TestArea
 * with VoHlInit, works on it with VoHlAlloc and VoHlFree, and compares pointers, VoHeapStats and
 * captured print text with exact values. The numbers follow from the layout: the first block
 * header at offset 64, 48 header bytes ahead of the data, and allocation from the top of a free
 * block downwards. Many tests end with VoHlCheck, which confirms that the block chain and the
 * lists still agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_heap_layout.h"
#include "heap_test_support.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

using testsupport::PrintCapture;
using testsupport::TrapCatcher;
using testsupport::TrapRaised;

namespace {

// Heap messages print this caller value in lower-case hex, which is why the VoHlCheck texts below
// end in "@ 5a". VoHlInit also stores it in the area, where VoHlGetOwner reads it back.
constexpr uint32_t kOwner = 0x5A;

VoHeapStats Stats(void* area) {
    VoHeapStats s{};
    VoHlGetStats(area, &s, kOwner);
    return s;
}

// Turns a block pointer into a distance from the area's start, so expected positions hold wherever
// the arena places the area.
uint32_t Offset(const TestArea& area, const void* p) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - area.base);
}

// Expects a trap of the block heap with the given message.
template <class F>
void ExpectHeapTrap(F&& call, const std::string& message) {
    // Lives outside the try block, so the text printed ahead of the trap can still be read after
    // the exception has unwound the call.
    PrintCapture capture;
    TrapCatcher catcher;
    try {
        call();
        // Reached only when the call returned normally. ADD_FAILURE does not throw, so the message
        // check below still runs and shows what was printed instead.
        ADD_FAILURE() << "no trap for " << message;
    } catch (const TrapRaised& trap) {
        EXPECT_EQ(trap.trapClass, 2);
    }
    EXPECT_NE(capture.Text().find(message), std::string::npos) << capture.Text();
}

}  // namespace

TEST(VoHlInit, FirstDataOffsetAndFreeBlock) {
    struct Case {
        // The first data address is the lowest aligned one that leaves 112 bytes for the two
        // headers. Alignment counts from address zero, not from the area's start: with shift 4 and
        // alignment 16, 4 + 112 = 116 rounds up to 128, which is 124 from the start. With shift 8
        // and alignment 256, 120 rounds up to 256, giving 248.
        uint32_t shift, alignment, firstData;
    } cases[] = {{0, 16, 112}, {0, 4, 112}, {0, 32, 128}, {0, 64, 128}, {4, 16, 124}, {8, 256, 248}};
    for (const Case& c : cases) {
        TestArea area(8192);
        uint8_t* start = area.base + c.shift;
        ASSERT_EQ(VoHlInit(start, 4096, c.alignment, kOwner), 1);
        uint8_t* first = static_cast<uint8_t*>(VoHlFirstFree(start, kOwner));
        EXPECT_EQ(first - start, c.firstData) << c.alignment << " +" << c.shift;
        // A fresh heap is a single free block whose data reaches to the area's end, so its size is
        // the area size less the first data offset, for instance 4096 - 112 = 3984.
        EXPECT_EQ(VoMemGetSize(first), 4096 - c.firstData);
        EXPECT_EQ(VoMemGetState(first), VO_MEM_STATE_FREE);
        VoHeapStats s = Stats(start);
        EXPECT_EQ(s.heapSize, 4096u);
        EXPECT_EQ(s.blockCount, 1u);
        EXPECT_EQ(s.freeCount, 1u);
        EXPECT_EQ(s.usedCount, 0u);
        EXPECT_EQ(VoHlFirstUsed(start, kOwner), nullptr);
        EXPECT_EQ(VoHlGetAlignment(start), c.alignment);
        EXPECT_EQ(VoHlGetOwner(start), kOwner);
        EXPECT_EQ(std::memcmp(start, "VOHL", 4), 0);
        EXPECT_EQ(VoHlCheck(start, kOwner), 1);
    }
}

TEST(VoHlInit, RejectsTooSmallAreasAndBadAlignment) {
    TestArea area(4096);
    PrintCapture capture;
    // The first data would start at 112, exactly the area's size, which leaves no data byte. At
    // least one is required, as the pair of 124 and 125 below shows for a start shifted by 4.
    EXPECT_EQ(VoHlInit(area.base, 112, 16, 0x77), 0);
    EXPECT_EQ(capture.Text(), "00000000/too small heap area @ 77\n");
    EXPECT_EQ(VoHlInit(area.base + 4, 124, 16, 0x77), 0);  // first data at 124
    EXPECT_EQ(VoHlInit(area.base + 4, 125, 16, 0x77), 1);
    // Drops the size message, so the search below can only match text printed for the two bad
    // alignments, 0 and 6.
    capture.Clear();
    EXPECT_EQ(VoHlInit(area.base, 4096, 0, 1), 0);
    EXPECT_EQ(VoHlInit(area.base, 4096, 6, 1), 0);
    EXPECT_NE(capture.Text().find("illegal heap alignment"), std::string::npos);
}

// The whole range from start to start + size has to lie in arena memory. Null and static storage
// fail at once; the last case has a valid start but claims 8192 bytes of a 4096-byte area. Unlike
// a too small size, which returns 0, this traps.
TEST(VoHlInit, AreaOutsideTheArenaTraps) {
    static uint8_t outside[1024];
    ExpectHeapTrap([] { VoHlInit(nullptr, 4096, 16, 0x12); }, "Illegal memory area @ 12");
    ExpectHeapTrap([] { VoHlInit(outside, sizeof(outside), 16, 0x12); }, "Illegal memory area @ 12");
    TestArea area(4096);
    uint8_t* start = area.base;
    ExpectHeapTrap([start] { VoHlInit(start, 8192, 16, 0x12); }, "Illegal memory area @ 12");
}

TEST(VoHlAlloc, TakesTheEndOfTheFreeBlockAndSplitsPastNinetySixBytes) {
    // Free block: header at 64, data 112..4096. Data goes at the highest 16-aligned address.
    struct Case {
        // For a request of 100, 4096 - 100 = 3996 rounds down to data at 3984, so the block is
        // 4096 - 3984 = 112 bytes long. Its header sits at 3936, and the free block keeps 3936 -
        // 112 = 3824. For 3888 the data would start at 208 with its header at 160, only 96 above
        // the free header at 64; there is no split then, and the caller gets all 3984 bytes from
        // offset 112.
        uint32_t request, data, size, freeSize, blocks;
    } cases[] = {
        {100, 3984, 112, 3824, 2},  // split; the tail keeps the alignment slack
        {3872, 224, 3872, 64, 2},   // new header 112 above the free header: split
        {3888, 112, 3984, 0, 1},    // new header exactly 96 above: whole block taken
        {3984, 112, 3984, 0, 1},    // exact fit
        {0, 4096, 0, 3936, 2},      // empty block at the very end
    };
    for (const Case& c : cases) {
        TestArea area(4096);
        ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
        void* p = VoHlAlloc(area.base, c.request, 0x33);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(Offset(area, p), c.data) << c.request;
        // The reported size is that of the block, not of the request, so it can exceed what was
        // asked for by alignment slack or by an unsplit remainder.
        EXPECT_EQ(VoMemGetSize(p), c.size) << c.request;
        EXPECT_EQ(VoMemGetOwner(p), 0x33u);
        EXPECT_EQ(VoMemGetRefCount(p), 0u);
        VoHeapStats s = Stats(area.base);
        EXPECT_EQ(s.blockCount, c.blocks) << c.request;
        EXPECT_EQ(s.usedCount, 1u);
        EXPECT_EQ(s.freeBytes, c.freeSize) << c.request;
        EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
    }
}

// Each successful allocation takes the next serial. The failed one in between uses none, and a
// freed block's number is not handed out again, so the third success gets 18.
TEST(VoHlAlloc, SerialStartsAtSixteenAndFailsWhenNothingFits) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
    void* a = VoHlAlloc(area.base, 64, 0);
    void* b = VoHlAlloc(area.base, 64, 0);
    EXPECT_EQ(VoMemGetSerial(a), 16u);
    EXPECT_EQ(VoMemGetSerial(b), 17u);
    EXPECT_EQ(VoHlFirstUsed(area.base, kOwner), b);  // most recent first
    // Address order: the front free block, b, a.
    EXPECT_EQ(VoMemNextBlock(VoHlFirstFree(area.base, kOwner)), b);
    EXPECT_EQ(VoMemNextBlock(b), a);
    EXPECT_EQ(VoMemNextBlock(a), nullptr);
    // Even an empty area of this size has only 3984 data bytes, so 4000 can never fit. The plain
    // VoHl call reports this by null alone, without a trap.
    EXPECT_EQ(VoHlAlloc(area.base, 4000, 0), nullptr);
    VoHlFree(a, 0);
    EXPECT_EQ(VoMemGetSerial(VoHlAlloc(area.base, 64, 0)), 18u);
}

TEST(VoHlAlloc, BestFitFromTheFreeListInAscendingSize) {
    TestArea area(8192);
    ASSERT_EQ(VoHlInit(area.base, 8192, 16, kOwner), 1);
    // Carve free holes of 512, 128 and 256 bytes separated by used blocks.
    std::vector<void*> blocks;
    // Allocation works downwards, so blocks[0] ends at the area's end and each later block lies
    // directly below the one before. The 64-byte blocks at odd indexes stay in use and keep the
    // holes from merging when their neighbours are freed.
    for (uint32_t size : {512u, 64u, 128u, 64u, 256u, 64u}) blocks.push_back(VoHlAlloc(area.base, size, 0));
    VoHlFree(blocks[0], 0);
    VoHlFree(blocks[2], 0);
    VoHlFree(blocks[4], 0);
    // The first entry of the free list is the smallest hole, although it was neither the first nor
    // the last one freed. The search can therefore stop at the first block that is large enough.
    EXPECT_EQ(VoMemGetSize(VoHlFirstFree(area.base, kOwner)), 128u);
    // 200 fits the 256 hole first; the 512 hole and the front stay.
    void* p = VoHlAlloc(area.base, 200, 0);
    // Within the 256 hole, 200 bytes would start 48 above the hole's own data. That is too close
    // to split, so the allocation takes the hole whole and p equals blocks[4]. The range check
    // would also accept a position further up in the hole.
    EXPECT_GE(p, blocks[4]);
    EXPECT_LT(static_cast<uint8_t*>(p), static_cast<uint8_t*>(blocks[4]) + 256);
    EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
}

// Frees three adjacent blocks in an order that reaches each merge case: c joins the free block
// below it, a has a used block below and the area's end above, and b finally joins free blocks on
// both sides.
TEST(VoHlFree, MergesWithBothNeighbours) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
    void* a = VoHlAlloc(area.base, 100, 0);  // highest
    void* b = VoHlAlloc(area.base, 100, 0);
    void* c = VoHlAlloc(area.base, 100, 0);
    EXPECT_EQ(Stats(area.base).blockCount, 4u);
    EXPECT_EQ(VoHlFree(c, 0), 1);  // merges into the front free block
    EXPECT_EQ(Stats(area.base).blockCount, 3u);
    // Merging wipes the absorbed header's tag, so a stale pointer reads as no block at all. A
    // block freed without a merge, like a below, keeps its header and reads as free.
    EXPECT_EQ(VoMemGetState(c), VO_MEM_STATE_NONE);  // absorbed: no longer a block
    EXPECT_EQ(VoHlFree(a, 0), 1);  // no free neighbour
    EXPECT_EQ(Stats(area.base).blockCount, 3u);
    EXPECT_EQ(Stats(area.base).freeCount, 2u);
    EXPECT_EQ(VoMemGetState(a), VO_MEM_STATE_FREE);
    EXPECT_EQ(VoHlFree(b, 0), 1);  // between two free blocks
    VoHeapStats s = Stats(area.base);
    EXPECT_EQ(s.blockCount, 1u);
    EXPECT_EQ(s.freeCount, 1u);
    // All three data sizes and their 48-byte headers have returned to the single block, which is
    // again as large as after VoHlInit.
    EXPECT_EQ(s.freeBytes, 4096u - 112u);
    EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
    // Both absorbed headers are gone, the upper one taken over by its lower neighbour.
    for (void* gone : {a, b, c}) EXPECT_EQ(VoMemGetState(gone), VO_MEM_STATE_NONE);
    EXPECT_EQ(VoMemGetState(VoHlFirstFree(area.base, kOwner)), VO_MEM_STATE_FREE);
}

TEST(VoHlFree, NullAndIllegalCallsPrintAndChangeNothing) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
    void* keep = VoHlAlloc(area.base, 64, 0);
    void* a = VoHlAlloc(area.base, 64, 0);
    void* b = VoHlAlloc(area.base, 64, 0);
    // The used blocks keep above and b below stop a from merging. Its header therefore survives as
    // a free one, and freeing it again below is a true double free.
    VoHlFree(a, 0);
    VoHeapStats before = Stats(area.base);
    PrintCapture capture;
    EXPECT_EQ(VoHlFree(nullptr, 0x21), 0);
    EXPECT_EQ(capture.Text(), "INFO: pointer is NULL. @ 21.\n");
    static uint8_t outside[64];
    // Three pointers without a used header 48 bytes ahead of them: a block already free, an
    // address inside a block's data, and static memory. The last starts at outside + 48, so the
    // header read stays within the array.
    for (void* p :
         {a, static_cast<void*>(static_cast<uint8_t*>(keep) + 16), static_cast<void*>(outside + 48)}) {
        capture.Clear();
        EXPECT_EQ(VoHlFree(p, 0x21), 0);
        EXPECT_EQ(capture.Text(), "00000000/Illegal free call @ 21.\n");
    }
    VoHeapStats after = Stats(area.base);
    // Compares the whole statistics structure, so a refused call that changed any counter or byte
    // total would show up.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(VoMemGetState(b), VO_MEM_STATE_USED);
    EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
}

TEST(VoHlFree, ForgedHeadersOutsideTheAlignedBlockSpaceAreRefused) {
    // A copy of a real used header placed where no block can start: only the position tells it
    // from the original. The area is the one last used, so its fast release path judges them.
    TestArea memory(8192);
    ASSERT_EQ(VoHlInit(memory.base, 4096, 16, kOwner), 1);
    // Its 256 data bytes give room for the misaligned copy, which starts at holder + 2 and covers
    // 48 bytes without touching another block.
    void* holder = VoHlAlloc(memory.base, 256, 0);
    void* victim = VoHlAlloc(memory.base, 64, 0);
    ASSERT_NE(victim, nullptr);
    struct Case {
        const char* where;
        // Points 48 bytes past the forged header, as a real block's data pointer would. VoHlFree
        // steps back by the header size and finds a fully valid looking used header there.
        uint8_t* data;
    } cases[] = {
        {"2 bytes off the 4-byte grid", static_cast<uint8_t*>(holder) + 2 + vomem::kBlockHeaderSize},
        {"past the area's end", memory.base + 4096 + vomem::kBlockHeaderSize},
        {"before the first block", memory.base + vomem::kAreaHeaderSize + vomem::kBlockHeaderSize - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const VoHeapStats before = Stats(memory.base);
        // The copy overwrites live bytes; in the last case these belong to the area header and the
        // first block's header. They must be put back before Stats and VoHlCheck read the area
        // again.
        uint8_t saved[vomem::kBlockHeaderSize];
        uint8_t* header = c.data - vomem::kBlockHeaderSize;
        std::memcpy(saved, header, sizeof saved);
        std::memcpy(header, vomem::HeaderOf(victim), vomem::kBlockHeaderSize);
        PrintCapture capture;
        EXPECT_EQ(VoHlFree(c.data, 0x21), 0);
        EXPECT_EQ(capture.Text(), "00000000/Illegal free call @ 21.\n");
        std::memcpy(header, saved, sizeof saved);
        const VoHeapStats after = Stats(memory.base);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        EXPECT_EQ(VoHlCheck(memory.base, kOwner), 1);
    }
    // The original header, whose bytes were copied in each case, is still accepted at its own
    // position. The refusals thus did not come from its contents.
    EXPECT_EQ(VoHlFree(victim, 0), 1);
}

TEST(VoHlFree, AnAreaWhoseRangeTheArenaTookBackIsRefusedWithoutBeingRead) {
    // The area is the one last used, verified carved, when its range goes back to the arena (and
    // becomes inaccessible): a release or allocation that still trusted the range would fault.
    // Another area, in a range of its own, keeps working.
    TestArea other(4096);
    ASSERT_EQ(VoHlInit(other.base, 4096, 16, kOwner), 1);
    void* kept = VoHlAlloc(other.base, 64, 0);
    ASSERT_NE(kept, nullptr);
    // Taken straight from the arena instead of through TestArea, because the test itself has to
    // give the range back while pointers into it are still held.
    void* range = arena::AllocatePages(8192);
    ASSERT_EQ(VoHlInit(range, 8192, 16, kOwner), 1);
    void* stale = VoHlAlloc(range, 64, 0);
    // Makes this range the area last used, after other was set up and used earlier. The release
    // and the allocation below then meet the remembered area and not a fresh lookup.
    ASSERT_NE(VoHlAlloc(range, 64, 0), nullptr);
    ASSERT_TRUE(arena::FreePages(range));
    {
        // The braces end this capture before ExpectHeapTrap opens its own. A stale block is
        // refused with a message and 0, while an allocation that names the stale area traps.
        PrintCapture capture;
        EXPECT_EQ(VoHlFree(stale, 0x21), 0);
        EXPECT_EQ(capture.Text(), "00000000/Illegal free call @ 21.\n");
    }
    ExpectHeapTrap([&] { VoHlAlloc(range, 64, 0x21); }, "Illegal heap area @ 21");
    EXPECT_EQ(VoHlFree(kept, 0), 1);
    EXPECT_NE(VoHlAlloc(other.base, 64, 0), nullptr);
    EXPECT_EQ(VoHlCheck(other.base, kOwner), 1);
}

// A new block has count 0 and one holder. Each free of a referenced block only lowers the count
// and still returns 1, so after two VoMemAddRef calls the third free is the one that releases the
// block.
TEST(VoHlFree, ReferencesDelayTheRelease) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
    void* p = VoHlAlloc(area.base, 64, 0);
    EXPECT_EQ(VoMemAddRef(p), p);
    EXPECT_EQ(VoMemAddRef(p), p);
    EXPECT_EQ(VoMemGetRefCount(p), 2u);
    EXPECT_EQ(VoHlFree(p, 0), 1);
    EXPECT_EQ(VoHlFree(p, 0), 1);
    EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_USED);
    EXPECT_EQ(VoHlFree(p, 0), 1);
    EXPECT_EQ(Stats(area.base).usedCount, 0u);

    void* q = VoHlAlloc(area.base, 64, 0);
    // Sets the count to its highest value directly, since it can't be reached by calls in
    // reasonable time. One more reference would wrap it to 0 and let the next free release a block
    // still in use, so VoMemAddRef returns null and leaves the count as it is.
    vomem::HeaderOf(q)->refCount = 0xFFFFFFFFu;
    PrintCapture capture;
    EXPECT_EQ(VoMemAddRef(q, 0x44), nullptr);
    EXPECT_EQ(capture.Text(), "INFO: Too many references. @ 44\n");
    EXPECT_EQ(VoMemGetRefCount(q), 0xFFFFFFFFu);
}

TEST(VoHlCheck, ReportsEachKindOfDamage) {
    struct Case {
        const char* message;
        // Receives the area's start, the newest used block and the first free block, and breaks
        // exactly one thing. Cases that swap a used tag for a free one, or the reverse, pass the
        // chain walk, which accepts both tags, and are caught only by the list walks.
        void (*damage)(uint8_t* area, void* used, void* free);
    } cases[] = {
        {"Bad heap area @ 5a", [](uint8_t* a, void*, void*) { a[0] = 'X'; }},
        {"Bad heap block count @ 5a",
         [](uint8_t* a, void*, void*) { reinterpret_cast<vomem::AreaHeader*>(a)->blockCount++; }},
        {"Bad heap block chain @ 5a", [](uint8_t*, void* u, void*) { vomem::HeaderOf(u)->tag = 0x12345678; }},
        {"Bad heap block chain @ 5a", [](uint8_t*, void* u, void*) { vomem::HeaderOf(u)->physNext = 8; }},
        {"Bad heap use block chain @ 5a",
         [](uint8_t*, void* u, void*) { vomem::HeaderOf(u)->tag = vomem::kBlockFree; }},
        // The newest used block's link to the older one cut: the walk meets offset 0 early.
        {"Bad heap use block chain @ 5a", [](uint8_t*, void* u, void*) { vomem::HeaderOf(u)->listNext = 0; }},
        {"Bad heap free block chain @ 5a",
         [](uint8_t*, void*, void* f) { vomem::HeaderOf(f)->tag = vomem::kBlockUsed; }},
        {"Bad heap free block chain @ 5a",
         [](uint8_t*, void*, void* f) { vomem::HeaderOf(f)->listNext = 64; }},
    };
    for (const Case& c : cases) {
        TestArea area(4096);
        ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
        // An older used block must exist, or cutting the newest block's listNext would change
        // nothing: it would already be 0 as the last entry.
        VoHlAlloc(area.base, 64, 0);
        void* used = VoHlAlloc(area.base, 64, 0);
        // The only free block, with its header at offset 64. The case that sets listNext to 64
        // makes it point to itself, so the check has to detect a list that never reaches its end.
        void* free = VoHlFirstFree(area.base, kOwner);
        c.damage(area.base, used, free);
        PrintCapture capture;
        EXPECT_EQ(VoHlCheck(area.base, kOwner), 0) << c.message;
        // The full text must match, so the check stops at the first damage found and prints one
        // line only.
        EXPECT_EQ(capture.Text(), std::string(c.message) + "\n");
    }
}

TEST(VoHlArea, OperationsOnAWrongTagTrap) {
    TestArea area(4096);
    uint8_t* start = area.base;
    ASSERT_EQ(VoHlInit(start, 4096, 16, kOwner), 1);
    // Overwrites the second letter of the "VOHL" tag. The operations below trap on it, whereas
    // VoHlCheck reports a damaged tag by message and return value.
    start[1] = 0;
    ExpectHeapTrap([start] { VoHlAlloc(start, 16, 0x9); }, "Illegal heap area @ 9");
    ExpectHeapTrap([start] { VoHlFirstFree(start, 0x9); }, "Illegal heap area @ 9");
    ExpectHeapTrap([start] { VoHlCompact(start, nullptr, nullptr, nullptr, 0x9); }, "Illegal heap area @ 9");
}

TEST(VoHlCompact, MovesUsedBlocksUpIntoTheFreeSpace) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
    // The blocks lie from the top down: top's data at 3888, mid at 3744, low at 3632. Freeing top
    // opens a hole at the area's end into which the other two can slide.
    void* top = VoHlAlloc(area.base, 200, 0);
    auto* mid = static_cast<uint8_t*>(VoHlAlloc(area.base, 96, 0x61));
    auto* low = static_cast<uint8_t*>(VoHlAlloc(area.base, 64, 0x62));
    std::memset(mid, 0xA1, 96);
    std::memset(low, 0xB2, 64);
    uint64_t midSerial = VoMemGetSerial(mid);
    VoHlFree(top, 0);

    struct Log {
        std::vector<std::pair<void*, void*>> moves;
    } log;
    auto moved = [](void* from, void* to, void* user) {
        static_cast<Log*>(user)->moves.emplace_back(from, to);
    };
    // A null query callback means that each possible move is made. The result counts the moves,
    // and user is handed through to the callback unchanged.
    EXPECT_EQ(VoHlCompact(area.base, nullptr, moved, &log, kOwner), 2);
    ASSERT_EQ(log.moves.size(), 2u);
    // Blocks are moved from the highest down, because the space mid leaves is what low moves into.
    // The log must show mid first.
    EXPECT_EQ(log.moves[0].first, mid);
    EXPECT_EQ(log.moves[1].first, low);
    auto* newMid = static_cast<uint8_t*>(log.moves[0].second);
    auto* newLow = static_cast<uint8_t*>(log.moves[1].second);
    // mid ends flush with the area at 4000, so its header is at 3952. low then goes to 3952 - 64 =
    // 3888, the address that top had before.
    EXPECT_EQ(Offset(area, newMid), 4096u - 96u);
    EXPECT_EQ(newMid[0], 0xA1);
    EXPECT_EQ(newMid[95], 0xA1);
    EXPECT_EQ(newLow[0], 0xB2);
    EXPECT_EQ(newLow[63], 0xB2);
    // A move carries the header's owner and serial along with the data. Only the address changes,
    // which is why callers need the moved callback to update their pointers.
    EXPECT_EQ(VoMemGetOwner(newMid), 0x61u);
    EXPECT_EQ(VoMemGetSerial(newMid), midSerial);
    VoHeapStats s = Stats(area.base);
    EXPECT_EQ(s.blockCount, 3u);
    EXPECT_EQ(s.freeCount, 1u);
    EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
    // The vacated places were merged into the front free block and are no blocks any more.
    EXPECT_EQ(VoMemGetState(mid), VO_MEM_STATE_NONE);
    EXPECT_EQ(VoMemGetState(low), VO_MEM_STATE_NONE);
    EXPECT_EQ(VoMemGetState(newLow), VO_MEM_STATE_USED);
    EXPECT_EQ(VoHlFree(newLow, 0), 1);
    EXPECT_EQ(VoHlFree(newMid, 0), 1);
    EXPECT_EQ(Stats(area.base).blockCount, 1u);
}

TEST(VoHlCompact, QueryFlagsChooseAndStop) {
    struct Case {
        uint32_t flags;
        // The expected count of moves and of questions asked. With no flags, mid is refused and
        // stays, so low has no free space directly above it and is never asked about; one query is
        // all there is. VO_COMPACT_STOP ends the run after the current block, which is still moved
        // if VO_COMPACT_MOVE is set as well.
        int32_t moves;
        uint32_t queries;
    } cases[] = {{0, 0, 1},
                 {VO_COMPACT_MOVE, 2, 2},
                 {VO_COMPACT_MOVE | VO_COMPACT_STOP, 1, 1},
                 {VO_COMPACT_STOP, 0, 1}};
    for (const Case& c : cases) {
        TestArea area(4096);
        ASSERT_EQ(VoHlInit(area.base, 4096, 16, kOwner), 1);
        void* top = VoHlAlloc(area.base, 200, 0);
        VoHlAlloc(area.base, 96, 0);
        VoHlAlloc(area.base, 64, 0);
        VoHlFree(top, 0);
        struct Query {
            uint32_t flags, calls;
        } query{c.flags, 0};
        auto ask = [](void*, void*, void* user) {
            auto* q = static_cast<Query*>(user);
            q->calls++;
            return q->flags;
        };
        EXPECT_EQ(VoHlCompact(area.base, ask, nullptr, &query, kOwner), c.moves) << c.flags;
        EXPECT_EQ(query.calls, c.queries) << c.flags;
        EXPECT_EQ(VoHlCheck(area.base, kOwner), 1);
    }
}

TEST(VoHeapObject, ConstructionAllocationAndFill) {
    TestArea area(4096);
    VoHeap heap(area.base, 4096, 32);
    EXPECT_TRUE(heap.IsReady());
    EXPECT_EQ(heap.GetTag(), VO_TAG_HEAP);
    EXPECT_EQ(heap.GetAlignment(), 32u);
    EXPECT_EQ(heap.GetSize(), 4096u);
    heap.SetDebugFill(VO_MEM_FILL_AT_ALLOC | VO_MEM_FILL_AT_FREE);
    // The second value is a mask of random bits. With 0 each byte is exactly 0xCD.
    heap.SetDebugFillPattern(0xCD, 0);
    auto* p = static_cast<uint8_t*>(heap.Alloc(40, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    // The fill covers the block's full size, not just the request: 4096 - 40 = 4056 rounds down to
    // 4032 for alignment 32, so the block has 64 bytes.
    for (uint32_t i = 0; i < VoMemGetSize(p); ++i) ASSERT_EQ(p[i], 0xCD);

    // A referenced block keeps its contents through a free; the last free fills it.
    heap.SetDebugFillPattern(0xEE, 0);
    VoMemAddRef(p);
    p[0] = 1;
    heap.Free(p, 0);
    EXPECT_EQ(p[0], 1);
    PrintCapture capture;
    EXPECT_EQ(heap.Alloc(8000, 0x3), nullptr);
    EXPECT_EQ(capture.Text(), "voheap alloc fail @ 3\n");
    EXPECT_EQ(heap.Check(0), 1);

    // 64 bytes can't hold the headers, so the heap object ends up failed with no area. Its Alloc
    // returns null without printing, unlike a working heap that has run out of space.
    VoHeap failed(area.base, 64, 16);
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_EQ(failed.GetArea(), nullptr);
    capture.Clear();
    EXPECT_EQ(failed.Alloc(16, 0), nullptr);
    EXPECT_EQ(capture.Text(), "");
}
