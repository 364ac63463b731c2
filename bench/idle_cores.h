// Cores for benchmarks: a figure with several threads means something only when each thread has a
// core to itself, so those rows run on cores this process may use (taskset) that were idle just
// before, one thread pinned to each, or say why they did not run. A single-thread row keeps to
// one core for its length, so that the scheduler does not move it mid-slice to a core whose
// caches hold none of its data: a cost that falls on whichever side keeps data in a core's own
// caches between its units, not on a side that streams from the shared cache.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct CoreChoice {
    std::vector<int> cores;  // empty when the rows cannot run
    double leastIdle = 0;    // the idle share of the busiest core chosen, over the sample
    std::string reason;      // why not, when cores is empty
};

namespace detail {

struct CpuTimes {
    int cpu;
    unsigned long long idle, total;
};

inline std::vector<CpuTimes> ReadCpuTimes() {
    std::vector<CpuTimes> times;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        std::istringstream in(line.substr(3));
        CpuTimes t{};
        in >> t.cpu;
        unsigned long long v[8] = {};
        for (unsigned long long& field : v) in >> field;  // user nice system idle iowait irq softirq steal
        t.idle = v[3] + v[4];
        for (unsigned long long field : v) t.total += field;
        times.push_back(t);
    }
    return times;
}

}  // namespace detail

// `count` cores of this process's affinity set, each at least `minIdle` idle over a short
// sample. VO_BENCH_ANY_CORES=1 takes the idlest ones whatever their load (for trying a change
// out on a busy machine; such figures are not the target's).
inline CoreChoice PickIdleCores(int count, double minIdle = 0.9, double sampleSeconds = 0.25) {
    CoreChoice choice;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        choice.reason = "cannot read this process's cores";
        return choice;
    }
    const std::vector<detail::CpuTimes> before = detail::ReadCpuTimes();
    usleep(static_cast<useconds_t>(sampleSeconds * 1e6));
    const std::vector<detail::CpuTimes> after = detail::ReadCpuTimes();
    std::vector<std::pair<double, int>> idle;  // (idle share, cpu)
    for (const detail::CpuTimes& a : after) {
        if (!CPU_ISSET(a.cpu, &allowed)) continue;
        for (const detail::CpuTimes& b : before) {
            if (b.cpu != a.cpu || a.total <= b.total) continue;
            idle.push_back({static_cast<double>(a.idle - b.idle) / static_cast<double>(a.total - b.total), a.cpu});
        }
    }
    std::sort(idle.rbegin(), idle.rend());
    const char* any = std::getenv("VO_BENCH_ANY_CORES");
    const bool anyLoad = any != nullptr && any[0] == '1';
    char text[200];
    if (static_cast<int>(idle.size()) < count) {
        std::snprintf(text, sizeof text, "needs %d cores to pin, this process may use %zu (taskset)", count, idle.size());
        choice.reason = text;
        return choice;
    }
    if (!anyLoad && idle[static_cast<size_t>(count) - 1].first < minIdle) {
        int found = 0;
        while (found < count && idle[static_cast<size_t>(found)].first >= minIdle) ++found;
        std::snprintf(text, sizeof text, "needs %d idle cores to pin, %d of the %zu allowed were %.0f%% idle", count,
                      found, idle.size(), minIdle * 100);
        choice.reason = text;
        return choice;
    }
    for (int i = 0; i < count; ++i) choice.cores.push_back(idle[static_cast<size_t>(i)].second);
    choice.leastIdle = idle[static_cast<size_t>(count) - 1].first;
    return choice;
}

inline bool PinCurrentThread(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Keeps the calling thread on the idlest core it may use while it lives, then gives back the
// cores it had; `core` is -1 when it could not.
class ScopedPinnedThread {
public:
    ScopedPinnedThread() {
        if (pthread_getaffinity_np(pthread_self(), sizeof m_Before, &m_Before) != 0) return;
        const CoreChoice choice = PickIdleCores(1, 0.0, 0.1);
        const int idlest = choice.cores.empty() ? -1 : choice.cores[0];
        if (idlest >= 0 && PinCurrentThread(idlest)) core = idlest;
    }
    ~ScopedPinnedThread() {
        if (core >= 0) pthread_setaffinity_np(pthread_self(), sizeof m_Before, &m_Before);
    }
    ScopedPinnedThread(const ScopedPinnedThread&) = delete;
    ScopedPinnedThread& operator=(const ScopedPinnedThread&) = delete;

    int core = -1;

private:
    cpu_set_t m_Before{};
};

}  // namespace bench
