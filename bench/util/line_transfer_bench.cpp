// What it costs to move one cache line between the cores the four-thread malloc heap rows pin,
// as a ratio to one raw malloc/free call on the first of them: the price of handing a mutex's
// word over from one core to another. A heap with one mutex taken per call can let a thread's
// malloc or free overlap another's bookkeeping only by handing the mutex over on every call, so
// when a hand-over costs more raw calls than a whole heap call does (the one-thread ratio), one
// thread running many calls in a row is the fastest schedule there is: each hand-over lets at
// most one raw call overlap and costs more than that, so four threads on one heap do at best one
// thread's work, and their ratio to four threads on raw malloc stays near four times the
// one-thread ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../idle_cores.h"
#include "../slice_ratio.h"

namespace {

constexpr int kCalls = 4096;
constexpr int kTransfers = 4096;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Raw malloc/free of the heap rows' sizes: wall time per call.
double RawCalls() {
    void* blocks[64];
    const double start = WallSeconds();
    for (int i = 0; i < kCalls / 128; ++i) {
        for (int b = 0; b < 64; ++b) blocks[b] = std::malloc(static_cast<size_t>(16 + (b * 37) % 480));
        benchmark::DoNotOptimize(blocks);
        for (void* p : blocks) std::free(p);
    }
    return WallSeconds() - start;
}

// A thread on another core that answers every odd value of the word with the next even one, so
// that each round trip moves the word's line there and back.
class LineEcho {
public:
    explicit LineEcho(int core) : m_Thread([this, core] { Run(core); }) {}
    ~LineEcho() {
        m_Quit.store(true);
        m_Word.store(1);  // an odd value it answers, so that it looks at m_Quit
        m_Thread.join();
    }
    // kTransfers one-way moves: wall time, counted as that many units of work.
    bench::Timing Bounce() {
        const double start = WallSeconds();
        for (int i = 0; i < kTransfers / 2; ++i) {
            const uint64_t odd = m_Next + 1;
            m_Word.store(odd, std::memory_order_release);
            while (m_Word.load(std::memory_order_acquire) != odd + 1) {
            }
            m_Next = odd + 1;
        }
        return {WallSeconds() - start, kTransfers};
    }
    bool Pinned() const { return m_Pinned.load(); }

private:
    void Run(int core) {
        m_Pinned.store(bench::PinCurrentThread(core));
        for (;;) {
            const uint64_t seen = m_Word.load(std::memory_order_acquire);
            if ((seen & 1) == 0) continue;
            if (m_Quit.load()) return;
            m_Word.store(seen + 1, std::memory_order_release);
        }
    }

    alignas(64) std::atomic<uint64_t> m_Word{0};
    alignas(64) uint64_t m_Next = 0;  // the mover's own count, on a line of its own
    std::atomic<bool> m_Quit{false}, m_Pinned{false};
    std::thread m_Thread;
};

void BM_FourThreadCoresLineTransfer(benchmark::State& state) {
    const bench::CoreChoice cores = bench::PickIdleCores(4);
    if (cores.cores.empty()) {
        state.SkipWithError(("line transfer row not run: " + cores.reason).c_str());
        for (auto _ : state) {
        }
        return;
    }
    cpu_set_t before;
    pthread_getaffinity_np(pthread_self(), sizeof before, &before);
    const bool pinned = bench::PinCurrentThread(cores.cores[0]);
    for (auto _ : state) {
        // The first core with each of the others: the slowest pair is what a hand-over among the
        // four may cost.
        std::vector<double> ratios;
        double total = 0, worstNs = 0, rawNs = 0;
        bool echoPinned = true;
        for (size_t other = 1; other < cores.cores.size(); ++other) {
            LineEcho echo(cores.cores[other]);
            const bench::SliceRatio r = bench::MeasureInterleaved([] { return bench::Timing{RawCalls(), kCalls}; },
                                                                  [&] { return echo.Bounce(); }, 5);
            echoPinned = echoPinned && echo.Pinned();
            ratios.push_back(r.median);
            total += r.totalSeconds;
            worstNs = std::max(worstNs, r.subjectSeconds * 1e9);
            rawNs = r.baseSeconds * 1e9;
        }
        std::sort(ratios.begin(), ratios.end());
        state.counters["transfer_over_raw_call"] = ratios[ratios.size() / 2];
        state.counters["transfer_over_raw_call_min"] = ratios.front();
        state.counters["transfer_over_raw_call_max"] = ratios.back();
        state.counters["worst_transfer_ns"] = worstNs;
        state.counters["raw_call_ns"] = rawNs;
        state.counters["pinned"] = pinned && echoPinned ? 1 : 0;
        state.SetIterationTime(total);
    }
    state.counters["least_idle_before"] = cores.leastIdle;
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

}  // namespace

BENCHMARK(BM_FourThreadCoresLineTransfer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
