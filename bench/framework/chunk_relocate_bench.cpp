// Checked relocation of a 4 MiB bank with 100,000 pointer fields (one list of 100,000 entries)
// against a memcpy of the same bytes, and the unchecked relocation beside it. Each row is a ratio
// of thread CPU times measured in interleaved slices on one pinned core; the bank is put back
// between calls, outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_array_builder.h"
#include "framework/memory/vo_memory.h"
#include "../idle_cores.h"
#include "../slice_ratio.h"
#include "../thread_clock.h"

namespace {

constexpr uint32_t kEntries = 100000;

// Holds the bank in its unrelocated form between calls, along with a second block of the same size
// as the target of the plain copy. Both blocks come from VoMemAlloc and go back through VoMemFree.
struct Bank {
    uint8_t* image = nullptr;
    uint8_t* copy = nullptr;
    uint32_t size = 0;
    Bank() {
        VoChunkArray builder;
        uint8_t chunk[36] = {'D', 'A', 'T', 'A', 20, 0, 0, 0, 16, 0, 0, 0};
        // Every entry is given the same source chunk, so the bank's entries differ only in their
        // place.
        for (uint32_t i = 0; i < kEntries; ++i) builder.AddEntry(reinterpret_cast<VoChunk*>(chunk), 0);
        // The size is asked for once all entries are in, because the output block must hold the
        // whole bank.
        size = builder.GetSize();
        image = static_cast<uint8_t*>(VoMemAlloc(size));
        builder.SetOutput(image);
        builder.Write();
        copy = static_cast<uint8_t*>(VoMemAlloc(size));
        // Touches the target's pages now, so that the first timed copy does not pay for their page
        // faults.
        std::memset(copy, 0, size);
    }
    ~Bank() {
        VoMemFree(copy);
        VoMemFree(image);
    }

    double Memcpy() {
        const double start = ThreadSeconds();
        std::memcpy(copy, image, size);
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
        return ThreadSeconds() - start;
    }
    // Takes the time before checking the result and undoing the relocation, so neither is counted.
    // The undo is needed because the next call must again find an unrelocated image. A result of 0
    // aborts, since a failed relocation would give a meaningless ratio.
    template <class Relocate>
    double Timed(Relocate relocate) {
        const double start = ThreadSeconds();
        const int32_t ok = relocate();
        const double spent = ThreadSeconds() - start;
        if (ok == 0) std::abort();
        VoChunkArrayUnrelocate(image, nullptr);
        return spent;
    }
};

// Built on first use and shared by both benchmarks, which call it ahead of their loops to keep the
// building out of the timing.
Bank& TheBank() {
    static Bank bank;
    return bank;
}

void BM_RelocateCheckedOverMemcpy(benchmark::State& state) {
    Bank& bank = TheBank();
    const bench::ScopedPinnedThread pinned;
    for (auto _ : state) {
        const bench::SliceRatio r = bench::MeasureInterleaved(
            [&] { return bank.Memcpy(); },
            [&] { return bank.Timed([&] { return VoChunkArrayRelocateChecked(bank.image, bank.size, nullptr); }); });
        bench::ReportRatio(state, "checked_over_memcpy", r);
        // The row's time is the measured total, because the benchmarks are registered with manual
        // time.
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["pinned_core"] = pinned.core;
}

void BM_RelocateOverMemcpy(benchmark::State& state) {
    Bank& bank = TheBank();
    const bench::ScopedPinnedThread pinned;
    for (auto _ : state) {
        const bench::SliceRatio r = bench::MeasureInterleaved(
            [&] { return bank.Memcpy(); },
            [&] { return bank.Timed([&] { return VoChunkArrayRelocate(bank.image, nullptr); }); });
        bench::ReportRatio(state, "relocate_over_memcpy", r);
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["pinned_core"] = pinned.core;
}

}  // namespace

// One iteration is enough, as it already holds a full set of interleaved slices.
BENCHMARK(BM_RelocateCheckedOverMemcpy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelocateOverMemcpy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
