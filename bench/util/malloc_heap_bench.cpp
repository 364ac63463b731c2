// The malloc heap's bookkeeping (one mutex and one map node per call) against raw malloc/free,
// with the same allocation pattern, on 1 and 4 threads sharing one heap. Compare the heap's time
// with the raw time of the same thread count for the ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "util/heap/heap_cmalloc.h"

namespace {

constexpr int kBatch = 64;

uint32_t SizeOf(int i) {
    return static_cast<uint32_t>(16 + (i * 37) % 480);
}

prj::HeapCMalloc& SharedHeap() {
    static prj::HeapCMalloc heap(prj::HeapConfig{0x1000000, 32, "BENCH"});
    return heap;
}

void BM_RawMallocFree(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(SizeOf(i));
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i) std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_HeapCMalloc(benchmark::State& state) {
    prj::HeapCMalloc& heap = SharedHeap();
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = heap.Allocate(SizeOf(i), 0, "bench");
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i) heap.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_RawMallocFree)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_HeapCMalloc)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
