// The block heap against glibc malloc: a live set of about 1,000 blocks of mixed small sizes,
// each step freeing a random block and allocating a new one. heap_over_malloc is the heap's
// thread CPU time over malloc's for the same steps, run in alternation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "../thread_clock.h"

namespace {

constexpr size_t kLive = 1000;
constexpr size_t kSteps = 20000;
constexpr uint32_t kAreaSize = 8u << 20;

// A fixed pseudo-random sequence of (slot, size) so both allocators see the same work.
struct Workload {
    std::vector<uint32_t> slots, sizes;
    Workload() {
        uint32_t x = 12345;
        for (size_t i = 0; i < kSteps; ++i) {
            x = x * 1103515245u + 12345u;
            slots.push_back((x >> 8) % kLive);
            x = x * 1103515245u + 12345u;
            sizes.push_back(16 + (x >> 8) % 241);
        }
    }
};
const Workload& Work() {
    static Workload work;
    return work;
}

struct VoHeapAllocator {
    void* area = arena::AllocatePages(kAreaSize);
    VoHeapAllocator() { VoHlInit(area, kAreaSize, 16, 0); }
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
    const Workload& work = Work();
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
    for (size_t i = 0; i < kLive; ++i) live[i] = allocator.Alloc(Work().sizes[i]);
}

template <class Allocator>
void Drain(Allocator& allocator, std::vector<void*>& live) {
    for (void* p : live) allocator.Free(p);
}

template <class Allocator>
void BM_MixedSmall(benchmark::State& state) {
    Allocator allocator;
    std::vector<void*> live(kLive);
    Fill(allocator, live);
    for (auto _ : state) state.SetIterationTime(RunSteps(allocator, live));
    Drain(allocator, live);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSteps));
}

// Both allocators in the same run; the counter is the heap's time over malloc's.
void BM_HeapOverMallocRatio(benchmark::State& state) {
    VoHeapAllocator heap;
    MallocAllocator system;
    std::vector<void*> heapLive(kLive), systemLive(kLive);
    Fill(heap, heapLive);
    Fill(system, systemLive);
    double heapTime = 0, systemTime = 0;
    for (auto _ : state) {
        double h = RunSteps(heap, heapLive);
        double s = RunSteps(system, systemLive);
        heapTime += h;
        systemTime += s;
        state.SetIterationTime(h + s);
    }
    Drain(heap, heapLive);
    Drain(system, systemLive);
    state.counters["heap_over_malloc"] = systemTime > 0 ? heapTime / systemTime : 0;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_MixedSmall, VoHeapAllocator)->UseManualTime();
BENCHMARK_TEMPLATE(BM_MixedSmall, MallocAllocator)->UseManualTime();
BENCHMARK(BM_HeapOverMallocRatio)->UseManualTime();
