// The malloc heap's bookkeeping (one mutex and one record per call) against raw malloc/free, with
// the same allocation pattern, on 1 and 4 threads sharing one heap. The ratio benchmarks run both
// in alternation, so load on the machine affects both sides alike.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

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
    HeapAllocator() = default;
    explicit HeapAllocator(prj::HeapCMalloc& own) : heap(own) {}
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

constexpr int kThreads = 4;

// Wall time for kThreads threads, started together, each running kRounds rounds.
template <class Allocator>
double TimeThreads(Allocator& allocator) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            Allocator own = allocator;
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) Batch(own);
        });
    }
    while (ready.load() != kThreads) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One heap of its own, in three phases: one thread before any other thread has used the heap,
// four threads sharing it (wall time against four threads on raw malloc), then one thread again
// after that. Each counter is heap time over raw time for the same work, taken in alternation.
void BM_SharedHeapRatios(benchmark::State& state) {
    prj::HeapCMalloc own(prj::HeapConfig{0x1000000, 32, "BENCH_SHARED"});
    RawAllocator raw;
    HeapAllocator heap(own);
    double rawFirst = 0, heapFirst = 0;
    for (int slice = 0; slice < 20; ++slice) {
        rawFirst += TimeRounds(raw);
        heapFirst += TimeRounds(heap);
    }
    double rawShared = 0, heapShared = 0, rawAfter = 0, heapAfter = 0;
    for (auto _ : state) {
        const double rs = TimeThreads(raw);
        const double hs = TimeThreads(heap);
        rawShared += rs;
        heapShared += hs;
        double ra = 0, ha = 0;
        for (int slice = 0; slice < 8; ++slice) {
            ra += TimeRounds(raw);
            ha += TimeRounds(heap);
        }
        rawAfter += ra;
        heapAfter += ha;
        state.SetIterationTime(rs + hs + ra + ha);
    }
    state.counters["one_thread_first"] = heapFirst / rawFirst;
    state.counters["four_threads"] = heapShared / rawShared;
    state.counters["one_thread_after"] = heapAfter / rawAfter;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Batches, RawAllocator)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Batches, HeapAllocator)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_HeapOverRawRatio)->UseManualTime();
BENCHMARK(BM_SharedHeapRatios)->UseManualTime();
