#include "util/thread/thread_primitives.h"

#include <linux/futex.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace prj {
namespace {

// Lives on the creating thread's stack until the new thread has reported its id.
struct ThreadLaunch {
    ThreadRecord* record;
    sem_t started;
};

void* ThreadTrampoline(void* p) {
    auto* launch = static_cast<ThreadLaunch*>(p);
    ThreadRecord* record = launch->record;
    record->m_Id = static_cast<uint32_t>(gettid());
    sem_post(&launch->started);  // launch is gone after this
    record->m_Result = record->m_Start(record->m_Argument);
    return nullptr;
}

}  // namespace

int ThreadCreate(ThreadRecord* record, const void* /*attributes*/, ThreadStartFunc start, void* argument) {
    if (record == nullptr || start == nullptr) return -1;
    record->m_Start = start;
    record->m_Argument = argument;
    record->m_Result = 0;
    record->m_Id = 0;
    record->m_Joinable = false;

    ThreadLaunch launch{record, {}};
    if (sem_init(&launch.started, 0, 0) != 0) return -1;
    int rc = pthread_create(&record->m_Handle, nullptr, ThreadTrampoline, &launch);
    if (rc == 0) {
        while (sem_wait(&launch.started) != 0 && errno == EINTR) {
        }
        record->m_Joinable = true;
    }
    sem_destroy(&launch.started);
    if (rc != 0) return -1;
    sched_yield();
    return 0;
}

int ThreadJoin(ThreadRecord* record, uint32_t* result) {
    if (record == nullptr || !record->m_Joinable) return -1;
    if (pthread_join(record->m_Handle, nullptr) != 0) return -1;
    record->m_Joinable = false;
    if (result != nullptr) *result = record->m_Result;
    return 0;
}

void ThreadExit() {
    pthread_exit(nullptr);
}

int MutexInit(MutexRecord* mutex, const void* /*attributes*/) {
    if (mutex == nullptr) return -1;
    mutex->m_State.store(0, std::memory_order_relaxed);
    mutex->m_Owner.store(nullptr, std::memory_order_relaxed);
    mutex->m_Reentries = 0;
    return 0;
}

int MutexDestroy(MutexRecord* mutex) {
    return mutex == nullptr ? -1 : 0;
}

thread_local constinit char t_mutexIdentity = 0;

namespace {

// A waiter that found the lock word held looks at it again after kFirstBackoff pauses, then after
// twice as many each time up to kMaxBackoff, and sleeps once it has paused kSpinPauses times in
// all. The pauses leave the word to the owner, which may take it again at once: handing the
// mutex over moves its lines to another core, which costs more than the heaps hold it, so a
// holder left to run on for a while serves all of them better. Every look also takes the word's
// line from the owner for a moment. A pause takes some tens of nanoseconds, so a waiter looks
// again after some fifteen microseconds (four threads on one heap got about a sixth more work
// done than with two) and spins for about a tenth of a millisecond: each sleep costs the owner a
// wake-up call and the sleeper its wake-up time, so sleeping is for a holder that lost its
// processor.
constexpr uint32_t kFirstBackoff = 512;
constexpr uint32_t kMaxBackoff = 1024;
constexpr uint32_t kSpinPauses = 4096;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The lock word's futex calls, made directly rather than through std::atomic's wait: a waiter
// woken by a wake-up must come back here to clear the pending mark, and atomic's wait would go
// back to sleep without returning when the word reads as it did before.
uint32_t* WordOf(MutexRecord* mutex) {
    static_assert(sizeof(mutex->m_State) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(&mutex->m_State);
}

void SleepWhileWordIs(MutexRecord* mutex, uint32_t seen) {
    // Returns at a wake-up, at once when the word no longer reads `seen`, or on a signal.
    syscall(SYS_futex, WordOf(mutex), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void WakeOneSleeper(MutexRecord* mutex) {
    syscall(SYS_futex, WordOf(mutex), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void MutexLockContended(MutexRecord* mutex) {
    for (;;) {
        uint32_t backoff = kFirstBackoff;
        for (uint32_t paused = 0; paused < kSpinPauses; paused += backoff) {
            uint32_t seen = mutex->m_State.load(std::memory_order_relaxed);
            if ((seen & kMutexHeld) == 0 &&
                mutex->m_State.compare_exchange_weak(seen, seen | kMutexHeld, std::memory_order_acquire,
                                                     std::memory_order_relaxed))
                return;
            for (uint32_t i = 0; i < backoff; ++i) Pause();
            if (backoff < kMaxBackoff) backoff *= 2;
        }
        // Counted in the word before the last look at it: an unlock after the count changes the
        // word, so the sleep either returns at once or is ended by the wake-up that unlock sends.
        // A mark set and answered between the count and the sleep leaves the mark count moved on,
        // so the word cannot read as counted again while a later mark's wake-up has already gone.
        const uint32_t seen = mutex->m_State.fetch_add(kMutexSleeper, std::memory_order_relaxed) + kMutexSleeper;
        if ((seen & kMutexHeld) != 0) SleepWhileWordIs(mutex, seen);
        // Uncounted, and whatever wake-up is pending answered: every sleeper counted when the mark
        // was set either was asleep (and the wake-up ended one such sleep) or finds the word
        // changed, so the mark is always cleared by one of them; clearing it for a wake-up meant
        // for another only lets the next unlock send one more.
        uint32_t now = mutex->m_State.load(std::memory_order_relaxed);
        while (!mutex->m_State.compare_exchange_weak(now, (now - kMutexSleeper) & ~kMutexWakePending,
                                                     std::memory_order_relaxed, std::memory_order_relaxed)) {
        }
    }
}

void MutexUnlockWithSleepers(MutexRecord* mutex, uint32_t seen) {
    // Frees the word and marks a wake-up in the same step, so that the record is not read again
    // after the word is free (a sleeper still counted still needs the mutex, but one that has just
    // uncounted itself may take it, leave it and destroy it); the call itself names only the
    // word's address. The sleepers may all have returned meanwhile: the mark is only ever set with
    // one counted.
    for (;;) {
        const bool wake = seen >= kMutexSleeper && (seen & kMutexWakePending) == 0;
        const uint32_t freed = seen & ~kMutexHeld;
        if (mutex->m_State.compare_exchange_weak(seen, wake ? MutexMarkedWake(freed) : freed,
                                                 std::memory_order_release, std::memory_order_relaxed)) {
            if (wake) WakeOneSleeper(mutex);
            return;
        }
    }
}

void MutexWakeUnmarked(MutexRecord* mutex) {
    WakeOneSleeper(mutex);
}

int MutexTryLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    const void* self = MutexThreadTag();
    uint32_t seen = mutex->m_State.load(std::memory_order_relaxed);
    while ((seen & kMutexHeld) == 0) {  // free, perhaps with sleepers counted
        if (mutex->m_State.compare_exchange_weak(seen, seen | kMutexHeld, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
            mutex->m_Owner.store(self, std::memory_order_relaxed);
            return 0;
        }
    }
    if (mutex->m_Owner.load(std::memory_order_relaxed) != self) return kMutexBusy;
    ++mutex->m_Reentries;
    return 0;
}

int CondInit(CondRecord* cond, const void* /*attributes*/) {
    if (cond == nullptr) return -1;
    cond->m_Ready = false;
    cond->m_Registered = cond->m_Released = 0;
    if (pthread_mutex_init(&cond->m_Guard, nullptr) != 0) return -1;
    if (pthread_cond_init(&cond->m_Changed, nullptr) != 0) {
        pthread_mutex_destroy(&cond->m_Guard);
        return -1;
    }
    cond->m_Ready = true;
    return 0;
}

int CondDestroy(CondRecord* cond) {
    if (cond == nullptr) return -1;
    if (!cond->m_Ready) return 0;
    if (pthread_cond_destroy(&cond->m_Changed) != 0 || pthread_mutex_destroy(&cond->m_Guard) != 0) return -1;
    cond->m_Ready = false;
    return 0;
}

int CondWait(CondRecord* cond, MutexRecord* mutex) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    if (pthread_mutex_lock(&cond->m_Guard) != 0) return -1;
    const uint64_t ticket = cond->m_Registered++;
    if (mutex != nullptr) MutexUnlock(mutex);
    int rc = 0;
    while (rc == 0 && ticket >= cond->m_Released) rc = pthread_cond_wait(&cond->m_Changed, &cond->m_Guard);
    pthread_mutex_unlock(&cond->m_Guard);
    if (mutex != nullptr) MutexLock(mutex);
    return rc == 0 ? 0 : -1;
}

namespace {

// Lets the earliest registered wait that is still asleep return, or every one of them.
int CondRelease(CondRecord* cond, bool all) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    if (pthread_mutex_lock(&cond->m_Guard) != 0) return -1;
    int rc = 0;
    if (cond->m_Released < cond->m_Registered) {
        cond->m_Released = all ? cond->m_Registered : cond->m_Released + 1;
        // Every waiter checks its own ticket, so all of them are woken to look.
        rc = pthread_cond_broadcast(&cond->m_Changed) == 0 ? 0 : -1;
    }
    pthread_mutex_unlock(&cond->m_Guard);
    return rc;
}

}  // namespace

int CondSignal(CondRecord* cond) {
    return CondRelease(cond, false);
}

int CondBroadcast(CondRecord* cond) {
    return CondRelease(cond, true);
}

int CondPendingWaiters(CondRecord* cond) {
    if (cond == nullptr || !cond->m_Ready) return -1;
    pthread_mutex_lock(&cond->m_Guard);
    int pending = static_cast<int>(cond->m_Registered - cond->m_Released);
    pthread_mutex_unlock(&cond->m_Guard);
    return pending;
}

}  // namespace prj
