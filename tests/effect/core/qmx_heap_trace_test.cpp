#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "effect/core/qmx_block_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/core/qmx_random.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;
using testsupport::LogCapture;

namespace {

TEST(QmxHeapTrace, CountsBytesInUseAndThePeak) {
    EffectHeap fixture(65536, 32, false);
    QmxHeapTrace& heap = fixture.Heap();
    void* a = heap.AllocTraced(100, "a.cpp", 1);
    void* b = heap.AllocAligned(300, 64);
    ASSERT_TRUE(a && b);
    int32_t sizeA = static_cast<int32_t>(heap.GetBlockSize(a, nullptr, 0));
    int32_t sizeB = static_cast<int32_t>(heap.GetBlockSize(b, nullptr, 0));
    EXPECT_EQ(heap.GetBytesInUse(), sizeA + sizeB + 144);
    EXPECT_EQ(heap.Free(b), -(sizeB + 72));
    EXPECT_EQ(heap.GetBytesInUse(), sizeA + 72);
    EXPECT_EQ(heap.GetPeakBytesInUse(), sizeA + sizeB + 144);
    EXPECT_STREQ(heap.GetBlockSource(a, nullptr, 0), "a.cpp");
    EXPECT_EQ(heap.GetBlockLine(a, nullptr, 0), 1);
    EXPECT_EQ(heap.GetAreaSize(), 65536u);
    EXPECT_EQ(heap.GetDefaultAlignment(), 32u);

    QmxHeapInfo info{};
    EXPECT_EQ(heap.GetInfo(&info), 1);
    EXPECT_EQ(info.usedBytes, static_cast<uint32_t>(heap.GetBytesInUse()));
    EXPECT_EQ(info.peakBytesInUse, static_cast<uint32_t>(sizeA + sizeB + 144));
}

TEST(QmxHeapTrace, ARejectedFreeLeavesTheCountersUnchanged) {
    EffectHeap fixture(65536, 32, false);
    QmxHeapTrace& heap = fixture.Heap();
    void* a = heap.Alloc(64);
    void* b = heap.Alloc(64);
    ASSERT_TRUE(a && b);
    EXPECT_LT(heap.Free(a), 0);
    int32_t inUse = heap.GetBytesInUse();
    QmxHeapInfo before = fixture.Info();
    struct Case {
        void* address;
        std::string messages;
    };
    int local = 0;
    const Case cases[] = {
        {a, "[QMX]Illegal Free call.\nfree.cpp(9):\n"},
        {&local, "[QMX]Illegal heap block.\nfree.cpp(9):\n[QMX]Illegal Free call.\nfree.cpp(9):\n"},
        {nullptr, "[QMX]Illegal heap block.\nfree.cpp(9):\n[QMX]Illegal Free call.\nfree.cpp(9):\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(heap.FreeTraced(c.address, "free.cpp", 9), 0);
        EXPECT_EQ(log.Text(), c.messages);
        EXPECT_EQ(heap.GetBytesInUse(), inUse);
        QmxHeapInfo after = fixture.Info();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
}

TEST(QmxHeapTrace, ARefusedAreaAnswersEveryRequestWithNull) {
    LogCapture log;
    void* pages = arena::AllocatePages(4096);
    QmxHeapTrace heap(pages, 100, 32);
    EXPECT_EQ(log.Text(), "[QMX]Too small heap area.\n");
    EXPECT_EQ(heap.GetArea(), nullptr);
    EXPECT_EQ(heap.Alloc(8), nullptr);
    EXPECT_EQ(heap.AllocAlignedTraced(8, 16, "x.cpp", 2), nullptr);
    EXPECT_EQ(heap.GetAreaSize(), 0u);
    QmxHeapInfo info;
    std::memset(&info, 0xFF, sizeof info);
    EXPECT_EQ(heap.GetInfo(&info), 1);
    EXPECT_EQ(info.areaSize, 0u);
    EXPECT_EQ(info.peakBytesInUse, 0u);
    arena::FreePages(pages);
}

TEST(QmxHeapTrace, DebugFillWritesThePattern) {
    EffectHeap fixture(65536, 32, false);
    QmxHeapTrace& heap = fixture.Heap();
    heap.SetFillFlags(QMX_HEAP_FILL_ALLOC | QMX_HEAP_FILL_FREE);
    heap.SetFillPattern(0xAB, 0);
    auto* plain = static_cast<uint8_t*>(heap.Alloc(40));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::count(plain, plain + 40, 0xAB), 40);

    heap.SetFillPattern(0xA5, 0x0F);
    auto* masked = static_cast<uint8_t*>(heap.Alloc(256));
    ASSERT_NE(masked, nullptr);
    bool varies = false;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(masked[i] & 0xF0, 0xA0) << i;
        varies |= masked[i] != masked[0];
    }
    EXPECT_TRUE(varies);

    heap.SetFillPattern(0xDD, 0);
    // The freed bytes are filled before the block joins the free list (its payload stays readable).
    uint8_t* below = static_cast<uint8_t*>(heap.Alloc(40));
    ASSERT_NE(below, nullptr);
    EXPECT_LT(heap.Free(masked), 0);
    EXPECT_EQ(std::count(masked, masked + 256, 0xDD), 256);
}

TEST(QmxHeapTrace, ThreadsAllocatingTogetherKeepTheHeapConsistent) {
    EffectHeap fixture(1u << 20, 32, false);
    QmxHeapTrace& heap = fixture.Heap();
    std::atomic<int> failures{0};
    auto worker = [&](int seed) {
        std::vector<void*> held;
        for (int i = 0; i < 2000; ++i) {
            void* p = heap.Alloc(static_cast<uint32_t>(16 + (i * seed) % 200));
            if (p == nullptr) {
                failures++;
                continue;
            }
            held.push_back(p);
            if (held.size() > 8) {
                heap.Free(held.front());
                held.erase(held.begin());
            }
        }
        for (void* p : held) heap.Free(p);
    };
    std::thread t1(worker, 7);
    std::thread t2(worker, 13);
    worker(3);
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(heap.GetBytesInUse(), 0);
    EXPECT_EQ(QmxBlockHeapCheck(fixture.Area(), nullptr, 0), 1);
    QmxHeapInfo info = fixture.Info();
    EXPECT_EQ(info.blockCount, 1u);
    EXPECT_EQ(info.usedBlockCount, 0u);
}

TEST(QmxHeapRoles, SettlingFallsBackToTheMainHeap) {
    EffectHeap main(65536, 32, false);
    EffectHeap work(65536, 32, false);
    QmxSetMainHeap(nullptr);
    QmxSetWorkHeap(nullptr);
    QmxSetStringHeap(nullptr);
    EXPECT_EQ(QmxSettleHeaps(), nullptr);
    EXPECT_EQ(QmxGetWorkHeap(), nullptr);
    EXPECT_EQ(QmxWorkAlloc(8, 0, nullptr, 0), nullptr);
    EXPECT_EQ(QmxStringFree(nullptr, nullptr, 0), 0);

    QmxSetMainHeap(&main.Heap());
    QmxSetWorkHeap(&work.Heap());
    EXPECT_EQ(QmxSettleHeaps(), &main.Heap());
    EXPECT_EQ(QmxGetWorkHeap(), &work.Heap());
    EXPECT_EQ(QmxGetStringHeap(), &main.Heap());

    void* w = QmxWorkAlloc(100, 0, "w.cpp", 3);
    void* s = QmxStringAlloc(100, 0, "s.cpp", 4);
    EXPECT_EQ(QmxBlockHeapFirstUsed(work.Area()), w);
    EXPECT_EQ(QmxBlockHeapFirstUsed(main.Area()), s);
    EXPECT_LT(QmxWorkFree(w, nullptr, 0), 0);
    QmxReleaseHeaps();
}

TEST(QmxHeapRoles, ReleaseDumpsEachDistinctHeapOnceAndClearsTheRoles) {
    struct Case {
        const char* name;
        int work;  // 0 main heap, 1 second heap
        int string;
        std::vector<std::string> dumped;
    };
    const Case cases[] = {
        {"all on main", 0, 0, {"m.cpp"}},
        {"work apart", 1, 0, {"m.cpp", "o.cpp"}},
        {"work and string on the other heap", 1, 1, {"m.cpp", "o.cpp"}},
    };
    for (const Case& c : cases) {
        EffectHeap main(65536, 32, false);
        EffectHeap other(65536, 32, false);
        QmxHeap* heaps[2] = {&main.Heap(), &other.Heap()};
        QmxSetMainHeap(heaps[0]);
        QmxSetWorkHeap(heaps[c.work]);
        QmxSetStringHeap(heaps[c.string]);
        void* m = main.Heap().AllocTraced(10, "m.cpp", 1);
        void* o = other.Heap().AllocTraced(10, "o.cpp", 2);
        LogCapture log;
        QmxReleaseHeaps();
        std::vector<std::string> names;
        for (const std::string& line : log.Lines()) names.push_back(line.substr(0, line.find('(')));
        EXPECT_EQ(names, c.dumped) << c.name;
        EXPECT_EQ(QmxGetMainHeap(), nullptr);
        EXPECT_EQ(QmxGetWorkHeap(), nullptr);
        EXPECT_EQ(QmxGetStringHeap(), nullptr);
        main.Heap().Free(m);
        other.Heap().Free(o);
    }
}

}  // namespace
