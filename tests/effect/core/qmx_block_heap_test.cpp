#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effect/core/qmx_block_heap.h"
#include "effect/core/qmx_block_heap_layout.h"
#include "framework/memory/arena.h"
#include "support/effect/log_capture.h"

using testsupport::LogCapture;

namespace {

// Page-aligned arena pages holding one block-heap area.
struct Area {
    explicit Area(uint32_t size, uint32_t alignment = 32, uint32_t pages = 0)
        : size(size), base(static_cast<uint8_t*>(arena::AllocatePages(pages != 0 ? pages : size))) {
        ok = QmxBlockHeapInit(base, size, alignment);
    }
    ~Area() { arena::FreePages(base); }
    qmx::HeapAreaHeader* Header() const { return reinterpret_cast<qmx::HeapAreaHeader*>(base); }
    uint8_t* Alloc(uint32_t n, uint32_t alignment = 0) {
        return static_cast<uint8_t*>(QmxBlockHeapAlloc(base, n, alignment, nullptr, 0));
    }
    uint32_t SizeOf(const void* payload) const {
        return QmxBlockHeapSizeOf(const_cast<void*>(payload), nullptr, 0);
    }

    uint32_t size;
    uint8_t* base;
    int32_t ok;
};

struct Counts {
    uint32_t blocks, used, free;
    bool operator==(const Counts&) const = default;
};
Counts CountsOf(const Area& area) {
    return {area.Header()->blockCount, area.Header()->usedCount, area.Header()->freeCount};
}
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{blocks " << c.blocks << ", used " << c.used << ", free " << c.free << "}";
}

TEST(QmxBlockHeap, SetUpPlacesTheFirstPayloadAtTheAlignedOffset) {
    struct Case {
        uint32_t alignment;
        uint32_t payloadOffset;  // from a page-aligned area
    };
    for (Case c : {Case{32, 128}, Case{8, 120}, Case{16, 128}, Case{256, 256}}) {
        Area area(4096, c.alignment);
        ASSERT_EQ(area.ok, 1);
        uint8_t* first = static_cast<uint8_t*>(QmxBlockHeapFirstFree(area.base));
        EXPECT_EQ(first - area.base, c.payloadOffset) << c.alignment;
        EXPECT_EQ(area.SizeOf(first), 4096 - c.payloadOffset);
        EXPECT_EQ(CountsOf(area), (Counts{1, 0, 1}));
        EXPECT_EQ(QmxBlockHeapSerial(first, nullptr, 0), 0u);
        EXPECT_EQ(std::memcmp(area.base, "VOHL", 4), 0);
    }
}

TEST(QmxBlockHeap, RefusesAreasThatCannotHoldABlock) {
    LogCapture log;
    EXPECT_EQ(QmxBlockHeapInit(nullptr, 4096, 32), 0);
    EXPECT_EQ(log.Text(), "");
    Area small(128, 32, 4096);
    EXPECT_EQ(small.ok, 0);
    EXPECT_EQ(log.Text(), "[QMX]Too small heap area.\n");
    log.Clear();
    int outside[64];
    EXPECT_EQ(QmxBlockHeapInit(outside, sizeof outside, 4), 0);
    EXPECT_EQ(log.Text(), "[QMX]This Address is not Heap Area(Illegal Heap Area).\n");
    log.Clear();
    EXPECT_EQ(QmxBlockHeapAlloc(small.base, 8, 0, nullptr, 0), nullptr);
    EXPECT_EQ(log.Text(), "[QMX]This Address is not Heap Area(Illegal Heap Area).\n");
}

TEST(QmxBlockHeap, AllocationTakesTheTopOfTheBlockAndSplitsAboveTheThreshold) {
    struct Case {
        uint32_t alignment;
        uint32_t areaSize;
        uint32_t request;
        bool split;
        uint32_t payloadOffset;  // of the result from the area's start
        uint32_t remainder;      // payload left in the free block when split
    };
    const Case cases[] = {
        // Alignment 8: the first header lies at 48; the new one 144 above it stays whole.
        {8, 1120, 856, false, 120, 0},
        {8, 1120, 848, true, 272, 80},
        // A free payload of 1000: 900 bytes would leave no more than a header below.
        {32, 1128, 900, false, 128, 0},
        {32, 4096, 100, true, 4096 - 128, 4096 - 128 - 128 - 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "request " << c.request << " align " << c.alignment);
        Area area(c.areaSize, c.alignment, 4096);
        ASSERT_EQ(area.ok, 1);
        uint8_t* p = area.Alloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p - area.base, c.payloadOffset);
        if (c.split) {
            EXPECT_EQ(CountsOf(area), (Counts{2, 1, 1}));
            EXPECT_EQ(p + area.SizeOf(p), area.base + c.areaSize);
            EXPECT_EQ(area.SizeOf(QmxBlockHeapFirstFree(area.base)), c.remainder);
        } else {
            EXPECT_EQ(CountsOf(area), (Counts{1, 1, 0}));
            EXPECT_EQ(area.SizeOf(p), c.areaSize - c.payloadOffset);
            EXPECT_EQ(QmxBlockHeapFirstFree(area.base), nullptr);
        }
        EXPECT_EQ(QmxBlockHeapSerial(p, nullptr, 0), 16u);
        EXPECT_EQ(QmxBlockHeapFirstUsed(area.base), p);
    }
}

TEST(QmxBlockHeap, BestFitPicksTheSmallestFreeBlockAndTheLatestOfEqualSizes) {
    Area area(16384);
    uint8_t* big = area.Alloc(1000);
    uint8_t* guard1 = area.Alloc(100);
    uint8_t* small1 = area.Alloc(100);
    uint8_t* guard2 = area.Alloc(100);
    uint8_t* small2 = area.Alloc(100);
    uint8_t* guard3 = area.Alloc(100);
    ASSERT_TRUE(big && guard1 && small1 && guard2 && small2 && guard3);
    ASSERT_EQ(area.SizeOf(small1), area.SizeOf(small2));
    uint32_t smallSize = area.SizeOf(small1);
    uint8_t* bigEnd = big + area.SizeOf(big);
    QmxBlockHeapFree(big, nullptr, 0);
    QmxBlockHeapFree(small1, nullptr, 0);
    QmxBlockHeapFree(small2, nullptr, 0);
    // The free list is sorted by size; of the two equal blocks the one freed last comes first.
    EXPECT_EQ(QmxBlockHeapFirstFree(area.base), small2);

    EXPECT_EQ(area.Alloc(smallSize), small2);
    EXPECT_EQ(area.Alloc(smallSize), small1);
    // 200 bytes fit only the freed big block (the remainder below everything is larger): the
    // result ends where the big block ends.
    uint8_t* mid = area.Alloc(200);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid + area.SizeOf(mid), bigEnd);
    EXPECT_GT(mid, big);
    EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
}

// The free list through a long mixed workload, checked against its plain definition after every
// step: sorted by size, a freed (merged) block first among its size, every allocation inside the
// first listed block that fits, and a failure exactly when none fits.
TEST(QmxBlockHeap, TheFreeListKeepsItsOrderAndBestFitThroughAMixedWorkload) {
    Area area(1u << 20);
    ASSERT_EQ(area.ok, 1);
    const auto listed = [&area]() {
        std::vector<qmx::HeapBlockHeader*> blocks;
        for (uint32_t at = area.Header()->freeList; at != 0 && blocks.size() <= area.Header()->freeCount;
             at = qmx::BlockAt(at)->listNext)
            blocks.push_back(qmx::BlockAt(at));
        return blocks;
    };
    // The index of the listed block whose span (header to payload end) holds the address.
    using Spans = std::vector<std::pair<const uint8_t*, const uint8_t*>>;
    const auto spans = [](const std::vector<qmx::HeapBlockHeader*>& blocks) {
        Spans out;
        for (qmx::HeapBlockHeader* b : blocks) out.emplace_back(reinterpret_cast<uint8_t*>(b), b->PayloadEnd());
        return out;
    };
    const auto holding = [](const Spans& blocks, const uint8_t* address) {
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].first < address && address < blocks[i].second) return i;
        return blocks.size();
    };
    std::vector<uint8_t*> live;
    uint32_t x = 2024;
    const auto next = [&x](uint32_t range) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % range;
    };
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const std::vector<qmx::HeapBlockHeader*> before = listed();
        const Spans beforeSpans = spans(before);
        if (live.empty() || next(5) < 3) {
            // Now and then a request larger than anything free.
            const uint32_t size = step % 997 == 0 ? (1u << 21) : 16 + next(1200);
            size_t expected = 0;
            while (expected < before.size() && before[expected]->payloadSize < size) ++expected;
            uint8_t* payload = area.Alloc(size);
            if (expected == before.size()) {
                ASSERT_EQ(payload, nullptr);
                continue;
            }
            ASSERT_NE(payload, nullptr);
            EXPECT_EQ(holding(beforeSpans, payload), expected) << "not the first block that fits";
            live.push_back(payload);
        } else {
            const size_t victim = next(static_cast<uint32_t>(live.size()));
            uint8_t* payload = live[victim];
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
            ASSERT_EQ(QmxBlockHeapFree(payload, nullptr, 0), 1);
            const std::vector<qmx::HeapBlockHeader*> after = listed();
            const size_t at = holding(spans(after), payload);
            ASSERT_LT(at, after.size()) << "the freed block is not listed";
            if (at > 0) {
                EXPECT_LT(after[at - 1]->payloadSize, after[at]->payloadSize) << "not first of its size";
            }
        }
        const std::vector<qmx::HeapBlockHeader*> blocks = listed();
        ASSERT_EQ(blocks.size(), area.Header()->freeCount);
        for (size_t i = 1; i < blocks.size(); ++i) ASSERT_LE(blocks[i - 1]->payloadSize, blocks[i]->payloadSize) << i;
    }
    EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
}

TEST(QmxBlockHeap, FreeMergesNeighboursInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{0, 2, 1}, {0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& order : orders) {
        Area area(8192);
        uint8_t* a = area.Alloc(300);
        uint8_t* b = area.Alloc(300);
        uint8_t* c = area.Alloc(300);
        uint8_t* guard = area.Alloc(300);
        ASSERT_TRUE(a && b && c && guard);
        // Address order is c, b, a (each allocation takes the top of the remainder).
        uint8_t* byAddress[3] = {c, b, a};
        for (int i : order) EXPECT_EQ(QmxBlockHeapFree(byAddress[i], nullptr, 0), 1);
        EXPECT_EQ(CountsOf(area), (Counts{3, 1, 2}));
        EXPECT_EQ(area.SizeOf(c), area.base + 8192 - c);
        EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
        // The merged headers are gone.
        EXPECT_EQ(qmx::HeaderOfPayload(b)->tag, 0u);
        EXPECT_EQ(qmx::HeaderOfPayload(a)->tag, 0u);
    }
}

TEST(QmxBlockHeap, FreeRefusesAddressesThatAreNotBlocksInUse) {
    Area area(8192);
    uint8_t* p = area.Alloc(64);
    uint8_t* q = area.Alloc(64);
    ASSERT_TRUE(p && q);
    QmxBlockHeapFree(p, nullptr, 0);
    int onStack = 0;
    struct Case {
        const char* name;
        void* address;
    };
    const Case cases[] = {{"double free", p},
                          {"null", nullptr},
                          {"inside a block", q + 8},
                          {"outside the arena", &onStack},
                          {"area header", area.base + 72}};
    for (const Case& c : cases) {
        LogCapture log;
        Counts before = CountsOf(area);
        EXPECT_EQ(QmxBlockHeapFree(c.address, "caller.cpp", 7), 0) << c.name;
        EXPECT_EQ(log.Text(), "[QMX]Illegal Free call.\ncaller.cpp(7):\n") << c.name;
        EXPECT_EQ(CountsOf(area), before) << c.name;
    }
    EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
}

TEST(QmxBlockHeap, FailedAllocationAndBlockQueriesReportTheCaller) {
    Area area(4096);
    struct Case {
        const char* source;
        std::string expected;
    };
    for (const Case& c : {Case{"effect.cpp", "[Qmx]Heap Allocation fail.\neffect.cpp(42):\n"},
                          Case{nullptr, "[Qmx]Heap Allocation fail.\n"}}) {
        LogCapture log;
        EXPECT_EQ(QmxBlockHeapAlloc(area.base, 5000, 0, c.source, 42), nullptr);
        EXPECT_EQ(log.Text(), c.expected);
    }
    LogCapture log;
    uint8_t* p = area.Alloc(16);
    uint8_t* merged = p;
    QmxBlockHeapFree(p, nullptr, 0);
    EXPECT_EQ(QmxBlockHeapSizeOf(merged, "q.cpp", 3), 0u);
    EXPECT_EQ(QmxBlockHeapSourceOf(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(QmxBlockHeapLineOf(area.base + 1000, nullptr, 0), 0);
    EXPECT_EQ(log.Text(),
              "[QMX]Illegal heap block.\nq.cpp(3):\n[QMX]Illegal heap block.\n[QMX]Illegal heap block.\n");
}

TEST(QmxBlockHeap, BlocksRecordSourceLineAlignmentAndSerial) {
    Area area(8192);
    static const char kName[] = "node.cpp";
    void* a = QmxBlockHeapAlloc(area.base, 40, 64, kName, 12);
    void* b = QmxBlockHeapAlloc(area.base, 40, 0, nullptr, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(QmxBlockHeapSourceOf(a, nullptr, 0), kName);
    EXPECT_EQ(QmxBlockHeapLineOf(a, nullptr, 0), 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(qmx::HeaderOfPayload(a)->alignment, 64u);
    EXPECT_EQ(qmx::HeaderOfPayload(b)->alignment, 32u);
    EXPECT_EQ(QmxBlockHeapSerial(a, nullptr, 0), 16u);
    EXPECT_EQ(QmxBlockHeapSerial(b, nullptr, 0), 17u);
    EXPECT_EQ(QmxBlockHeapBlockSize(b, nullptr, 0), area.SizeOf(b) + 72);
}

TEST(QmxBlockHeap, DumpListsBlocksInUseNewestFirst) {
    Area area(8192);
    void* a = QmxBlockHeapAlloc(area.base, 40, 0, "first.cpp", 10);
    void* b = QmxBlockHeapAlloc(area.base, 50, 0, nullptr, 0);
    void* c = QmxBlockHeapAlloc(area.base, 60, 0, "", 30);
    void* gone = QmxBlockHeapAlloc(area.base, 70, 0, "gone.cpp", 40);
    QmxBlockHeapFree(gone, nullptr, 0);
    LogCapture log;
    QmxBlockHeapDump(area.base);
    auto line = [&](const char* format, const char* name, int lineNo, void* p) {
        char text[200];
        if (name != nullptr)
            std::snprintf(text, sizeof text, format, name, lineNo, arena::OffsetOf(p), area.SizeOf(p), 32);
        else
            std::snprintf(text, sizeof text, format, arena::OffsetOf(p), area.SizeOf(p), 32);
        return std::string(text);
    };
    std::vector<std::string> expected = {
        line("Addr=0x%08x, Size=%d, Align=%d\n", nullptr, 0, c),
        line("Addr=0x%08x, Size=%d, Align=%d\n", nullptr, 0, b),
        line("%s(%d):Adr=0x%08x, Size=%d, Align=%d\n", "first.cpp", 10, a),
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(QmxBlockHeap, StatisticsWalkEveryBlock) {
    Area area(8192);
    void* a = area.Alloc(100);
    void* b = area.Alloc(300);
    void* c = area.Alloc(50);
    QmxBlockHeapFree(b, nullptr, 0);
    QmxHeapInfo info{};
    QmxBlockHeapStats(nullptr, area.base, &info);
    uint32_t used = area.SizeOf(a) + area.SizeOf(c);
    EXPECT_EQ(info.areaSize, 8192u);
    EXPECT_EQ(info.blockCount, 4u);
    EXPECT_EQ(info.usedBlockCount, 2u);
    EXPECT_EQ(info.freeBlockCount, 2u);
    EXPECT_EQ(info.usedPayload, used);
    EXPECT_EQ(info.usedBytes, used + 2 * 72);
    EXPECT_EQ(info.largestUsedPayload, area.SizeOf(a));
    uint32_t remainder = area.SizeOf(area.base + 128);
    EXPECT_EQ(info.freePayload, remainder + area.SizeOf(b));
    EXPECT_EQ(info.freeBytes, info.freePayload + 2 * 72);
    EXPECT_EQ(info.freeBytes + info.usedBytes, 8192u - 128 + 72);
    EXPECT_EQ(info.largestFreePayload, std::max(remainder, area.SizeOf(b)));
}

TEST(QmxBlockHeap, CheckReportsTheFirstFailingTestInOrder) {
    struct Case {
        const char* name;
        void (*damage)(qmx::HeapAreaHeader*, uint8_t* used, uint8_t* free);
        std::string message;
    };
    const Case cases[] = {
        {"magic", [](qmx::HeapAreaHeader* h, uint8_t*, uint8_t*) { h->magic = 0; }, "[QMX]Bad heap area.\n"},
        {"count and tag",
         [](qmx::HeapAreaHeader* h, uint8_t* used, uint8_t*) {
             h->blockCount++;
             qmx::HeaderOfPayload(used)->tag = 0;
         },
         "[QMX]Bad heap block count.\n"},
        {"tag in the chain",
         [](qmx::HeapAreaHeader*, uint8_t* used, uint8_t*) { qmx::HeaderOfPayload(used)->tag = 0; },
         "[QMX]Bad heap block chain.\n"},
        {"used block marked free",
         [](qmx::HeapAreaHeader*, uint8_t* used, uint8_t*) {
             qmx::HeaderOfPayload(used)->tag = qmx::kBlockTag;
         },
         "[QMX]Bad heap use block chain.\n"},
        {"free block marked used",
         [](qmx::HeapAreaHeader*, uint8_t*, uint8_t* free) {
             qmx::HeaderOfPayload(free)->tag = qmx::kBlockTag | qmx::kBlockInUse;
         },
         "[QMX]Bad Heap Free Block Chain.\n"},
    };
    for (const Case& c : cases) {
        Area area(8192);
        uint8_t* used = area.Alloc(100);
        uint8_t* freed = area.Alloc(100);
        area.Alloc(100);
        QmxBlockHeapFree(freed, nullptr, 0);
        ASSERT_EQ(QmxBlockHeapCheck(area.base, "chk.cpp", 5), 1);
        c.damage(area.Header(), used, freed);
        LogCapture log;
        EXPECT_EQ(QmxBlockHeapCheck(area.base, "chk.cpp", 5), 0) << c.name;
        EXPECT_EQ(log.Text(), c.message + "chk.cpp(5):\n") << c.name;
    }
}

struct MoveLog {
    std::vector<std::pair<void*, void*>> moves;
    uint8_t decision = QMX_COMPACT_MOVE;
};

uint8_t Decide(void*, void*, void* user) {
    return static_cast<MoveLog*>(user)->decision;
}
void Moved(void* from, void* to, void* user) {
    static_cast<MoveLog*>(user)->moves.emplace_back(from, to);
}

TEST(QmxBlockHeap, CompactionMovesUsedBlocksUpIntoTheFreeSpaceAbove) {
    Area area(16384);
    uint8_t* top = area.Alloc(200);
    uint8_t* gap = area.Alloc(500);
    uint8_t* low = area.Alloc(300);
    ASSERT_TRUE(top && gap && low);
    std::memset(low, 0x5A, 300);
    uint8_t* gapHeader = gap - 72;
    QmxBlockHeapFree(gap, nullptr, 0);
    MoveLog moves;
    EXPECT_EQ(QmxBlockHeapCompact(area.base, &Decide, &Moved, &moves, nullptr, 0), 1);
    ASSERT_EQ(moves.moves.size(), 1u);
    EXPECT_EQ(moves.moves[0].first, low);
    auto* moved = static_cast<uint8_t*>(moves.moves[0].second);
    // The moved block ends where the free block ended, keeps its bytes and its place in the used list.
    EXPECT_EQ(moved + area.SizeOf(moved), top - 72);
    EXPECT_GT(moved, gapHeader);
    EXPECT_EQ(std::count(moved, moved + 300, 0x5A), 300);
    EXPECT_EQ(QmxBlockHeapFirstUsed(area.base), moved);
    EXPECT_EQ(CountsOf(area), (Counts{3, 2, 1}));
    EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
    EXPECT_EQ(area.SizeOf(QmxBlockHeapFirstFree(area.base)),
              static_cast<uint32_t>(moved - 72 - 72 - (area.base + 56)));
}

TEST(QmxBlockHeap, CompactionAsksTheDecisionAndStopsWhenTold) {
    struct Case {
        uint8_t decision;
        int32_t moved;
    };
    for (Case c : {Case{0, 0}, Case{QMX_COMPACT_STOP, 0}, Case{QMX_COMPACT_MOVE | QMX_COMPACT_STOP, 1},
                   Case{QMX_COMPACT_MOVE, 2}}) {
        Area area(16384);
        uint8_t* a = area.Alloc(200);
        uint8_t* gap1 = area.Alloc(400);
        uint8_t* b = area.Alloc(200);
        uint8_t* gap2 = area.Alloc(400);
        uint8_t* d = area.Alloc(200);
        ASSERT_TRUE(a && gap1 && b && gap2 && d);
        QmxBlockHeapFree(gap1, nullptr, 0);
        QmxBlockHeapFree(gap2, nullptr, 0);
        MoveLog log;
        log.decision = c.decision;
        EXPECT_EQ(QmxBlockHeapCompact(area.base, &Decide, &Moved, &log, nullptr, 0), c.moved)
            << int(c.decision);
        EXPECT_EQ(log.moves.size(), static_cast<size_t>(c.moved));
        EXPECT_EQ(QmxBlockHeapCheck(area.base, nullptr, 0), 1);
    }
}

}  // namespace
