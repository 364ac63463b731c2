// The malloc heap's bookkeeping (one mutex and one record per call) against raw malloc/free with
// the same allocation pattern: on one thread (thread CPU time), and on four threads sharing one
// heap, sustained (all four busy for a whole window) and in short bursts started together (wall
// time). Every row is a ratio of interleaved slices; the four-thread rows need four idle cores to
// pin and say so when there are none. The lock-only rows take the heap's mutex per call and do
// nothing under it: the floor of a four-thread ratio for one mutex per heap. The records-only row
// keeps the heap's records with no mutex: with the lock-only row, what the one-thread ratio is
// made of. The in-turn rows give a burst's heap work to one thread of the four, the threads' rounds
// one after another, against the same four raw threads: the bursts' ratio when the threads take
// turns on the mutex and a hand-over costs nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "util/heap/heap_cmalloc.h"
#include "util/thread/mutex.h"
#include "../idle_cores.h"
#include "../slice_ratio.h"
#include "../thread_clock.h"

namespace {

constexpr int kBatch = 64;
constexpr int kRounds = 256;
constexpr int kThreads = 4;

uint32_t SizeOf(int i) {
    return static_cast<uint32_t>(16 + (i * 37) % 480);
}

struct RawAllocator {
    void* Alloc(uint32_t size) { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
};

struct HeapAllocator {
    prj::HeapCMalloc* heap;
    void* Alloc(uint32_t size) { return heap->Allocate(size, 0, "bench"); }
    void Free(void* p) { heap->Free(p); }
};

// Raw malloc/free with the heap's mutex taken and left once per call and nothing done inside, the
// way the heap takes it (only when free, by locking otherwise): the part of the four-thread ratio
// that any heap with one mutex taken per call pays.
struct LockOnlyAllocator {
    prj::mutex* mutex;
    void Hold() {
        if (mutex->lock_if_free()) {
            mutex->unlock_taken_free();
            return;
        }
        prj::unique_lock lock(*mutex);
    }
    void* Alloc(uint32_t size) {
        void* p = std::malloc(size);
        Hold();
        return p;
    }
    void Free(void* p) {
        Hold();
        std::free(p);
    }
};

// Raw malloc/free with the heap's record kept per call and no mutex: what the records cost a
// thread by themselves.
struct RecordsOnlyAllocator {
    prj::AllocationTracker* tracker;
    void* Alloc(uint32_t size) {
        void* p = std::malloc(size);
        tracker->OnAllocate(p, size, "bench");
        return p;
    }
    void Free(void* p) {
        tracker->OnFree(p);
        std::free(p);
    }
};

template <class Allocator>
void Batch(Allocator& allocator) {
    void* blocks[kBatch];
    for (int i = 0; i < kBatch; ++i) blocks[i] = allocator.Alloc(SizeOf(i));
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < kBatch; ++i) allocator.Free(blocks[i]);
}

template <class Allocator>
double TimeRounds(Allocator allocator) {
    const double start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round) Batch(allocator);
    return ThreadSeconds() - start;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Threads pinned one to a core, started together on each job: woken first, then released at
// once from a spin, so that a slow wake-up does not give one thread a head start.
class PinnedTeam {
public:
    struct Result {
        double finish = 0;    // when the thread was done (Now)
        double work = 0;      // units of work it did
        double cpuShare = 0;  // its thread CPU time over its wall time
    };
    using Job = std::function<Result(int thread, double start)>;

    explicit PinnedTeam(const std::vector<int>& cores) : m_Results(cores.size()) {
        for (size_t i = 0; i < cores.size(); ++i)
            m_Threads.emplace_back([this, i, core = cores[i]] { Work(static_cast<int>(i), core); });
    }
    ~PinnedTeam() {
        m_Quit = true;
        m_Generation.fetch_add(1);
        m_Generation.notify_all();
        for (std::thread& t : m_Threads) t.join();
    }

    // Runs job on every thread at once; gives the start time (each result holds its finish).
    double Run(Job job) {
        m_Job = std::move(job);
        m_Armed = 0;
        m_Done = 0;
        m_Go = false;
        m_Generation.fetch_add(1);
        m_Generation.notify_all();
        while (m_Armed.load() != static_cast<int>(m_Threads.size())) std::this_thread::yield();
        m_Start = Now();
        m_Go.store(true, std::memory_order_release);
        for (int done; (done = m_Done.load()) != static_cast<int>(m_Threads.size());) m_Done.wait(done);
        return m_Start;
    }
    const std::vector<Result>& Results() const { return m_Results; }
    bool Pinned() const { return m_Pinned.load() == static_cast<int>(m_Threads.size()); }

private:
    void Work(int index, int core) {
        if (bench::PinCurrentThread(core)) m_Pinned.fetch_add(1);
        unsigned seen = 0;
        for (;;) {
            m_Generation.wait(seen);
            seen = m_Generation.load();
            if (m_Quit) return;
            m_Armed.fetch_add(1);
            while (!m_Go.load(std::memory_order_acquire)) {
            }
            m_Results[static_cast<size_t>(index)] = m_Job(index, m_Start);
            m_Done.fetch_add(1);
            m_Done.notify_one();
        }
    }

    std::vector<std::thread> m_Threads;
    std::vector<Result> m_Results;
    Job m_Job;
    double m_Start = 0;
    std::atomic<unsigned> m_Generation{0};
    std::atomic<int> m_Armed{0}, m_Done{0}, m_Pinned{0};
    std::atomic<bool> m_Go{false};
    std::atomic<bool> m_Quit{false};
};

// Wall time of the team's last finish after the common start, per unit of work.
bench::Timing TeamTiming(PinnedTeam& team, const PinnedTeam::Job& job, double* leastShare) {
    const double start = team.Run(job);
    double finish = start, work = 0;
    for (const PinnedTeam::Result& r : team.Results()) {
        finish = std::max(finish, r.finish);
        work += r.work;
        if (leastShare != nullptr) *leastShare = std::min(*leastShare, r.cpuShare);
    }
    return {finish - start, work};
}

// Every thread runs batches until the window closes: wall time per batch of all four.
template <class Allocator>
PinnedTeam::Job Sustained(Allocator allocator, double window) {
    return [allocator, window](int, double start) {
        Allocator own = allocator;
        const double cpu = ThreadSeconds();
        double batches = 0, now = start;
        while (now < start + window) {
            Batch(own);
            ++batches;
            now = Now();
        }
        return PinnedTeam::Result{now, batches, (ThreadSeconds() - cpu) / (now - start)};
    };
}

// Every thread runs kRounds rounds from the common start: wall time of the burst.
template <class Allocator>
PinnedTeam::Job Burst(Allocator allocator) {
    return [allocator](int thread, double) {
        Allocator own = allocator;
        for (int round = 0; round < kRounds; ++round) Batch(own);
        return PinnedTeam::Result{Now(), thread == 0 ? 1.0 : 0.0, 0};
    };
}

// A burst's work on the team's first thread alone. Handing the mutex over on every call would
// move its line between cores, which costs more than a whole call, so threads sharing it take
// turns of many calls, and a burst takes at least this long; a burst row near this one means the
// threads lose little to their turns, and only a shorter call brings it down.
template <class Allocator>
PinnedTeam::Job BurstsInTurn(Allocator allocator) {
    return [allocator](int thread, double) {
        if (thread != 0) return PinnedTeam::Result{Now(), 0, 0};
        Allocator own = allocator;
        for (int round = 0; round < kThreads * kRounds; ++round) Batch(own);
        return PinnedTeam::Result{Now(), 1.0, 0};
    };
}

template <class Allocator>
void OneThreadRow(benchmark::State& state, Allocator allocator, const char* name) {
    const bench::ScopedPinnedThread pinned;
    for (auto _ : state) {
        const bench::SliceRatio r = bench::MeasureInterleaved([] { return TimeRounds(RawAllocator{}); },
                                                              [&] { return TimeRounds(allocator); });
        bench::ReportRatio(state, name, r, 2.0 * kBatch * kRounds);
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["pinned_core"] = pinned.core;
}

void BM_OneThreadHeapOverRaw(benchmark::State& state) {
    prj::HeapCMalloc heap(prj::HeapConfig{0x1000000, 32, "BENCH_ONE"});
    OneThreadRow(state, HeapAllocator{&heap}, "heap_over_raw");
}

// What one mutex taken per call costs a single thread, with no record kept: the floor of the
// one-thread ratio, and (times the four threads it serialises) of the four-thread ones.
void BM_OneThreadLockOnlyOverRaw(benchmark::State& state) {
    prj::mutex mutex;
    OneThreadRow(state, LockOnlyAllocator{&mutex}, "lock_over_raw");
}

void BM_OneThreadRecordsOnlyOverRaw(benchmark::State& state) {
    prj::AllocationTracker tracker;
    tracker.Reset("BENCH_RECORDS", 0x1000000);
    OneThreadRow(state, RecordsOnlyAllocator{&tracker}, "records_over_raw");
}

enum class TeamRow { kSustained, kBursts, kBurstsInTurn };

template <class Allocator>
PinnedTeam::Job TeamJob(TeamRow row, Allocator allocator, double window) {
    switch (row) {
        case TeamRow::kSustained:
            return Sustained(allocator, window);
        case TeamRow::kBursts:
            return Burst(allocator);
        case TeamRow::kBurstsInTurn:
            break;
    }
    return BurstsInTurn(allocator);
}

// Four threads on one heap (or on the lock-only allocator) against four on raw malloc; in the
// in-turn row the heap's side runs on one thread of the four.
void FourThreadRow(benchmark::State& state, TeamRow row, bool lockOnly) {
    const bench::CoreChoice cores = bench::PickIdleCores(kThreads);
    if (cores.cores.empty()) {
        state.SkipWithError(("four-thread row not run: " + cores.reason).c_str());
        for (auto _ : state) {
        }
        return;
    }
    const bool sustained = row == TeamRow::kSustained;
    prj::HeapCMalloc heap(prj::HeapConfig{0x1000000, 32, sustained ? "BENCH_SUSTAINED" : "BENCH_BURSTS"});
    alignas(64) prj::mutex mutex;  // a line of its own, as the heap's mutex has with its counters
    PinnedTeam team(cores.cores);
    double rawShare = 1;
    constexpr double kWindow = 0.025;
    const PinnedTeam::Job raw = sustained ? Sustained(RawAllocator{}, kWindow) : Burst(RawAllocator{});
    const PinnedTeam::Job shared = lockOnly ? TeamJob(row, LockOnlyAllocator{&mutex}, kWindow)
                                            : TeamJob(row, HeapAllocator{&heap}, kWindow);
    for (auto _ : state) {
        const bench::SliceRatio r =
            bench::MeasureInterleaved([&] { return TeamTiming(team, raw, sustained ? &rawShare : nullptr); },
                                      [&] { return TeamTiming(team, shared, nullptr); });
        bench::ReportRatio(state, lockOnly ? "lock_over_raw" : "heap_over_raw", r,
                           sustained ? 2.0 * kBatch : 2.0 * kBatch * kRounds);
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["pinned"] = team.Pinned() ? 1 : 0;
    state.counters["least_idle_before"] = cores.leastIdle;
    // Below 1 the raw threads did not keep their cores to themselves during the run.
    if (sustained) state.counters["raw_cpu_share"] = rawShare;
}

void BM_FourThreadsSustained(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kSustained, false);
}

void BM_FourThreadsBursts(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kBursts, false);
}

void BM_FourThreadsBurstsInTurn(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kBurstsInTurn, false);
}

void BM_FourThreadsSustainedLockOnly(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kSustained, true);
}

void BM_FourThreadsBurstsLockOnly(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kBursts, true);
}

void BM_FourThreadsBurstsInTurnLockOnly(benchmark::State& state) {
    FourThreadRow(state, TeamRow::kBurstsInTurn, true);
}

}  // namespace

BENCHMARK(BM_OneThreadHeapOverRaw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneThreadLockOnlyOverRaw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneThreadRecordsOnlyOverRaw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsSustained)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsBursts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsBurstsInTurn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsSustainedLockOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsBurstsLockOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourThreadsBurstsInTurnLockOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
