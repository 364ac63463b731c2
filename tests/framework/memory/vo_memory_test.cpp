/*
 * Tests the VoMem allocation calls, which serve requests from the runtime heap unless a default
 * VoHeap has been set. Blocks from either source carry the same 48-byte header, so the VoMemGet
 * queries, VoMemAddRef and VoMemFree work on both. The default heap and the debug fill are shared
 * settings, which the fixture resets around each test. The tests also cover references, usage
 * counts, traps on illegal pointers, the failure report and the random part of the debug fill.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/vo_random.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "framework/memory/vo_runtime_heap.h"
#include "heap_test_support.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

using testsupport::PrintCapture;
using testsupport::TrapCatcher;
using testsupport::TrapRaised;

namespace {

class VoMemTest : public testing::Test {
protected:
    // A default heap set by a test is a local object, and a pointer left behind would outlive it.
    // Resetting on both sides also shields these tests from settings made elsewhere.
    void SetUp() override { VoMemResetDefaults(); }
    void TearDown() override { VoMemResetDefaults(); }
};

// Takes a plain function pointer, so the lambdas passed in can't capture and get their block
// through p. Without a trap it returns a text that matches none of the expected messages.
std::string TrapText(void (*call)(void*), void* p) {
    PrintCapture capture;
    TrapCatcher catcher;
    try {
        call(p);
    } catch (const TrapRaised& trap) {
        EXPECT_EQ(trap.trapClass, 2);
        return capture.Text();
    }
    return "no trap";
}

}  // namespace

TEST_F(VoMemTest, RuntimeBlocksCarryAHeaderAndLiveInTheArena) {
    struct Case {
        size_t size;
        uint32_t alignment;
    } cases[] = {{1, 32}, {100, 32}, {4096, 32}, {0, 32}, {10, 4}, {10, 4096}, {48u << 20, 32}};
    uint64_t lastSerial = 0;
    for (const Case& c : cases) {
        // VoMemAlloc has no alignment argument and is expected to give 32 on its own, so the cases
        // with 32 test that default.
        void* p = c.alignment == 32 ? VoMemAlloc(c.size, 0x71) : VoMemAllocAligned(c.size, c.alignment, 0x71);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(arena::ContainsRange(p, c.size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(p) - 48, "!USE", 4), 0);
        EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_USED);
        // The runtime heap reports the exact request, even 0, which still yields a distinct,
        // usable pointer. A VoHl block may report more than was asked for.
        EXPECT_EQ(VoMemGetSize(p), c.size);
        EXPECT_EQ(VoMemGetOwner(p), 0x71u);
        EXPECT_EQ(VoMemGetRefCount(p), 0u);
        // Serials keep rising across frees, so a later block can be told from an earlier one at
        // the same address.
        EXPECT_GT(VoMemGetSerial(p), lastSerial);
        lastSerial = VoMemGetSerial(p);
        // Runtime blocks are not chained by address the way blocks in a VoHl area are.
        EXPECT_EQ(VoMemNextBlock(p), nullptr);
        std::memset(p, 0x5C, c.size);
        VoMemFree(p);
        EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_NONE);
    }
}

TEST_F(VoMemTest, ManyLiveBlocksStayIntact) {
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    for (size_t i = 0; i < 500; ++i) {
        // Sizes run from 1 to 3000 in a scattered order: i = 1 gives 38, and i = 82 gives 1 + 3034
        // % 3000 = 35.
        size_t size = 1 + (i * 37) % 3000;
        auto* p = static_cast<uint8_t*>(VoMemAlloc(size));
        ASSERT_NE(p, nullptr);
        std::memset(p, static_cast<int>(i & 0xFF), size);
        blocks.emplace_back(p, size);
    }
    // Frees every second block first, so the check of the remaining ones would reveal a free that
    // wrote into a neighbour.
    for (size_t i = 0; i < blocks.size(); i += 2) VoMemFree(blocks[i].first);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        auto [p, size] = blocks[i];
        for (size_t j = 0; j < size; ++j) ASSERT_EQ(p[j], static_cast<uint8_t>(i & 0xFF));
        VoMemFree(p);
    }
}

TEST_F(VoMemTest, ReferencesAndFreesOnTheRuntimeHeap) {
    void* p = VoMemAlloc(64);
    EXPECT_EQ(VoMemAddRef(p), p);
    VoMemFree(p);
    EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_USED);
    VoMemFree(p);
    // The header stays readable after the last free and now carries the "FREE" tag, by which a
    // second free can be recognised.
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(p) - 48, "FREE", 4), 0);
    VoMemFree(nullptr);  // ignored
}

// The usage counts blocks handed out: a block with a reference left, or waiting in the
// quarantine after its free, is counted as the caller sees it.
TEST_F(VoMemTest, RuntimeUsageCountsLiveBlocksAndTheirDataSizes) {
    // Blocks may already be live when the test starts, so the counts are compared with this
    // starting value.
    const vomem::RuntimeUsage before = vomem::RuntimeGetUsage();
    void* a = VoMemAlloc(1000);
    void* b = VoMemAllocAligned(24, 256);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    vomem::RuntimeUsage now = vomem::RuntimeGetUsage();
    EXPECT_EQ(now.usedBlocks, before.usedBlocks + 2);
    // 1000 + 24 bytes: only the requested sizes count, not the headers or the padding for the 256
    // alignment.
    EXPECT_EQ(now.usedBytes, before.usedBytes + 1024);
    ASSERT_EQ(VoMemAddRef(a), a);
    VoMemFree(a);
    now = vomem::RuntimeGetUsage();
    EXPECT_EQ(now.usedBlocks, before.usedBlocks + 2) << "a reference is left";
    VoMemFree(a);
    VoMemFree(b);
    now = vomem::RuntimeGetUsage();
    EXPECT_EQ(now.usedBlocks, before.usedBlocks) << "quarantined blocks are free";
    EXPECT_EQ(now.usedBytes, before.usedBytes);
    // The blocks left the counts when they were freed. Emptying the quarantine must not subtract
    // them a second time.
    vomem::RuntimeFlushQuarantine();
    now = vomem::RuntimeGetUsage();
    EXPECT_EQ(now.usedBlocks, before.usedBlocks);
    EXPECT_EQ(now.usedBytes, before.usedBytes);
}

TEST_F(VoMemTest, IllegalRuntimeFreesAndQueriesTrap) {
    void* p = VoMemAlloc(64, 0);
    VoMemFree(p, 0);
    // On the runtime heap an illegal free prints and traps, while VoHlFree on an area prints and
    // returns 0.
    EXPECT_EQ(TrapText([](void* q) { VoMemFree(q, 0x2B); }, p), "00000000/Illegal free call @ 2b.\n");
    static uint8_t outside[128];
    EXPECT_EQ(TrapText([](void* q) { VoMemFree(q, 0x2B); }, outside + 64),
              "00000000/Illegal free call @ 2b.\n");
    // Has the same size as the freed p, yet must not take its place, or the queries on p below
    // would find a live block. The quarantine keeps the two apart.
    void* live = VoMemAlloc(64);
    void* inside = static_cast<uint8_t*>(live) + 8;
    EXPECT_EQ(TrapText([](void* q) { VoMemFree(q, 0x2B); }, inside), "00000000/Illegal free call @ 2b.\n");
    using Query = void (*)(void*);
    Query queries[] = {[](void* q) { VoMemGetSize(q, 0x2C); }, [](void* q) { VoMemGetRefCount(q, 0x2C); },
                       [](void* q) { VoMemGetOwner(q, 0x2C); }, [](void* q) { VoMemGetSerial(q, 0x2C); },
                       [](void* q) { VoMemAddRef(q, 0x2C); }};
    for (Query query : queries) {
        EXPECT_EQ(TrapText(query, p), "00000000/Illegal heap block @ 2c\n");
        EXPECT_EQ(TrapText(query, inside), "00000000/Illegal heap block @ 2c\n");
        EXPECT_EQ(TrapText(query, nullptr), "00000000/Illegal heap block @ 2c\n");
    }
    // VoMemGetState is the query that answers for pointers that are no block instead of trapping.
    EXPECT_EQ(VoMemGetState(nullptr), VO_MEM_STATE_NONE);
    EXPECT_EQ(VoMemGetState(outside + 64), VO_MEM_STATE_NONE);
    EXPECT_EQ(VoMemGetState(inside), VO_MEM_STATE_NONE);
    VoMemFree(live);
}

TEST_F(VoMemTest, HeapBlocksFreedWithoutADefaultHeapGoToTheirHeap) {
    TestArea area(4096);
    ASSERT_EQ(VoHlInit(area.base, 4096, 16, 0), 1);
    void* p = VoHlAlloc(area.base, 64, 0);
    // No default heap is set and the block is not a runtime block, so the free has to find the
    // area that owns it from the pointer alone.
    VoMemFree(p);
    EXPECT_EQ(VoMemGetState(p), VO_MEM_STATE_NONE);  // merged into the free front block
    EXPECT_EQ(VoMemGetSize(VoHlFirstFree(area.base, 0)), 4096u - 112u);
}

TEST_F(VoMemTest, DefaultHeapServesAllocationsWithItsOwnAlignment) {
    TestArea area(8192);
    VoHeap heap(area.base, 8192, 16);
    VoMemSetDefaultHeap(&heap);
    EXPECT_EQ(VoMemGetDefaultHeap(), &heap);
    // The requested alignment of 4096 has no effect here: 8192 - 100 = 8092 rounds down to 8080, a
    // multiple of the heap's own 16.
    void* p = VoMemAllocAligned(100, 4096, 0);
    // The heap's rule: highest 16-aligned address at which 100 bytes end within the area.
    EXPECT_EQ(static_cast<uint8_t*>(p) - area.base, (8192 - 100) / 16 * 16);
    VoHeapStats stats{};
    VoMemGetStats(&stats);
    EXPECT_EQ(stats.heapSize, 8192u);
    EXPECT_EQ(stats.usedCount, 1u);
    VoMemFree(p);
    VoMemGetStats(&stats);
    EXPECT_EQ(stats.usedCount, 0u);
    PrintCapture capture;
    EXPECT_EQ(VoMemAlloc(100000, 0x8), nullptr);
    EXPECT_EQ(capture.Text(), "voheap alloc fail @ 8\n");  // no memory report on a heap
    // Without a default heap VoMemGetStats has no area to describe and sets the figures to 0,
    // overwriting those left from the call before.
    VoMemResetDefaults();
    EXPECT_EQ(VoMemGetDefaultHeap(), nullptr);
    VoMemGetStats(&stats);
    EXPECT_EQ(stats.heapSize, 0u);
}

TEST_F(VoMemTest, RuntimeFailurePrintsTheMemoryReport) {
    PrintCapture capture;
    // Close to the 32-bit limit, so the request can't be met. It is 256 bytes short of 4096 MB,
    // and the report rounds down to 4095.
    EXPECT_EQ(VoMemAlloc(0xFFFFFF00u, 0x99), nullptr);
    const std::vector<std::string>& pieces = capture.Pieces();
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces.front().rfind("lHighWaterCount = ", 0), 0u);
    EXPECT_NE(capture.Text().find("Allocsize = ffffff00  (4095MB) \n"), std::string::npos);
    EXPECT_NE(capture.Text().find("_sys_errlist["), std::string::npos);
    // The line break is printed as a piece of its own, which puts the failure message second from
    // the end.
    EXPECT_EQ(pieces[pieces.size() - 2], "voheap alloc fail @ 99");
    capture.Clear();
    // The aligned call prints the failure line alone; the long report belongs to VoMemAlloc.
    EXPECT_EQ(VoMemAllocAligned(0xFFFFFF00u, 32, 0x99), nullptr);
    EXPECT_EQ(capture.Text(), "voheap alloc fail @ 99\n");
}

TEST_F(VoMemTest, DebugFillWithAndWithoutRandomBits) {
    VoMemSetDebugFill(VO_MEM_FILL_AT_ALLOC);
    VoMemSetDebugFillPattern(0xA5, 0);
    auto* p = static_cast<uint8_t*>(VoMemAlloc(33));
    for (int i = 0; i < 33; ++i) ASSERT_EQ(p[i], 0xA5);
    VoMemFree(p);

    VoMemSetDebugFillPattern(0xA5, 0x0F);
    // Restarts the generator, so the loop below can replay the same random values that this fill
    // consumes, one for each byte.
    VoRandomResetForTest();
    auto* q = static_cast<uint8_t*>(VoMemAlloc(16));
    // Reference: the state is XORed with each next random value; the mask picks its low bits.
    VoRandomResetForTest();
    int32_t state = 0;
    for (int i = 0; i < 16; ++i) {
        state ^= VoRandom();
        // The mask 0x0F clears the low half of 0xA5, leaving 0xA0, and the low four bits of the
        // state fill it.
        EXPECT_EQ(q[i], static_cast<uint8_t>(0xA0 | (state & 0x0F))) << i;
    }
    // The state carries over to the next fill.
    int32_t next = VoMemDebugFill(q, state, 0x00, 0xFF);
    // Restarts the sequence and skips the 16 values used by the first fill, so the next 16 are
    // those VoMemDebugFill drew. The expected state continues from the old one and does not begin
    // at 0 again.
    VoRandomResetForTest();
    for (int i = 0; i < 16; ++i) VoRandom();
    int32_t expect = state;
    for (int i = 0; i < 16; ++i) expect ^= VoRandom();
    EXPECT_EQ(next, expect);

    VoMemSetDebugFill(VO_MEM_FILL_AT_FREE);
    VoMemSetDebugFillPattern(0x11, 0);
    VoMemAddRef(q);
    q[0] = 7;
    VoMemFree(q);  // still referenced: untouched
    EXPECT_EQ(q[0], 7);
    VoMemFree(q);
}
