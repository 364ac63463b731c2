// The effect runtime's block heap once fragmented: 1,000 or 10,000 free blocks of mixed sizes
// kept apart by blocks in use, each step allocating a block and freeing it again (a best fit and
// a filing by size). fragmented_over_fresh is the thread CPU time of those steps over the same
// steps on a fresh heap (one free block), the median of interleaved slices: a free list walked
// block by block grows it with the free-block count, an indexed one keeps it near one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../thread_clock.h"
#include "effect/core/qmx_block_heap.h"
#include "framework/memory/arena.h"

namespace {

constexpr uint32_t kAreaSize = 64u << 20;
constexpr size_t kStepsPerSlice = 4000;

struct BlockHeapArea {
    void* area = arena::AllocatePages(kAreaSize);
    BlockHeapArea() { QmxBlockHeapInit(area, kAreaSize, 16); }
    ~BlockHeapArea() { arena::FreePages(area); }
    void* Alloc(uint32_t size) { return QmxBlockHeapAlloc(area, size, 0, nullptr, 0); }
};

uint32_t NextSize(uint32_t* x) {
    *x = *x * 1103515245u + 12345u;
    return 16 + (*x >> 8) % 1500;
}

// Every other block of 2 x freeBlocks allocations freed: free blocks of mixed sizes between
// blocks in use, so none merge.
void Fragment(BlockHeapArea& heap, size_t freeBlocks) {
    uint32_t x = 99;
    std::vector<void*> blocks;
    for (size_t i = 0; i < 2 * freeBlocks; ++i) blocks.push_back(heap.Alloc(NextSize(&x)));
    for (size_t i = 0; i < blocks.size(); i += 2) QmxBlockHeapFree(blocks[i], nullptr, 0);
}

double RunSlice(BlockHeapArea& heap) {
    uint32_t x = 7;
    const double start = ThreadSeconds();
    for (size_t i = 0; i < kStepsPerSlice; ++i) {
        void* p = heap.Alloc(NextSize(&x));
        benchmark::DoNotOptimize(p);
        QmxBlockHeapFree(p, nullptr, 0);
    }
    return ThreadSeconds() - start;
}

void BM_FragmentedFreesOverFreshHeap(benchmark::State& state) {
    BlockHeapArea fragmented, fresh;
    Fragment(fragmented, static_cast<size_t>(state.range(0)));
    std::vector<double> ratios;
    for (auto _ : state) {
        const double f = RunSlice(fragmented);
        const double h = RunSlice(fresh);
        if (h > 0) ratios.push_back(f / h);
        state.SetIterationTime(f + h);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["fragmented_over_fresh"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStepsPerSlice * 2));
}

}  // namespace

BENCHMARK(BM_FragmentedFreesOverFreshHeap)->Arg(1000)->Arg(10000)->UseManualTime();
