/*
 * Checks HeapManager against hand-computed addresses, header fields and statistics. Each BlockHeap
 * test first builds its heap with Make, because the other helpers go through m_Heap. The header is
 * the 64 bytes right before the data, and a block consumes one unit of the effective alignment
 * plus its size rounded up to that unit; the expected offsets and free totals follow from this
 * sum. The last test leaves the fixture aside and reaches a heap through CreateHeapManager and the
 * HeapInterface base.
 */
#include "util/heap/heap_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace prj {
namespace {

using Stat = HeapStatistics;

uintptr_t Addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

class BlockHeap : public ::testing::Test {
protected:
    // Replaces the current heap, so the table-driven tests can call it once per case; pointers
    // into the earlier heap must not be used afterwards. ASSERT_NE only compiles in a function
    // returning void, hence no result.
    void Make(uint32_t size, uint32_t alignment) {
        m_Heap = std::make_unique<HeapManager>(HeapConfig{size, alignment, "blocks"});
        ASSERT_NE(m_Heap->Region(), nullptr);
    }
    // GetStatistics hands back what the last UpdateStatistics stored, so the update has to come
    // first.
    Stat Stats() {
        m_Heap->UpdateStatistics();
        return m_Heap->GetStatistics();
    }
    char* Region() { return m_Heap->Region(); }
    // The end marker fills the last 64 bytes of the region: with a length of 0x10000 its header
    // starts at offset 0xFFC0.
    BlockHeader* Tail() { return reinterpret_cast<BlockHeader*>(Region() + m_Heap->RegionLength() - 64); }

    std::unique_ptr<HeapManager> m_Heap;
};

TEST_F(BlockHeap, FreshLayoutWithSixtyFourByteHeaders) {
    Make(0x10000, 16);
    EXPECT_EQ(m_Heap->EffectiveAlignment(), 64u);
    EXPECT_EQ(m_Heap->RegionLength(), 0x10000u);
    EXPECT_EQ(Addr(Region()) % 64, 0u);

    // A = 64: head marker at region + A - 64, first free block at region + 2A - 64.
    auto* head = reinterpret_cast<BlockHeader*>(Region());
    auto* first = reinterpret_cast<BlockHeader*>(Region() + 64);
    BlockHeader* tail = Tail();
    for (BlockHeader* marker : {head, tail}) {
        EXPECT_EQ(marker->m_Flags, 0x8005);
        // Headers record the alignment that was asked for, 16, not the effective 64.
        EXPECT_EQ(marker->m_Alignment, 16);
        EXPECT_EQ(marker->m_Size, 0u);
        EXPECT_STREQ(marker->m_Tag, "internal");
        EXPECT_EQ(marker->m_Serial, 0u);
    }
    EXPECT_EQ(head->m_Next, first);
    EXPECT_EQ(first->m_Next, tail);
    EXPECT_EQ(tail->m_Prev, first);
    EXPECT_STREQ(first->m_Tag, "fREe");
    EXPECT_EQ(first->m_Flags, 0);

    Stat s = Stats();
    EXPECT_STREQ(s.name, "blocks");
    EXPECT_EQ(s.field[Stat::kLength], 0x10000u);
    EXPECT_EQ(s.field[Stat::kUsedBlocks], 2u) << "the two end markers";
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 1u);
    // The two markers take 64 bytes each, which leaves 65536 - 128 = 65408 bytes. The free block's
    // own header is counted in that figure.
    EXPECT_EQ(s.field[Stat::kFreeOrLargest], 0x10000u - 128);
    EXPECT_EQ(s.field[Stat::kFreeTotal], 0x10000u - 128);
    // These fields are addressed by raw index, so reordering the statistics fields means revising
    // this list.
    for (int i : {1, 3, 4, 8, 9, 10, 11, 12, 13, 15}) EXPECT_EQ(s.field[i], 0u) << "field " << i;
    EXPECT_TRUE(m_Heap->Check(0));
}

// Reads GetStatistics directly, since Stats() would trigger the update. The allocation before it
// shows that allocating alone does not fill the snapshot, not even its name.
TEST_F(BlockHeap, StatisticsAreZeroUntilTheFirstUpdate) {
    Make(0x1000, 16);
    m_Heap->Allocate(10, 0, "x");
    Stat s = m_Heap->GetStatistics();
    EXPECT_EQ(s.name, nullptr);
    for (uint32_t v : s.field) EXPECT_EQ(v, 0u);
}

TEST_F(BlockHeap, BottomAllocationPlacementByAlignment) {
    struct Case {
        uint32_t alignment, effective, first_data, consumed;
    } const cases[] = {
        {16, 64, 128, 128},
        {64, 64, 128, 128},
        {128, 128, 256, 256},  // head marker at region + 64, first block at region + 192
    };
    // One byte rounds up to a whole unit and the header takes another, so a block consumes 2 * 64
    // = 128 or 2 * 128 = 256 bytes. Requests below 64 gain nothing: alignment 16 gives the same
    // layout as 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Make(0x10000, c.alignment);
        EXPECT_EQ(m_Heap->EffectiveAlignment(), c.effective);
        const uint32_t free_before = Stats().field[Stat::kFreeOrLargest];
        EXPECT_EQ(free_before, 0x10000u - 2 * c.effective);

        auto* p = static_cast<char*>(m_Heap->Allocate(1, 0, "one"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p - Region(), static_cast<ptrdiff_t>(c.first_data));
        EXPECT_EQ(Stats().field[Stat::kFreeOrLargest], free_before - c.consumed);
        auto* q = static_cast<char*>(m_Heap->Allocate(c.effective + 1, 0, "two"));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q - p, static_cast<ptrdiff_t>(c.consumed)) << "next block follows the first";
        EXPECT_EQ(Addr(q) % c.effective, 0u);
        // The data is aligned, not the header: at alignment 128 the header starts 64 bytes into a
        // unit, while at 64 the remainder is 0.
        EXPECT_EQ(Addr(HeapManager::HeaderOf(q)) % c.effective, c.effective - 64);
    }
}

TEST_F(BlockHeap, AllocationFillsHeaderAndDebugBytes) {
    Make(0x10000, 16);
    auto* p = static_cast<unsigned char*>(m_Heap->Allocate(5, 0, "caller"));
    ASSERT_NE(p, nullptr);
    BlockHeader* h = HeapManager::HeaderOf(p);
    EXPECT_EQ(h->m_Flags, BlockHeader::kInUse);
    EXPECT_EQ(h->m_Alignment, 16);
    EXPECT_EQ(h->m_Size, 5u);
    EXPECT_STREQ(h->m_Tag, "caller");
    EXPECT_EQ(h->m_Serial, 1u);
    EXPECT_EQ(h->m_NextFree, nullptr);
    EXPECT_EQ(h->m_PrevFree, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0xCD) << i;
    // Reading p[5] stays inside the block, whose data part is 64 bytes long after rounding.
    EXPECT_EQ(p[5], 0xFF) << "only the requested bytes are filled";
    // GetSize reports the 5 bytes requested, not the rounded 64.
    EXPECT_EQ(m_Heap->GetSize(p), 5);
    EXPECT_EQ(m_Heap->GetSize(nullptr), 0);
}

TEST_F(BlockHeap, FreeFillCoversExtentMinusAlignment) {
    struct Case {
        uint32_t alignment, extent, filled;
    } const cases[] = {
        {16, 128, 64},    // extent - max(16, 64): every data byte
        {128, 256, 128},  // extent - 128: the last 64 data bytes keep their contents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Make(0x10000, c.alignment);
        // Keeping a and d allocated stops b from merging when it is freed, so its header and
        // extent can still be examined. The distance from b to d also yields the extent.
        void* a = m_Heap->Allocate(1, 0, "a");
        auto* b = static_cast<unsigned char*>(m_Heap->Allocate(1, 0, "b"));
        void* d = m_Heap->Allocate(1, 0, "d");
        ASSERT_TRUE(a && b && d);
        ASSERT_EQ(static_cast<uint32_t>(static_cast<char*>(d) - reinterpret_cast<char*>(b)), c.extent);
        ASSERT_TRUE(m_Heap->Free(b));
        for (uint32_t i = 0; i < c.filled; ++i) ASSERT_EQ(b[i], 0xDD) << i;
        // At alignment 16 this byte is already the start of d's header, so a fill that ran too far
        // would damage a neighbour. At 128 it is b's own data byte 128 of 192.
        EXPECT_NE(b[c.filled], 0xDD);
        BlockHeader* h = HeapManager::HeaderOf(b);
        EXPECT_STREQ(h->m_Tag, "fREe");
        EXPECT_EQ(h->m_Flags, 0);
        EXPECT_EQ(h->m_Alignment, 0);
        EXPECT_EQ(h->m_Size, 1u) << "size and serial keep their values";
        EXPECT_EQ(h->m_Serial, 2u);
        EXPECT_EQ(m_Heap->GetSize(b), -1);
    }
}

TEST_F(BlockHeap, SplitThenCoalesceWithBothNeighbours) {
    Make(0x10000, 16);
    void* a = m_Heap->Allocate(10, 0, "a");
    void* b = m_Heap->Allocate(100, 0, "b");
    void* c = m_Heap->Allocate(10, 0, "c");
    void* d = m_Heap->Allocate(10, 0, "d");
    ASSERT_TRUE(a && b && c && d);
    Stat s = Stats();
    EXPECT_EQ(s.field[Stat::kUsedBlocks], 6u);
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 1u);
    // The extents are 64 bytes of header plus the rounded size: 10 becomes 64 + 64 = 128 and 100
    // becomes 64 + 128 = 192.
    EXPECT_EQ(s.field[Stat::kFreeTotal], 0x10000u - 128 - (128 + 192 + 128 + 128));

    ASSERT_TRUE(m_Heap->Free(a));
    ASSERT_TRUE(m_Heap->Free(c));
    s = Stats();
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 3u) << "a, c and the remainder are not adjacent";

    // b's neighbours a and c are free: the three merge into one block of 128 + 192 + 128.
    ASSERT_TRUE(m_Heap->Free(b));
    s = Stats();
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 2u);
    EXPECT_EQ(s.field[Stat::kUsedBlocks], 3u);
    auto* merged = HeapManager::HeaderOf(a);
    // The merged block keeps a's header, and its next link skips the old headers of b and c.
    EXPECT_EQ(merged->m_Next, HeapManager::HeaderOf(d));
    EXPECT_TRUE(m_Heap->Check(0));

    // First fit from the bottom reuses the merged block and splits it.
    void* e = m_Heap->Allocate(200, 0, "e");
    // 200 bytes need 64 + 256 = 320 of the merged 448, so 128 bytes split off as a free block
    // before d.
    EXPECT_EQ(e, a);
    EXPECT_EQ(Stats().field[Stat::kFreeBlocks], 2u);

    // Freeing d joins the 128-byte split-off below it with the large remainder above it; freeing e
    // then merges the rest into one block again.
    ASSERT_TRUE(m_Heap->Free(d));
    ASSERT_TRUE(m_Heap->Free(e));
    s = Stats();
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 1u);
    EXPECT_EQ(s.field[Stat::kFreeOrLargest], 0x10000u - 128);
    EXPECT_TRUE(m_Heap->Check(0));
}

TEST_F(BlockHeap, TopAllocationTakesTheHighEndAndLeavesTheLowRemainderFree) {
    Make(0x10000, 16);
    const uint32_t need = 64 + 128;  // 100 bytes rounded up to 64, plus a header
    auto* p = static_cast<char*>(m_Heap->Allocate(100, 1, "top"));
    ASSERT_NE(p, nullptr);
    // The block's extent ends where the tail marker begins, so its header is need bytes below the
    // marker and its data 64 bytes above that header.
    EXPECT_EQ(p, reinterpret_cast<char*>(Tail()) - need + 64);
    EXPECT_EQ(HeapManager::HeaderOf(p)->m_Flags, BlockHeader::kInUse | BlockHeader::kFromTop);
    Stat s = Stats();
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 1u);
    EXPECT_EQ(s.field[Stat::kFreeOrLargest], 0x10000u - 128 - need);

    // The next top allocation sits right below; a bottom one still starts at region + 128.
    auto* q = static_cast<char*>(m_Heap->Allocate(1, 1, "top2"));
    EXPECT_EQ(q, p - 128);
    EXPECT_EQ(static_cast<char*>(m_Heap->Allocate(1, 0, "bottom")), Region() + 128);

    // While q is in use, p has no free neighbour, as the tail marker lies above it. Freeing q then
    // joins p, q and the low remainder, and only the 128 bytes of the bottom block stay taken.
    ASSERT_TRUE(m_Heap->Free(p));
    ASSERT_TRUE(m_Heap->Free(q));
    s = Stats();
    EXPECT_EQ(s.field[Stat::kFreeBlocks], 1u);
    EXPECT_EQ(s.field[Stat::kFreeOrLargest], 0x10000u - 128 - 128);
    EXPECT_TRUE(m_Heap->Check(0));
}

TEST_F(BlockHeap, ExhaustionReturnsNullWhileTheSerialAdvances) {
    Make(0x1000, 16);
    // 4096 - 128 - 64 = 3904 is a multiple of 64, so rounding adds nothing and the request fits
    // exactly.
    const uint32_t room = 0x1000 - 128 - 64;  // the whole free block minus its header
    void* all = m_Heap->Allocate(room, 0, "all");
    ASSERT_NE(all, nullptr) << "an exact fit takes the whole block";
    EXPECT_EQ(m_Heap->Serial(), 1u);
    Stat before = Stats();
    EXPECT_EQ(before.field[Stat::kFreeBlocks], 0u);

    // Even a request for zero bytes needs 64 bytes for a header, and no free block is left from
    // either end.
    EXPECT_EQ(m_Heap->Allocate(0, 0, "none"), nullptr);
    EXPECT_EQ(m_Heap->Allocate(0, 1, "none"), nullptr);
    EXPECT_EQ(m_Heap->Serial(), 3u);
    Stat after = Stats();
    EXPECT_EQ(std::memcmp(before.field, after.field, sizeof before.field), 0);

    ASSERT_TRUE(m_Heap->Free(all));
    EXPECT_EQ(m_Heap->Allocate(room + 1, 0, "too big"), nullptr);
    // Rounding 0xFFFFFFFF up to 64 in 32 bits would give 0, and the request would then look small
    // enough to succeed.
    EXPECT_EQ(m_Heap->Allocate(0xFFFFFFFFu, 0, "huge"), nullptr) << "the request must not wrap";
    void* again = m_Heap->Allocate(1, 0, "again");
    ASSERT_NE(again, nullptr);
    // Failed calls use up serials too: one success, two failures on the full heap and two
    // oversized requests make five, so this block gets 6.
    EXPECT_EQ(HeapManager::HeaderOf(again)->m_Serial, 6u);
}

TEST_F(BlockHeap, DoubleFreeAndNullAreRefused) {
    Make(0x1000, 16);
    void* a = m_Heap->Allocate(8, 0, "a");
    void* b = m_Heap->Allocate(8, 0, "b");
    EXPECT_FALSE(m_Heap->Free(nullptr));
    EXPECT_TRUE(m_Heap->Free(a));
    Stat before = Stats();
    // The second free must be refused without touching the counters, which the comparison of the
    // whole field array confirms.
    EXPECT_FALSE(m_Heap->Free(a));
    Stat after = Stats();
    EXPECT_EQ(std::memcmp(before.field, after.field, sizeof before.field), 0);
    EXPECT_TRUE(m_Heap->Free(b));
    EXPECT_EQ(Stats().field[Stat::kFreeBlocks], 1u);
    EXPECT_TRUE(m_Heap->Check(0));
}

TEST_F(BlockHeap, CheckFindsABrokenLink) {
    Make(0x1000, 16);
    void* a = m_Heap->Allocate(8, 0, "a");
    BlockHeader* h = HeapManager::HeaderOf(a);
    BlockHeader* saved = h->m_Next;
    h->m_Next = nullptr;
    EXPECT_FALSE(m_Heap->Check(0));
    // Check has to bound its walk, or this link to itself would keep it running forever.
    h->m_Next = h;  // a cycle that never returns to the anchor
    EXPECT_FALSE(m_Heap->Check(0));
    // Restoring the link and checking again shows that the damaged link alone caused both
    // failures.
    h->m_Next = saved;
    EXPECT_TRUE(m_Heap->Check(0));
}

TEST_F(BlockHeap, TinyRegionStillHoldsBothMarkersAndOneBlock) {
    Make(0, 16);
    // A requested size of 0 is raised to 192 bytes: head marker, one block header and tail marker.
    EXPECT_EQ(m_Heap->RegionLength(), 3u * 64);
    void* p = m_Heap->Allocate(0, 0, "zero");
    ASSERT_NE(p, nullptr);
    // This data pointer equals the address of the tail marker (192 - 64 = 128), so not a single
    // byte may be written through it.
    EXPECT_EQ(static_cast<char*>(p), Region() + 128);
    EXPECT_EQ(m_Heap->Allocate(0, 0, "more"), nullptr);
    EXPECT_TRUE(m_Heap->Free(p));
    EXPECT_TRUE(m_Heap->Check(0));
}

TEST(BlockHeapCreation, CreateHeapManagerKeepsTheHeapInTheProcessList) {
    // The count covers the whole process, so the test compares against the value before rather
    // than a fixed number.
    const size_t before = CreatedBlockHeapCount();
    HeapManager* heap = CreateHeapManager(HeapConfig{0x1000, 32, "listed"});
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(CreatedBlockHeapCount(), before + 1);
    HeapInterface* base = heap;
    void* p = base->Allocate(16, 0, "virtual");
    EXPECT_EQ(base->GetSize(p), 16);
    EXPECT_TRUE(base->Free(p));
    // The caller owns the heap and may delete it through the interface pointer.
    delete base;
}

}  // namespace
}  // namespace prj
