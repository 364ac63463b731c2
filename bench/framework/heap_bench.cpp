// The block heap against glibc malloc: a live set of 50, 1,000 or 10,000 blocks of mixed small
// sizes, each step freeing a random block and allocating a new one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_heap_layout.h"
#include "../idle_cores.h"
#include "../slice_ratio.h"
#include "../thread_clock.h"

namespace {

constexpr size_t kMaxLive = 10000;
constexpr size_t kSteps = 20000;
constexpr uint32_t kAreaSize = 8u << 20;

// A fixed pseudo-random sequence of (slot, size) for a live set, so both allocators see the same
// work; the sizes of the first steps also fill the live set.
struct Workload {
    std::vector<uint32_t> slots, sizes;
    explicit Workload(size_t live) {
        uint32_t x = 12345;
        for (size_t i = 0; i < kSteps || i < live; ++i) {
            x = x * 1103515245u + 12345u;
            slots.push_back((x >> 8) % live);
            x = x * 1103515245u + 12345u;
            sizes.push_back(16 + (x >> 8) % 241);
        }
    }
};
const Workload& Work(size_t live) {
    static const Workload small(50), medium(1000), large(kMaxLive);
    return live <= 50 ? small : live <= 1000 ? medium : large;
}

struct VoHeapAllocator {
    uint32_t size;
    void* area;
    explicit VoHeapAllocator(uint32_t areaSize = kAreaSize) : size(areaSize), area(arena::AllocatePages(areaSize)) {
        VoHlInit(area, size, 16, 0);
    }
    ~VoHeapAllocator() { arena::FreePages(area); }
    void* Alloc(uint32_t size) { return VoHlAlloc(area, size, 0); }
    void Free(void* p) { VoHlFree(p, 0); }
};

struct MallocAllocator {
    void* Alloc(uint32_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

template <class Allocator>
double RunSteps(Allocator& allocator, std::vector<void*>& live) {
    const Workload& work = Work(live.size());
    const double start = ThreadSeconds();
    for (size_t i = 0; i < kSteps; ++i) {
        void*& slot = live[work.slots[i]];
        allocator.Free(slot);
        slot = allocator.Alloc(work.sizes[i]);
        benchmark::DoNotOptimize(slot);
    }
    return ThreadSeconds() - start;
}

template <class Allocator>
void Fill(Allocator& allocator, std::vector<void*>& live) {
    const Workload& work = Work(live.size());
    for (size_t i = 0; i < live.size(); ++i) live[i] = allocator.Alloc(work.sizes[i]);
}

template <class Allocator>
void Drain(Allocator& allocator, std::vector<void*>& live) {
    for (void* p : live) allocator.Free(p);
}

// Both allocators on the same steps in interleaved slices of thread CPU time; the counter is the
// heap's time over malloc's.
void BM_HeapOverMallocRatio(benchmark::State& state) {
    VoHeapAllocator heap;
    MallocAllocator system;
    const size_t live = static_cast<size_t>(state.range(0));
    std::vector<void*> heapLive(live), systemLive(live);
    Fill(heap, heapLive);
    Fill(system, systemLive);
    const bench::ScopedPinnedThread pinned;
    for (auto _ : state) {
        const bench::SliceRatio r = bench::MeasureInterleaved([&] { return RunSteps(system, systemLive); },
                                                              [&] { return RunSteps(heap, heapLive); });
        bench::ReportRatio(state, "heap_over_malloc", r, 2.0 * kSteps);
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["pinned_core"] = pinned.core;
    Drain(heap, heapLive);
    Drain(system, systemLive);
}

// The block headers in address order, by their offset in the area.
std::vector<uint32_t> HeaderOffsets(const VoHeapAllocator& heap) {
    std::vector<uint32_t> offsets;
    const auto* area = static_cast<const vomem::AreaHeader*>(heap.area);
    for (uint32_t at = area->firstBlock; at != 0; at = vomem::BlockAt(at)->physNext)
        offsets.push_back(at - area->self);
    return offsets;
}

// Free blocks that the placement rule's literal walk of the size-ordered free list inspects to
// serve `size`: every smaller one before it, and the one taken.
uint32_t LiteralWalk(const VoHeapAllocator& heap, uint32_t size) {
    uint32_t inspected = 0;
    for (uint32_t at = static_cast<const vomem::AreaHeader*>(heap.area)->freeList; at != 0;
         at = vomem::BlockAt(at)->listNext) {
        ++inspected;
        if (vomem::BlockAt(at)->size >= size) break;
    }
    return inspected;
}

// What the placement rule makes each step of the same workload do, counted on the heap's own run
// (no timing): the block headers whose words the step changed (the free and used lists are doubly
// linked through the headers, the blocks in address order too, and all of it is observable
// through the heap's queries and check, so any implementation of the rule writes these), the
// words changed, the area-header words changed, the 64-byte lines of the area changed, the
// free blocks a literal walk of the list would inspect per allocation, and the blocks on the free
// list when the step allocates. The area is smaller than the ratio row's so that it can be
// compared whole after every step; the blocks chosen are the same, the last free block being
// the largest either way.
void BM_HeapWorkPerStep(benchmark::State& state) {
    constexpr uint32_t kCountedArea = 1u << 20;
    constexpr size_t kCountedSteps = 2000;
    const size_t live = static_cast<size_t>(state.range(0));
    VoHeapAllocator heap(kCountedArea);
    std::vector<void*> blocks(live);
    Fill(heap, blocks);
    const Workload& work = Work(live);
    std::vector<uint32_t> before(kCountedArea / 4);
    double headers = 0, words = 0, areaWords = 0, lines = 0, walked = 0, listed = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kCountedSteps; ++i) {
            std::memcpy(before.data(), heap.area, kCountedArea);
            std::vector<uint32_t> offsets = HeaderOffsets(heap);
            void*& slot = blocks[work.slots[i]];
            heap.Free(slot);
            walked += LiteralWalk(heap, work.sizes[i]);
            listed += static_cast<const vomem::AreaHeader*>(heap.area)->freeCount;
            slot = heap.Alloc(work.sizes[i]);
            // Headers before and after the step: a block absorbed by a neighbour changed too.
            const std::vector<uint32_t> afterOffsets = HeaderOffsets(heap);
            offsets.insert(offsets.end(), afterOffsets.begin(), afterOffsets.end());
            std::sort(offsets.begin(), offsets.end());
            offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
            const auto* now = static_cast<const uint32_t*>(heap.area);
            for (uint32_t line = 0; line < kCountedArea / 4; line += 16)
                lines += std::memcmp(now + line, before.data() + line, 64) != 0;
            for (uint32_t w = 0; w < vomem::kAreaHeaderSize / 4; ++w) areaWords += now[w] != before[w];
            for (uint32_t at : offsets) {
                int changed = 0;
                for (uint32_t w = at / 4; w < (at + vomem::kBlockHeaderSize) / 4; ++w) changed += now[w] != before[w];
                headers += changed != 0;
                words += changed;
            }
        }
    }
    const double steps = static_cast<double>(kCountedSteps) * static_cast<double>(state.iterations());
    state.counters["headers_written"] = headers / steps;
    state.counters["header_words_written"] = words / steps;
    state.counters["area_words_written"] = areaWords / steps;
    state.counters["lines_written"] = lines / steps;
    state.counters["literal_walk_blocks"] = walked / steps;
    state.counters["free_blocks_listed"] = listed / steps;
    Drain(heap, blocks);
}

}  // namespace

BENCHMARK(BM_HeapWorkPerStep)->Arg(50)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapOverMallocRatio)->Arg(50)->Arg(1000)->Arg(kMaxLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
