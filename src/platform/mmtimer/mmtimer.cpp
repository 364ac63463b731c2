#include "platform/mmtimer/mmsystem.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/synch.h"

namespace mmtimer {
namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    UINT id;
    UINT delay;
    bool periodic;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    UINT flags;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;

    // Timers left running at exit end with their table: a joinable thread destroyed would end
    // the process through std::terminate.
    ~Timer() { Stop(); }
    void Stop() {
        if (!thread.joinable()) return;
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
};

std::mutex g_TableLock;
std::map<UINT, std::unique_ptr<Timer>> g_Timers;
UINT g_NextId = 1;
DWORD (*g_Clock)() = nullptr;
const Clock::time_point g_Start = Clock::now();

void Fire(Timer& timer) {
    if (timer.flags & TIME_CALLBACK_EVENT_PULSE) {
        PulseEvent(reinterpret_cast<HANDLE>(timer.callback));
    } else if (timer.flags & TIME_CALLBACK_EVENT_SET) {
        SetEvent(reinterpret_cast<HANDLE>(timer.callback));
    } else {
        timer.callback(timer.id, 0, timer.user, 0, 0);
    }
}

void Run(Timer* timer) {
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(timer->delay);
    std::unique_lock guard(timer->lock);
    while (!timer->stop) {
        if (timer->wake.wait_until(guard, next, [timer] { return timer->stop; })) break;
        guard.unlock();
        Fire(*timer);
        guard.lock();
        if (!timer->periodic) break;
        next += std::chrono::milliseconds(timer->delay);
        // A late wake-up does not fire a burst to catch up.
        if (next < Clock::now()) next = Clock::now() + std::chrono::milliseconds(timer->delay);
    }
}

}  // namespace

void SetClockForTest(DWORD (*clock)()) {
    g_Clock = clock;
}

int ActiveTimerCount() {
    std::lock_guard guard(g_TableLock);
    return static_cast<int>(g_Timers.size());
}

}  // namespace mmtimer

DWORD timeGetTime() {
    if (mmtimer::g_Clock != nullptr) return mmtimer::g_Clock();
    auto elapsed = std::chrono::steady_clock::now() - mmtimer::g_Start;
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    using namespace mmtimer;
    if (delay == 0 || callback == nullptr) return 0;
    auto timer = std::make_unique<Timer>();
    Timer* raw = timer.get();
    raw->delay = delay;
    raw->periodic = (flags & TIME_PERIODIC) != 0;
    raw->callback = callback;
    raw->user = user;
    raw->flags = flags;
    std::lock_guard guard(g_TableLock);
    raw->id = g_NextId++;
    if (g_NextId == 0) g_NextId = 1;
    raw->thread = std::thread(Run, raw);
    g_Timers.emplace(raw->id, std::move(timer));
    return raw->id;
}

MMRESULT timeKillEvent(UINT timerId) {
    using namespace mmtimer;
    std::unique_ptr<Timer> timer;
    {
        std::lock_guard guard(g_TableLock);
        auto found = g_Timers.find(timerId);
        if (found == g_Timers.end()) return TIMERR_NOCANDO;
        timer = std::move(found->second);
        g_Timers.erase(found);
    }
    timer->Stop();
    return TIMERR_NOERROR;
}
