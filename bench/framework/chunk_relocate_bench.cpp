// Relocation of a 4 MiB bank with 100,000 pointer fields (one list of 100,000 entries) against a
// memcpy of the same bytes; the target is within 1.5 times the copy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_array_builder.h"
#include "framework/memory/vo_memory.h"

namespace {

constexpr uint32_t kEntries = 100000;

struct Bank {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    Bank() {
        VoChunkArray builder;
        uint8_t chunk[36] = {'D', 'A', 'T', 'A', 20, 0, 0, 0, 16, 0, 0, 0};
        for (uint32_t i = 0; i < kEntries; ++i) builder.AddEntry(reinterpret_cast<VoChunk*>(chunk), 0);
        size = builder.GetSize();
        image = static_cast<uint8_t*>(VoMemAlloc(size));
        builder.SetOutput(image);
        builder.Write();
    }
    ~Bank() { VoMemFree(image); }
};

Bank& TheBank() {
    static Bank bank;
    return bank;
}

void BM_RelocateChecked(benchmark::State& state) {
    Bank& bank = TheBank();
    for (auto _ : state) {
        benchmark::DoNotOptimize(VoChunkArrayRelocateChecked(bank.image, bank.size, nullptr));
        state.PauseTiming();
        VoChunkArrayUnrelocate(bank.image, nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bank.size);
}

void BM_Relocate(benchmark::State& state) {
    Bank& bank = TheBank();
    for (auto _ : state) {
        benchmark::DoNotOptimize(VoChunkArrayRelocate(bank.image, nullptr));
        state.PauseTiming();
        VoChunkArrayUnrelocate(bank.image, nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bank.size);
}

void BM_MemcpyBaseline(benchmark::State& state) {
    Bank& bank = TheBank();
    uint8_t* copy = static_cast<uint8_t*>(VoMemAlloc(bank.size));
    std::memset(copy, 0, bank.size);
    for (auto _ : state) {
        std::memcpy(copy, bank.image, bank.size);
        benchmark::ClobberMemory();
    }
    VoMemFree(copy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bank.size);
}

}  // namespace

BENCHMARK(BM_RelocateChecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relocate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);
