#include "util/thread/thread_primitives.h"

#include <sched.h>
#include <semaphore.h>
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
    mutex->m_Depth = 0;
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
// done than with two) and spins for about a tenth of a millisecond: a sleeper
// costs every unlock until it has woken a system call, so sleeping is for a holder that lost its
// processor.
constexpr uint32_t kFirstBackoff = 512;
constexpr uint32_t kMaxBackoff = 1024;
constexpr uint32_t kSpinPauses = 4096;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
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
        // Counted in the word before the last look at it: an unlock after the count wakes this
        // thread, and the wait returns at once when the word has changed since.
        const uint32_t seen = mutex->m_State.fetch_add(kMutexSleeper, std::memory_order_relaxed) + kMutexSleeper;
        if ((seen & kMutexHeld) != 0) mutex->m_State.wait(seen, std::memory_order_relaxed);
        mutex->m_State.fetch_sub(kMutexSleeper, std::memory_order_relaxed);
    }
}

void MutexWakeOne(MutexRecord* mutex) {
    mutex->m_State.notify_one();
}

int MutexTryLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    const void* self = MutexThreadTag();
    uint32_t seen = mutex->m_State.load(std::memory_order_relaxed);
    while ((seen & kMutexHeld) == 0) {  // free, perhaps with sleepers counted
        if (mutex->m_State.compare_exchange_weak(seen, seen | kMutexHeld, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
            mutex->m_Owner.store(self, std::memory_order_relaxed);
            mutex->m_Depth = 1;
            return 0;
        }
    }
    if (mutex->m_Owner.load(std::memory_order_relaxed) != self) return kMutexBusy;
    ++mutex->m_Depth;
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
