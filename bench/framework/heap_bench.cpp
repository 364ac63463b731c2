// The block heap against glibc malloc: a live set of 50, 1,000 or 10,000 blocks of mixed small
// sizes, each step freeing a random block and allocating a new one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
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

}  // namespace

BENCHMARK(BM_HeapOverMallocRatio)->Arg(50)->Arg(1000)->Arg(kMaxLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
