#include "util/thread/thread_primitives.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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
    mutex->m_FastThread.store(nullptr, std::memory_order_relaxed);
    mutex->m_FastInside.store(0, std::memory_order_relaxed);
    mutex->m_Revoked.store(0, std::memory_order_relaxed);
    mutex->m_Used = false;
    mutex->m_HeldFast = false;
    return 0;
}

int MutexDestroy(MutexRecord* mutex) {
    return mutex == nullptr ? -1 : 0;
}

namespace {

// The process-wide barrier that closing a fast path needs; registered once per process.
bool ProcessBarrierReady() {
    static const bool ready = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0) == 0;
    return ready;
}

// Every running thread of the process executes a full memory barrier before this returns.
// Without it the fast-path thread could enter unseen, so a failure here cannot be survived.
void ProcessBarrier() {
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0) == 0) return;
    std::fprintf(stderr, "mutex: process barrier failed (errno %d)\n", errno);
    std::abort();
}

bool TryLockWord(MutexRecord* mutex) {
    uint32_t expected = 0;
    return mutex->m_State.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed);
}

void TakeLockWord(MutexRecord* mutex) {
    // A short spin first: the heaps hold their mutex for a few hundred instructions.
    for (int spin = 0; spin < 64; ++spin) {
        if (mutex->m_State.load(std::memory_order_relaxed) == 0 && TryLockWord(mutex)) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Marked 2 while anyone may sleep, so that the unlock wakes one sleeper.
    while (mutex->m_State.exchange(2, std::memory_order_acquire) != 0) mutex->m_State.wait(2, std::memory_order_relaxed);
}

// With the lock word held. The first holder ever gets the fast path; any other thread closes it.
void CloseFastPath(MutexRecord* mutex, const void* self) {
    if (!mutex->m_Used) {
        mutex->m_Used = true;
        if (ProcessBarrierReady()) mutex->m_FastThread.store(self, std::memory_order_relaxed);
        return;
    }
    const void* fast = mutex->m_FastThread.load(std::memory_order_relaxed);
    if (fast == nullptr || fast == self || mutex->m_Revoked.load(std::memory_order_relaxed) != 0) return;
    mutex->m_Revoked.store(1, std::memory_order_relaxed);
    // After this, the fast thread either was seen inside below or sees the flag on its next entry.
    ProcessBarrier();
}

bool FastThreadInside(MutexRecord* mutex) {
    return mutex->m_FastInside.load(std::memory_order_acquire) != 0;
}

void ReleaseLockWord(MutexRecord* mutex) {
    if (mutex->m_State.exchange(0, std::memory_order_release) == 2) mutex->m_State.notify_one();
}

}  // namespace

void MutexLockShared(MutexRecord* mutex, const void* self) {
    TakeLockWord(mutex);
    CloseFastPath(mutex, self);
    while (FastThreadInside(mutex)) mutex->m_FastInside.wait(1, std::memory_order_acquire);
}

void MutexUnlockShared(MutexRecord* mutex) {
    ReleaseLockWord(mutex);
}

void MutexWakeRevoker(MutexRecord* mutex) {
    mutex->m_FastInside.notify_all();
}

int MutexTryLock(MutexRecord* mutex) {
    if (mutex == nullptr) return -1;
    const void* self = MutexThreadTag();
    if (mutex->m_Owner.load(std::memory_order_relaxed) == self) {
        ++mutex->m_Depth;
        return 0;
    }
    const bool fast = MutexEnterFast(mutex, self);
    if (!fast) {
        if (!TryLockWord(mutex)) return kMutexBusy;
        CloseFastPath(mutex, self);
        if (FastThreadInside(mutex)) {
            ReleaseLockWord(mutex);
            return kMutexBusy;
        }
    }
    mutex->m_Owner.store(self, std::memory_order_relaxed);
    mutex->m_Depth = 1;
    mutex->m_HeldFast = fast;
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
