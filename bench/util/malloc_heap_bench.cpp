// The malloc heap's bookkeeping (one mutex and one record per call) against raw malloc/free, with
// the same allocation pattern, on 1 and 4 threads sharing one heap. The ratio benchmark runs both
// in alternation within one thread, so load on the machine affects both sides alike.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "util/heap/heap_cmalloc.h"
#include "../thread_clock.h"

namespace {

constexpr int kBatch = 64;
constexpr int kRounds = 256;

uint32_t SizeOf(int i) {
    return static_cast<uint32_t>(16 + (i * 37) % 480);
}

prj::HeapCMalloc& SharedHeap() {
    static prj::HeapCMalloc heap(prj::HeapConfig{0x1000000, 32, "BENCH"});
    return heap;
}

struct RawAllocator {
    void* Alloc(uint32_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

struct HeapAllocator {
    prj::HeapCMalloc& heap = SharedHeap();
    void* Alloc(uint32_t size) { return heap.Allocate(size, 0, "bench"); }
    void Free(void* p) { heap.Free(p); }
};

template <class Allocator>
void Batch(Allocator& allocator) {
    void* blocks[kBatch];
    for (int i = 0; i < kBatch; ++i) blocks[i] = allocator.Alloc(SizeOf(i));
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < kBatch; ++i) allocator.Free(blocks[i]);
}

template <class Allocator>
void BM_Batches(benchmark::State& state) {
    Allocator allocator;
    for (auto _ : state) Batch(allocator);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <class Allocator>
double TimeRounds(Allocator& allocator) {
    const double start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round) Batch(allocator);
    return ThreadSeconds() - start;
}

// Heap time over raw time on one thread, measured in alternating slices.
void BM_HeapOverRawRatio(benchmark::State& state) {
    RawAllocator raw;
    HeapAllocator heap;
    double rawTime = 0, heapTime = 0;
    for (auto _ : state) {
        double r = TimeRounds(raw);
        double h = TimeRounds(heap);
        rawTime += r;
        heapTime += h;
        state.SetIterationTime(r + h);
    }
    state.counters["heap_over_raw"] = rawTime > 0 ? heapTime / rawTime : 0;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Batches, RawAllocator)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Batches, HeapAllocator)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_HeapOverRawRatio)->UseManualTime();
